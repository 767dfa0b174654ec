import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// The frame that the workstation's tool boxes share: a header with a title,
// its icon and edit icons, over the tool box's content.
Rectangle {
    id: toolBox
    property string title: ""
    property string titleIcon: ""
    property string editIcon: ""
    property int headerHeight: screenProperties.dp(25)
    property int headerFontSize: screenProperties.dp(10)
    default property alias content: body.children

    signal mouseClicked()
    signal editClicked()

    color: Constants.wbqGrey3

    Rectangle {
        id: header
        width: parent.width
        height: toolBox.headerHeight
        color: Constants.wbqGrey2
        Image {
            id: icon
            anchors { left: parent.left; leftMargin: 4; verticalCenter: parent.verticalCenter }
            height: parent.height - 6
            width: height
            source: toolBox.titleIcon
            visible: toolBox.titleIcon !== ""
        }
        Text {
            anchors { left: icon.visible ? icon.right : parent.left; leftMargin: 6; verticalCenter: parent.verticalCenter }
            text: toolBox.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: toolBox.headerFontSize
        }
        MouseArea { anchors.fill: parent; onClicked: toolBox.mouseClicked() }
        Image {
            anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
            height: parent.height - 6
            width: height
            source: toolBox.editIcon
            visible: toolBox.editIcon !== ""
            MouseArea { anchors.fill: parent; onClicked: toolBox.editClicked() }
        }
    }
    Item {
        id: body
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
    }
}
