import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// One item of the touchless menu's left column: an icon and a caption,
// highlighted while its part of the menu is open.
Item {
    id: menuItem
    property string caption: ""
    property string icon: ""
    property bool open: false

    signal clicked()

    Rectangle {
        anchors { fill: parent; margins: 2 }
        color: menuItem.open ? Constants.wbqBlue4 : Constants.wbqGrey3
        border { width: 1; color: Constants.wbqGrey1 }
    }
    Image {
        objectName: "icon"
        anchors { centerIn: parent; verticalCenterOffset: -12 }
        width: Math.min(parent.width, parent.height) / 2
        height: width
        source: menuItem.icon
        fillMode: Image.PreserveAspectFit
    }
    Text {
        anchors { bottom: parent.bottom; bottomMargin: 6; horizontalCenter: parent.horizontalCenter }
        text: menuItem.caption
        color: "white"
        font.pixelSize: 18
    }
    MouseArea { anchors.fill: parent; onClicked: menuItem.clicked() }
}
