import QtQuick 1.1

// A plain header with a title.
LayoutItem {
    id: header
    property string title: "toolbox title"

    preferredSize: Qt.size(1920, 80)

    Rectangle { anchors.fill: parent; color: "#212121" }
    Text {
        anchors.centerIn: parent
        text: header.title
        textFormat: Text.PlainText
        color: "white"
        font { pixelSize: 26; bold: true }
    }
}
