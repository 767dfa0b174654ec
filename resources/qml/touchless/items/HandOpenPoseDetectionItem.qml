import QtQuick 1.1
import "../components"

// How far a hand pose has been held: the hand (open or L-shaped, mirrored for
// the left hand) inside a ring that shows timer frame round(0.25 x progress + 52).
Item {
    id: poseItem
    property real progress: 0
    property int handPoseType: 0
    property int handness: 0
    property int frame: ring.frame

    width: 400
    height: 400

    PoseHand {
        objectName: "hand"
        anchors { fill: parent; margins: 80 }
        handPoseType: poseItem.handPoseType
        handness: poseItem.handness
    }
    ProgressRing {
        id: ring
        objectName: "progressRing"
        anchors.fill: parent
        progress: poseItem.progress
    }
}
