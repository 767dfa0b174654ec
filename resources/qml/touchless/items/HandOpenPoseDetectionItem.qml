import QtQuick 1.1

// How far a hand pose has been held: the hand (open or L-shaped, mirrored for
// the left hand) inside a ring that shows timer frame round(0.25 x progress + 52).
Item {
    id: poseItem
    property real progress: 0
    property int handPoseType: 0
    property int handness: 0
    property int frame: Math.round(0.25 * Math.max(0, Math.min(100, progress)) + 52)

    width: 400
    height: 400

    Image {
        objectName: "hand"
        anchors { fill: parent; margins: 80 }
        source: poseItem.handPoseType === 1 ? "qrc:/iconsVstl/Touchless_icons-20.png" : "qrc:/iconsVstl/Touchless_icons-19.png"
        fillMode: Image.PreserveAspectFit
        transform: Scale { origin.x: (poseItem.width - 160) / 2; xScale: poseItem.handness === 1 ? -1 : 1 }
    }
    Image {
        objectName: "progressRing"
        anchors.fill: parent
        source: "qrc:/icons/timer/circle_timer-1-" + poseItem.frame + ".png"
    }
}
