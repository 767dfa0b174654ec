import QtQuick 1.1

// A drop-down list of texts.
Rectangle {
    id: comboBox
    property variant items: ["First item", "Second item", "Third item"]
    property alias selectedItem: chosenItemText.text
    property alias selectedIndex: listView.currentIndex

    signal comboClicked()

    width: 100
    height: 30
    z: 100
    color: "#313131"
    smooth: true

    Rectangle {
        id: chosenItem
        width: parent.width
        height: comboBox.height
        color: "#414141"
        Text {
            id: chosenItemText
            anchors { left: parent.left; leftMargin: 5; verticalCenter: parent.verticalCenter }
            text: comboBox.items.length > 0 ? comboBox.items[0] : ""
            textFormat: Text.PlainText
            color: "white"
        }
        MouseArea {
            anchors.fill: parent
            onClicked: comboBox.state = comboBox.state === "dropDown" ? "" : "dropDown"
        }
    }
    Rectangle {
        id: dropDown
        width: comboBox.width
        height: 0
        clip: true
        anchors.top: chosenItem.bottom
        color: "#313131"
        ListView {
            id: listView
            anchors.fill: parent
            model: comboBox.items
            currentIndex: 0
            delegate: Item {
                width: comboBox.width
                height: comboBox.height
                Text {
                    anchors { left: parent.left; leftMargin: 5; verticalCenter: parent.verticalCenter }
                    text: modelData
                    textFormat: Text.PlainText
                    color: "white"
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        comboBox.state = "";
                        listView.currentIndex = index;
                        chosenItemText.text = modelData;
                        comboBox.comboClicked();
                    }
                }
            }
        }
    }
    states: State {
        name: "dropDown"
        PropertyChanges { target: dropDown; height: comboBox.height * comboBox.items.length }
    }
    transitions: Transition {
        NumberAnimation { target: dropDown; properties: "height"; easing.type: Easing.OutExpo; duration: 300 }
    }
}
