import QtQuick 1.1

// The patient name field of the touch mode, with its placeholder.
FocusScope {
    id: searchBox
    property alias searchText: input.text
    property alias cursorPosition: input.cursorPosition
    property alias cursorVisible: input.cursorVisible

    signal accepted(string name)
    signal clear()

    width: 400
    height: 50

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: "white"
        Text {
            anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
            visible: input.text === ""
            text: qsTr("Enter patient name...")
            color: "#818181"
            font { pixelSize: 22; italic: true }
        }
        TextInput {
            id: input
            objectName: "searchInput"
            anchors { left: parent.left; leftMargin: 10; right: clearButton.left; verticalCenter: parent.verticalCenter }
            focus: true
            font.pixelSize: 22
            onAccepted: searchBox.accepted(text)
        }
        Text {
            id: clearButton
            anchors { right: parent.right; rightMargin: 10; verticalCenter: parent.verticalCenter }
            text: "\u2715"
            visible: input.text !== ""
            font.pixelSize: 22
            MouseArea { anchors.fill: parent; onClicked: { input.text = ""; searchBox.clear(); } }
        }
    }
}
