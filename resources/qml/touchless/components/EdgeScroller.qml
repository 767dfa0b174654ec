import QtQuick 1.1

// Scrolls a list to a content position while the cursor rests near one of its
// ends: after delay ms it moves msPerPixel ms per pixel of distance; stop()
// leaves the list where it is.
Item {
    id: scroller
    property variant flickable
    property int delay: 100
    property real msPerPixel: 2.5
    property real destination: -1
    property bool scrolling: delayTimer.running || animation.running
    property int duration: animation.duration

    // scrolls to contentY destination; a negative one stops
    function scrollTo(contentY) {
        if (contentY < 0 || !flickable || contentY === flickable.contentY) {
            stop();
            return;
        }
        if (scrolling && destination === contentY)
            return;
        stop();
        destination = contentY;
        if (delay > 0)
            delayTimer.restart();
        else
            start();
    }

    function start() {
        animation.duration = Math.abs(destination - flickable.contentY) * msPerPixel;
        animation.to = destination;
        animation.restart();
    }

    function stop() {
        delayTimer.stop();
        animation.stop();
        destination = -1;
    }

    Timer {
        id: delayTimer
        interval: scroller.delay
        onTriggered: scroller.start()
    }
    NumberAnimation { id: animation; target: scroller.flickable ? scroller.flickable : null; property: "contentY" }
}
