import QtQuick 1.1

// The countdown ring of a hand pose: progress 0 to 100 shows the timer frames
// 52 to 77, frame round(0.25 x progress + 52).
Image {
    id: ring
    property real progress: 0
    property int frame: Math.round(0.25 * Math.max(0, Math.min(100, progress)) + 52)

    source: "qrc:/icons/timer/circle_timer-1-" + frame + ".png"
    smooth: true
}
