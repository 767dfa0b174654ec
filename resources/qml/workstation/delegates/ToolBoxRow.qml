import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A row of a tool box list: a title, a subtitle and an optional action icon.
Item {
    id: row
    property string title: ""
    property string subtitle: ""
    property string actionIcon: ""
    property bool current: false

    signal clicked()
    signal actionClicked()

    Rectangle {
        anchors { fill: parent; bottomMargin: 1 }
        color: row.current ? Constants.wbqBlue4 : rowMouse.containsMouse ? Constants.wbqGrey1 : Constants.wbqGrey2
    }
    MouseArea { id: rowMouse; anchors.fill: parent; hoverEnabled: true; onClicked: row.clicked() }
    Column {
        anchors { left: parent.left; leftMargin: 6; right: action.left; verticalCenter: parent.verticalCenter }
        Text { width: parent.width; text: row.title; textFormat: Text.PlainText; color: "white"; font.pixelSize: screenProperties.sp(12); elide: Text.ElideRight }
        Text { width: parent.width; text: row.subtitle; textFormat: Text.PlainText; color: "#b0b0b0"; font.pixelSize: screenProperties.sp(10); elide: Text.ElideRight; visible: text !== "" }
    }
    Image {
        id: action
        objectName: "action"
        anchors { right: parent.right; rightMargin: 6; verticalCenter: parent.verticalCenter }
        width: row.actionIcon !== "" ? screenProperties.dp(20) : 0
        height: width
        source: row.actionIcon
        MouseArea { anchors.fill: parent; enabled: row.actionIcon !== ""; onClicked: row.actionClicked() }
    }
}
