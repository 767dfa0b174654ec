import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A saved presentation state of the patient: its name and date; a click
// restores it, the bin deletes it.
Rectangle {
    id: presentation
    property string name: ""
    property string date: ""

    signal clicked()
    signal deleteClicked()

    height: screenProperties.dp(50)
    color: rowMouse.containsMouse ? Constants.seriesPlainColorHover : Constants.seriesPlainColorDefault
    border { width: 1; color: Constants.wbqGrey4 }

    MouseArea { id: rowMouse; anchors.fill: parent; hoverEnabled: true; onClicked: presentation.clicked() }
    Column {
        anchors { left: parent.left; leftMargin: screenProperties.dp(10); right: bin.left; verticalCenter: parent.verticalCenter }
        Text { objectName: "name"; width: parent.width; text: presentation.name; textFormat: Text.PlainText; color: "white"; elide: Text.ElideRight; font.pixelSize: screenProperties.sp(11) }
        Text { width: parent.width; text: presentation.date; textFormat: Text.PlainText; color: "#b0b0b0"; font.pixelSize: screenProperties.sp(10) }
    }
    Image {
        id: bin
        objectName: "deleteButton"
        anchors { right: parent.right; rightMargin: screenProperties.dp(6); verticalCenter: parent.verticalCenter }
        width: screenProperties.dp(20); height: width
        source: "qrc:/icons/delete.png"
        MouseArea { anchors.fill: parent; onClicked: presentation.deleteClicked() }
    }
}
