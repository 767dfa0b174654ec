import QtQuick 1.1
import "../components"

// The coloured border of a view that shows the touchless interaction state.
// When interactive, each bar is alpha times its side's length, centred, so the
// border grows from the middle of each side as alpha goes from 0 to 1.
Item {
    id: border
    property color borderColor: "red"
    property bool interactive: false
    property real alpha: 0.0
    property int lineWidth: 4
    property int lineRadius: 2
    property real share: interactive ? alpha : 1

    width: 1920
    height: 1080

    BorderBar {
        objectName: "topBar"
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
        sideLength: border.width; share: border.share; lineWidth: border.lineWidth
        radius: border.lineRadius; color: border.borderColor
    }
    BorderBar {
        objectName: "bottomBar"
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        sideLength: border.width; share: border.share; lineWidth: border.lineWidth
        radius: border.lineRadius; color: border.borderColor
    }
    BorderBar {
        objectName: "leftBar"
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        horizontal: false
        sideLength: border.height; share: border.share; lineWidth: border.lineWidth
        radius: border.lineRadius; color: border.borderColor
    }
    BorderBar {
        objectName: "rightBar"
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        horizontal: false
        sideLength: border.height; share: border.share; lineWidth: border.lineWidth
        radius: border.lineRadius; color: border.borderColor
    }
}
