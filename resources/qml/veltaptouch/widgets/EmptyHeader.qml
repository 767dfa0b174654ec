import QtQuick 1.1

// A header with nothing in it, keeping the layout's height.
LayoutItem {
    preferredSize: Qt.size(1920, 80)
    Rectangle { anchors.fill: parent; color: "#212121" }
}
