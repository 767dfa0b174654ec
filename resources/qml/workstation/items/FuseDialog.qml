import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// Asks whether a dropped series replaces the view's series or is fused with it.
Rectangle {
    id: dialog

    signal buttonClicked(int buttonId)

    width: screenProperties.dp(220)
    height: screenProperties.dp(50)
    color: Constants.wbqGrey3
    radius: 4

    Row {
        anchors.centerIn: parent
        spacing: screenProperties.dp(10)
        Repeater {
            // the button's index is its identifier: 0 replaces, 1 fuses
            model: [qsTr("Replace"), qsTr("Fuse")]
            Rectangle {
                objectName: "button" + index
                width: screenProperties.dp(90)
                height: screenProperties.dp(30)
                color: buttonMouse.pressed ? Constants.wbqBlue4 : Constants.wbqBlue3
                Text { anchors.centerIn: parent; text: modelData; color: "white"; font.pixelSize: screenProperties.sp(12) }
                MouseArea { id: buttonMouse; anchors.fill: parent; onClicked: dialog.buttonClicked(index) }
            }
        }
    }
}
