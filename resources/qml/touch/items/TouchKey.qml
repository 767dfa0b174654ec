import QtQuick 1.1

// One key of the touch-mode keyboard.
Item {
    id: touchKey
    property string key: ""
    property string text: key

    signal clicked()

    width: 70
    height: 70

    Rectangle {
        anchors { fill: parent; margins: 3 }
        radius: 6
        color: keyMouse.pressed ? "#818181" : "#302f37"
        Text { anchors.centerIn: parent; text: touchKey.text; textFormat: Text.PlainText; color: "white"; font.pixelSize: 24 }
    }
    MouseArea { id: keyMouse; anchors.fill: parent; onClicked: touchKey.clicked() }
}
