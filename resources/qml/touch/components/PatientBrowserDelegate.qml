import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A cell of the touch patient grid: "Name" and the simplified patient name.
Item {
    id: cell
    property string patientName: ""

    signal clicked()

    Rectangle {
        anchors { fill: parent; margins: 4 }
        radius: 6
        color: cellMouse.pressed ? Constants.wbqBlue4 : Constants.wbqGrey2
        Column {
            anchors { fill: parent; margins: 10 }
            Text { text: qsTr("Name"); color: "#b0b0b0"; font.pixelSize: 14 }
            Text {
                objectName: "name"
                width: parent.width
                text: cell.patientName !== "" ? screenProperties.simplifiedPatientName(cell.patientName) : qsTr("(UNKNOWN)")
                textFormat: Text.PlainText
                color: "white"
                font { pixelSize: 22; bold: true }
                elide: Text.ElideRight
            }
        }
    }
    MouseArea { id: cellMouse; anchors.fill: parent; onClicked: cell.clicked() }
}
