import QtQuick 1.1

// The header over the worklist: "Select patient - Room <room>" or "... All rooms".
LayoutItem {
    id: header
    property string hand: "DEFAULT"
    property real fingerOpacity: 0.5
    property bool fingerBorder: false
    property string roomIdentifier: ""
    property string rightMessage: ""

    preferredSize: Qt.size(1920, 80)

    Rectangle { anchors.fill: parent; color: "#212121" }
    Text {
        objectName: "title"
        anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
        text: header.roomIdentifier !== "" ? qsTr("Select patient - Room ") + header.roomIdentifier : qsTr("Select patient - All rooms")
        textFormat: Text.PlainText
        color: "white"
        font { pixelSize: 26; bold: true }
    }
    Text {
        anchors { right: handImage.left; rightMargin: 20; verticalCenter: parent.verticalCenter }
        text: header.rightMessage
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
    }
    Image {
        id: handImage
        anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
        height: parent.height - 10
        width: height
        source: header.hand === "LEFT" ? "qrc:/iconsVstl/Touchless_icons-leftHand.png" : "qrc:/iconsVstl/Touchless_icons-rightHand.png"
        opacity: header.fingerOpacity
        Rectangle { anchors.fill: parent; color: "transparent"; border { width: 2; color: "white" } visible: header.fingerBorder }
    }
}
