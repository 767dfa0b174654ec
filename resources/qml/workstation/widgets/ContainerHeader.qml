import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// The header of a view container: its text, and maximize and close buttons.
Rectangle {
    id: header
    property bool maximized: false
    property string headerText: ""
    property bool headerFocused: false

    signal maximizeClicked()
    signal closeClicked()
    signal headerClicked()
    signal headerDoubleClicked()
    signal textHeaderClicked()

    height: screenProperties.dp(22)
    color: headerFocused ? Constants.wbqBlue4 : Constants.wbqGrey2

    MouseArea {
        anchors.fill: parent
        onClicked: header.headerClicked()
        onDoubleClicked: header.headerDoubleClicked()
    }
    Text {
        id: label
        anchors { left: parent.left; leftMargin: 6; right: buttons.left; verticalCenter: parent.verticalCenter }
        text: header.headerText
        textFormat: Text.PlainText
        color: "white"
        elide: Text.ElideRight
        font.pixelSize: screenProperties.sp(11)
        MouseArea { anchors.fill: parent; onClicked: header.textHeaderClicked() }
    }
    Row {
        id: buttons
        anchors { right: parent.right; rightMargin: 2; verticalCenter: parent.verticalCenter }
        spacing: 2
        Image {
            width: header.height - 4; height: width
            source: header.maximized ? "qrc:/iconsVstl/Icons2-18.png" : "qrc:/iconsVstl/Icons2-17.png"
            MouseArea { anchors.fill: parent; onClicked: header.maximizeClicked() }
        }
        Image {
            width: header.height - 4; height: width
            source: "qrc:/iconsVstl/Icons2-19.png"
            MouseArea { anchors.fill: parent; onClicked: header.closeClicked() }
        }
    }
}
