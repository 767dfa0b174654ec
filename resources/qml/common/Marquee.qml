import QtQuick 1.1

// A one-line text that scrolls left when it is wider than the item: 1 px per
// marqueeInterval ms, a pause of interval ms each time it is back at the
// start, and re-entry from the right once it has left.
Item {
    id: marquee
    property string text: ""
    property int padding: 0
    property int pixelSize: screenProperties.sp(16)
    property bool bold: false
    property color textColor: "white"
    property int marqueeInterval: 20
    property int interval: 1000
    property bool scrolling: label.width > width

    function moveMarquee() {
        if (!scrolling) {
            label.x = 0;
            return;
        }
        if (label.x + label.width <= 0) {
            label.x = width;
            return;
        }
        label.x = label.x - 1;
        if (label.x === 0) {
            stepTimer.stop();
            pauseTimer.restart();
        }
    }

    clip: true
    height: label.height + 2 * padding
    onScrollingChanged: { label.x = 0; pauseTimer.restart(); }

    Text {
        id: label
        x: 0
        y: marquee.padding
        text: marquee.text
        textFormat: Text.PlainText
        color: marquee.textColor
        font.pixelSize: marquee.pixelSize
        font.bold: marquee.bold
    }
    Timer {
        id: pauseTimer
        interval: marquee.interval
        running: marquee.scrolling
        onTriggered: stepTimer.start()
    }
    Timer {
        id: stepTimer
        interval: marquee.marqueeInterval
        repeat: true
        onTriggered: marquee.moveMarquee()
    }
}
