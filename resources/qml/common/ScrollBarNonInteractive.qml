import QtQuick 1.1

// A thin scroll indicator: position and pageSize are fractions of the content.
Item {
    id: scrollBar
    property real position: 0
    property real pageSize: 1
    property variant orientation: Qt.Vertical

    Rectangle {
        property bool vertical: scrollBar.orientation === Qt.Vertical
        x: vertical ? 0 : scrollBar.position * (scrollBar.width - 2)
        y: vertical ? scrollBar.position * (scrollBar.height - 2) : 0
        width: vertical ? scrollBar.width : scrollBar.pageSize * (scrollBar.width - 2)
        height: vertical ? scrollBar.pageSize * (scrollBar.height - 2) : scrollBar.height
        radius: 3
        color: "#818181"
        opacity: scrollBar.pageSize < 1 ? 0.7 : 0
    }
}
