import QtQuick 1.1

// Shows the current finger-hover interaction and, while timerActive, a
// countdown ring: it starts at timer frame 77 and every timerInterval ms shows
// the next one, down to 52 (or from 52 up to 77 with increaseTimer); one
// interval after the last frame the timer stops and restoreInteraction() is
// emitted: 26 frames, about 3 s.
Item {
    id: indicator
    property bool increaseTimer: false
    property bool timerActive: false
    property int countdown: firstFrame
    property int timerInterval: 120
    property string interaction: "windowing"
    property int firstFrame: increaseTimer ? 52 : 77
    property int lastFrame: increaseTimer ? 77 : 52

    signal restoreInteraction()

    function updateCountdownIcon() {
        if (countdown === lastFrame) {
            timerActive = false;
            restoreInteraction();
            return;
        }
        countdown += increaseTimer ? 1 : -1;
    }

    function interactionIcon() {
        if (interaction === "measure")
            return "qrc:/iconsVstl/Touchless_icons-13.png";
        if (interaction === "selection")
            return "qrc:/iconsVstl/Touchless_icons-14.png";
        return "qrc:/iconsVstl/Touchless_icons-12.png";
    }

    width: 200
    height: 200
    state: "VISIBLE"
    onTimerActiveChanged: {
        if (!timerActive)
            countdown = firstFrame;
    }

    Timer {
        id: countdownTimer
        interval: indicator.timerInterval
        repeat: true
        running: indicator.timerActive
        onTriggered: indicator.updateCountdownIcon()
    }
    Rectangle {
        id: panel
        anchors.fill: parent
        color: "black"
        opacity: 0.7
        radius: 10
    }
    Image {
        anchors { fill: parent; margins: 40 }
        source: indicator.interactionIcon()
        fillMode: Image.PreserveAspectFit
    }
    Image {
        id: ring
        objectName: "countdownRing"
        anchors { fill: parent; margins: 10 }
        visible: indicator.timerActive
        source: "qrc:/icons/timer/circle_timer-1-" + indicator.countdown + ".png"
    }
    states: [
        State { name: "VISIBLE"; PropertyChanges { target: indicator; opacity: 1 } },
        State { name: "HIDDEN"; PropertyChanges { target: indicator; opacity: 0 } }
    ]
    transitions: Transition { NumberAnimation { property: "opacity"; duration: 300 } }
}
