import QtQuick 1.1

// One corner mark of the orientation annotations: two white 4 px bars over
// dark 6 px bars along the outer edges of the corner.
Item {
    id: corner
    property bool isRight: false
    property bool isBottom: false

    Rectangle { x: corner.isRight ? corner.width - 6 : 0; width: 6; height: corner.height; color: "#222222" }
    Rectangle { y: corner.isBottom ? corner.height - 6 : 0; width: corner.width; height: 6; color: "#222222" }
    Rectangle {
        objectName: "verticalBar"
        x: corner.isRight ? corner.width - 5 : 1; width: 4; height: corner.height; color: "white"
    }
    Rectangle {
        objectName: "horizontalBar"
        y: corner.isBottom ? corner.height - 5 : 1; width: corner.width; height: 4; color: "white"
    }
}
