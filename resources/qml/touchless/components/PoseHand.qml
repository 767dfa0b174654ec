import QtQuick 1.1

// The hand of a hand pose: open (type 0) or L-shaped (type 1), mirrored for
// the left hand (handness 1).
Image {
    id: hand
    property int handPoseType: 0
    property int handness: 0

    source: handPoseType === 1 ? "qrc:/iconsVstl/Touchless_icons-20.png" : "qrc:/iconsVstl/Touchless_icons-19.png"
    fillMode: Image.PreserveAspectFit
    smooth: true
    transform: Scale { origin.x: hand.width / 2; xScale: hand.handness === 1 ? -1 : 1 }
}
