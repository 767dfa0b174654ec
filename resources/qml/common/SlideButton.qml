import QtQuick 1.1

// A button chosen by sliding its handle across round(dragSelectionFactor x
// width): reaching the far end selects it. reset() brings the handle back.
Item {
    id: slideButton
    property bool isSelected: false
    property int direction: Qt.LeftToRight
    property real dragSelectionFactor: 0.33
    property real radius: 0
    property int animationDuration: 150
    property bool manualSlide: false
    property int dragWidth: Math.round(dragSelectionFactor * width)
    property alias handlePosition: handle.x
    property Component handleDelegate: defaultHandle
    property Component backgroundDelegate: defaultBackground

    signal animationCompleted()

    function reset(animate) {
        isSelected = false;
        if (animate) {
            backAnimation.restart();
        } else {
            backAnimation.stop();
            handle.x = 0;
        }
    }

    // the handle at a travel of position pixels along the slide direction
    function slideTo(position) {
        var travel = Math.max(0, Math.min(dragWidth, position));
        handle.x = direction === Qt.RightToLeft ? -travel : travel;
        isSelected = travel >= dragWidth;
    }

    Component { id: defaultHandle; Rectangle { color: "black"; radius: slideButton.radius; Text { anchors.centerIn: parent; text: qsTr("Slide"); color: "white" } } }
    Component { id: defaultBackground; Rectangle { color: "#414141"; radius: slideButton.radius } }

    Loader {
        anchors.fill: parent
        sourceComponent: slideButton.backgroundDelegate
        opacity: slideButton.isSelected ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
    Item {
        id: handle
        width: slideButton.width
        height: slideButton.height
        Loader { anchors.fill: parent; sourceComponent: slideButton.handleDelegate }
    }
    NumberAnimation {
        id: backAnimation
        target: handle
        property: "x"
        to: 0
        duration: slideButton.animationDuration
        onRunningChanged: if (!running) slideButton.animationCompleted()
    }
    MouseArea {
        property real startX: 0
        anchors.fill: parent
        enabled: !slideButton.manualSlide
        onPressed: startX = mouse.x
        onPositionChanged: slideButton.slideTo(slideButton.direction === Qt.RightToLeft ? startX - mouse.x : mouse.x - startX)
        onReleased: if (!slideButton.isSelected) slideButton.reset(true)
    }
}
