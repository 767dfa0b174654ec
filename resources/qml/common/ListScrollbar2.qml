import QtQuick 1.1

// A vertical scroll bar bound to a list that keeps scrolling, every 50 ms,
// while an arrow is held.
Item {
    id: scrollbar
    property variant target
    property int scrollAmount: 20
    property int direction: 0

    function scrollBy(delta) {
        if (!target || target.contentHeight <= target.height)
            return;
        target.contentY = Math.max(0, Math.min(target.contentHeight - target.height, target.contentY + delta));
    }

    width: 12
    visible: target !== undefined && target !== null && target.contentHeight > target.height

    Timer {
        id: repeatTimer
        interval: 50
        repeat: true
        running: scrollbar.direction !== 0
        triggeredOnStart: true
        onTriggered: scrollbar.scrollBy(scrollbar.direction * scrollbar.scrollAmount)
    }
    Rectangle {
        id: track
        anchors { top: upArrow.bottom; bottom: downArrow.top; left: parent.left; right: parent.right }
        color: "#313131"
        Rectangle {
            width: parent.width
            y: scrollbar.target ? track.height * scrollbar.target.visibleArea.yPosition : 0
            height: scrollbar.target ? Math.max(10, track.height * scrollbar.target.visibleArea.heightRatio) : 0
            color: "#818181"
            radius: 3
        }
    }
    Rectangle {
        id: upArrow
        anchors.top: parent.top
        width: parent.width; height: width; color: "#414141"
        MouseArea { anchors.fill: parent; onPressed: scrollbar.direction = -1; onReleased: scrollbar.direction = 0; onCanceled: scrollbar.direction = 0 }
    }
    Rectangle {
        id: downArrow
        anchors.bottom: parent.bottom
        width: parent.width; height: width; color: "#414141"
        MouseArea { anchors.fill: parent; onPressed: scrollbar.direction = 1; onReleased: scrollbar.direction = 0; onCanceled: scrollbar.direction = 0 }
    }
}
