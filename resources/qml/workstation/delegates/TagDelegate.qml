import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A tag as a rounded label, with its count when one is given; a removable tag
// has a cross that emits removeClicked().
Rectangle {
    id: tag
    property string name: ""
    property string count: ""
    property bool removable: false

    signal clicked()
    signal removeClicked()

    width: tagText.width + 12 + (removable ? cross.width + 2 : 0)
    height: screenProperties.dp(20)
    radius: height / 2
    color: Constants.wbqBlue4

    MouseArea { anchors.fill: parent; onClicked: tag.clicked() }
    Text {
        id: tagText
        objectName: "label"
        anchors { left: parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
        text: tag.count !== "" ? tag.name + " (" + tag.count + ")" : tag.name
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: screenProperties.sp(10)
    }
    Text {
        id: cross
        objectName: "removeButton"
        anchors { left: tagText.right; leftMargin: 2; verticalCenter: parent.verticalCenter }
        visible: tag.removable
        text: "\u00D7"
        color: "white"
        font.pixelSize: screenProperties.sp(12)
        MouseArea { anchors.fill: parent; onClicked: tag.removeClicked() }
    }
}
