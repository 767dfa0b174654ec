import QtQuick 1.1

// A layout item that tells its owner when the height of its content changes.
LayoutItem {
    id: layoutItem
    property int itemContentHeight: 0

    signal contentHeightChanged(int h)

    onItemContentHeightChanged: contentHeightChanged(itemContentHeight)
}
