import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A row of the patient list: one cell per value, in equal columns.
Rectangle {
    id: row
    property variant values: []
    property bool selected: false
    property bool alternate: false

    signal clicked()

    color: selected ? Constants.wbqBlue4 : alternate ? Constants.wbqGrey3 : Constants.wbqGrey2

    Row {
        anchors.fill: parent
        Repeater {
            model: row.values
            Text {
                objectName: "cell" + index
                width: row.width / Math.max(1, row.values.length)
                height: row.height
                text: modelData !== undefined && modelData !== null ? modelData : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: screenProperties.sp(11)
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
    }
    MouseArea { anchors.fill: parent; onClicked: row.clicked() }
}
