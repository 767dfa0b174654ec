import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A column of rows of the touchless menu. The rows show the role named by
// textRole; the column scrolls by itself while the cursor rests in its top or
// bottom tenth, and arrows tell whether more rows lie above or below.
ListView {
    id: list
    property string textRole: "name"
    property int rowHeight: 60
    property bool moreAbove: contentHeight > height + 5 && contentY > 0
    property bool moreBelow: contentHeight > height + 5 && contentY < contentHeight - height

    signal rowClicked(int index)

    // the row under a point of the list, or -1
    function rowAt(x, y) {
        if (x < 0 || x >= width || y < 0 || y >= height)
            return -1;
        return indexAt(x, y + contentY);
    }

    // y in the list's coordinates: scrolls in the top or bottom tenth, after
    // 100 ms, 2.5 ms per pixel; stops elsewhere
    function edgeScroll(y) {
        var target = -1;
        if (contentHeight > height) {
            if (y >= 0 && y < height / 10)
                target = 0;
            else if (y > height * 9 / 10 && y <= height)
                target = contentHeight - height;
        }
        if (target < 0) {
            stopScrolling();
        } else if (scrollAnimation.to !== target || !(scrollDelay.running || scrollAnimation.running)) {
            stopScrolling();
            scrollAnimation.to = target;
            scrollDelay.restart();
        }
    }

    function stopScrolling() {
        scrollDelay.stop();
        scrollAnimation.stop();
    }

    clip: true
    interactive: false
    currentIndex: -1
    highlightFollowsCurrentItem: false

    delegate: Item {
        width: list.width
        height: list.rowHeight
        Rectangle {
            anchors { fill: parent; margins: 1 }
            color: index === list.currentIndex ? Constants.wbqBlue4 : Constants.wbqGrey2
        }
        Text {
            anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
            text: model[list.textRole] !== undefined ? model[list.textRole] : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        MouseArea { anchors.fill: parent; onClicked: list.rowClicked(index) }
    }

    Timer {
        id: scrollDelay
        interval: 100
        onTriggered: {
            scrollAnimation.duration = Math.abs(scrollAnimation.to - list.contentY) * 2.5;
            scrollAnimation.restart();
        }
    }
    NumberAnimation { id: scrollAnimation; target: list; property: "contentY" }

    Image {
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
        source: "qrc:/iconsVstl/Touchless_icons-03.png"
        visible: list.moreAbove
    }
    Image {
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        source: "qrc:/iconsVstl/Touchless_icons-04.png"
        visible: list.moreBelow
    }
}
