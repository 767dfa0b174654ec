import QtQuick 1.1

// Orientation letters around a centre "+", with corner marks.
Rectangle {
    id: annotations
    property int cornerSize: 12
    property string northDirection: "I"
    property string southDirection: "S"
    property string westDirection: "A"
    property string eastDirection: "P"

    width: 100
    height: 100
    color: "transparent"

    Repeater {
        model: 4
        Item {
            // corner index: 0 top left, 1 top right, 2 bottom left, 3 bottom right
            property bool isRight: index % 2 === 1
            property bool isBottom: index >= 2
            x: isRight ? annotations.width - annotations.cornerSize : 0
            y: isBottom ? annotations.height - annotations.cornerSize : 0
            width: annotations.cornerSize
            height: annotations.cornerSize
            Rectangle { x: parent.isRight ? parent.width - 6 : 0; width: 6; height: parent.height; color: "#222222" }
            Rectangle { y: parent.isBottom ? parent.height - 6 : 0; width: parent.width; height: 6; color: "#222222" }
            Rectangle { x: parent.isRight ? parent.width - 5 : 1; width: 4; height: parent.height; color: "white" }
            Rectangle { y: parent.isBottom ? parent.height - 5 : 1; width: parent.width; height: 4; color: "white" }
        }
    }
    Text { anchors { top: parent.top; horizontalCenter: parent.horizontalCenter } text: annotations.northDirection; color: "white"; font.bold: true }
    Text { anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter } text: annotations.southDirection; color: "white"; font.bold: true }
    Text { anchors { left: parent.left; verticalCenter: parent.verticalCenter } text: annotations.westDirection; color: "white"; font.bold: true }
    Text { anchors { right: parent.right; verticalCenter: parent.verticalCenter } text: annotations.eastDirection; color: "white"; font.bold: true }
    Text { anchors.centerIn: parent; text: "+"; color: "white"; font.bold: true }
}
