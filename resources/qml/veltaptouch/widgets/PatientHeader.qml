import QtQuick 1.1

// The header over the finger-hover screens: the selected patient and the hand
// that points.
LayoutItem {
    id: header
    property string patientName: qsTr("No patient selected")
    property string patientGender: ""
    property string patientDob: ""
    property string patientId: ""
    property string hand: "DEFAULT"
    property real fingerOpacity: 0.5
    property bool fingerBorder: false

    preferredSize: Qt.size(1920, 80)

    Rectangle { anchors.fill: parent; color: "#212121" }
    Column {
        anchors { left: parent.left; leftMargin: 20; verticalCenter: parent.verticalCenter }
        Text {
            objectName: "patientName"
            text: header.patientName
            textFormat: Text.PlainText
            color: "white"
            font { pixelSize: 26; bold: true }
        }
        Text {
            text: [header.patientGender, header.patientDob, header.patientId].filter(function(part) { return part !== ""; }).join(" - ")
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
        }
    }
    Image {
        anchors { right: parent.right; rightMargin: 20; verticalCenter: parent.verticalCenter }
        height: parent.height - 10
        width: height
        source: header.hand === "LEFT" ? "qrc:/iconsVstl/Touchless_icons-leftHand.png" : "qrc:/iconsVstl/Touchless_icons-rightHand.png"
        opacity: header.fingerOpacity
        Rectangle { anchors.fill: parent; color: "transparent"; border { width: 2; color: "white" } visible: header.fingerBorder }
    }
}
