import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A flat button with a text; checked buttons are drawn in the selection blue.
// A disabled button is drawn at opacity 0.6 and ignores the pointer.
Rectangle {
    id: button
    property string text: ""
    property bool checked: false
    property bool active: true
    property int fontSize: screenProperties.sp(11)

    signal clicked()

    width: label.width + screenProperties.dp(16)
    height: screenProperties.dp(24)
    opacity: active ? 1 : 0.6
    color: buttonMouse.pressed ? Constants.wbqBlue3
                               : checked ? Constants.wbqBlue4
                                         : buttonMouse.containsMouse ? Constants.wbqGrey1 : Constants.wbqGrey2

    Text {
        id: label
        anchors.centerIn: parent
        text: button.text
        color: "white"
        font.pixelSize: button.fontSize
    }
    MouseArea {
        id: buttonMouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.active
        onClicked: button.clicked()
    }
}
