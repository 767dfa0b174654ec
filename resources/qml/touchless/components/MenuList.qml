import QtQuick 1.1

// A column of rows of the touchless menu. The rows show the role named by
// textRole; the column scrolls by itself while the cursor rests in its top or
// bottom tenth, and arrows tell whether more rows lie above or below.
ListView {
    id: list
    property string textRole: "name"
    property int rowHeight: 60
    property bool overflows: contentHeight > height + 5
    property bool moreAbove: overflows && contentY > 0
    property bool moreBelow: overflows && contentY < contentHeight - height
    property bool scrolling: scroller.scrolling

    signal rowClicked(int index)

    // the values of a shown row by role (undefined when it is not shown)
    function entryAt(row) {
        for (var i = 0; i < contentItem.children.length; ++i) {
            var item = contentItem.children[i];
            if (item.rowIndex === row && item.entry !== undefined)
                return item.entry;
        }
        return undefined;
    }

    // the row under a point of the list, or -1
    function rowAt(x, y) {
        if (x < 0 || x >= width || y < 0 || y >= height)
            return -1;
        return indexAt(x, y + contentY);
    }

    // y in the list's coordinates: scrolls to the start from the top tenth and
    // to the end from the bottom tenth; elsewhere the list stops
    function edgeScroll(y) {
        var destination = -1;
        if (contentHeight > height) {
            if (y >= 0 && y < height / 10)
                destination = 0;
            else if (y > height * 9 / 10 && y <= height)
                destination = contentHeight - height;
        }
        scroller.scrollTo(destination);
    }

    function stopScrolling() {
        scroller.stop();
    }

    clip: true
    interactive: false
    currentIndex: -1
    highlightFollowsCurrentItem: false

    delegate: MenuRow {
        width: list.width
        height: list.rowHeight
        rowIndex: index
        entry: model
        text: model[list.textRole] !== undefined ? model[list.textRole] : ""
        current: index === list.currentIndex
        onClicked: list.rowClicked(index)
    }

    EdgeScroller { id: scroller; objectName: "scroller"; flickable: list }

    // the arrows belong to the list itself, not to its scrolling content
    ListArrow {
        objectName: "arrowUp"
        parent: list
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
        visible: list.moreAbove
    }
    ListArrow {
        objectName: "arrowDown"
        parent: list
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        down: true
        visible: list.moreBelow
    }
}
