import QtQuick 1.1
import "../items"
import "../../scripts/constants.js" as Constants

// The viewer menu: locks the viewer while it is unlocked, unlocks it while it
// is locked.
Rectangle {
    id: menu
    property bool locked: true

    signal lockClicked()
    signal unlockClicked()

    width: screenProperties.dp(200)
    height: screenProperties.dp(40)
    color: Constants.wbqGrey3

    TextButton {
        objectName: "lockButton"
        anchors.centerIn: parent
        text: menu.locked ? qsTr("Unlock") : qsTr("Lock")
        onClicked: {
            if (menu.locked)
                menu.unlockClicked();
            else
                menu.lockClicked();
        }
    }
}
