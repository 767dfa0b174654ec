import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A square icon button of a panel header; a disabled one is drawn at
// opacity 0.6 and ignores the pointer.
Rectangle {
    id: button
    property string icon: ""
    property bool active: true

    signal clicked()

    width: screenProperties.dp(34)
    height: width
    opacity: active ? 1 : 0.6
    color: buttonMouse.pressed ? Constants.wbqBlue4 : buttonMouse.containsMouse ? Constants.wbqGrey2 : Constants.wbqGrey1

    Image { anchors.fill: parent; source: button.icon }
    MouseArea { id: buttonMouse; anchors.fill: parent; hoverEnabled: true; enabled: button.active; onClicked: button.clicked() }
}
