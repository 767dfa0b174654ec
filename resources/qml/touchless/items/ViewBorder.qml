import QtQuick 1.1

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

    Rectangle {
        objectName: "topBar"
        width: border.width * border.share; height: border.lineWidth; radius: border.lineRadius
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
        color: border.borderColor
    }
    Rectangle {
        objectName: "bottomBar"
        width: border.width * border.share; height: border.lineWidth; radius: border.lineRadius
        anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter }
        color: border.borderColor
    }
    Rectangle {
        objectName: "leftBar"
        width: border.lineWidth; height: border.height * border.share; radius: border.lineRadius
        anchors { left: parent.left; verticalCenter: parent.verticalCenter }
        color: border.borderColor
    }
    Rectangle {
        objectName: "rightBar"
        width: border.lineWidth; height: border.height * border.share; radius: border.lineRadius
        anchors { right: parent.right; verticalCenter: parent.verticalCenter }
        color: border.borderColor
    }
}
