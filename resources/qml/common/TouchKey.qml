import QtQuick 1.1

// One key of the on-screen keyboard.
Item {
    id: touchKey
    property string key: ""
    property string text: key
    property int fontSize: 24

    signal clicked()
    signal pressAndHold()

    width: 60
    height: 60

    Rectangle {
        anchors { fill: parent; margins: 2 }
        radius: 4
        color: mouseArea.pressed ? "#818181" : "#302f37"
        Text {
            anchors.centerIn: parent
            text: touchKey.text
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: touchKey.fontSize
        }
    }
    MouseArea {
        id: mouseArea
        anchors.fill: parent
        onClicked: touchKey.clicked()
        onPressAndHold: touchKey.pressAndHold()
    }
}
