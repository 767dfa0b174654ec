import QtQuick 1.1
import "../components"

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
        // corner index: 0 top left, 1 top right, 2 bottom left, 3 bottom right
        CornerMark {
            objectName: "corner" + index
            isRight: index % 2 === 1
            isBottom: index >= 2
            x: isRight ? annotations.width - annotations.cornerSize : 0
            y: isBottom ? annotations.height - annotations.cornerSize : 0
            width: annotations.cornerSize
            height: annotations.cornerSize
        }
    }
    AnnotationLetter { anchors { top: parent.top; horizontalCenter: parent.horizontalCenter } text: annotations.northDirection }
    AnnotationLetter { anchors { bottom: parent.bottom; horizontalCenter: parent.horizontalCenter } text: annotations.southDirection }
    AnnotationLetter { anchors { left: parent.left; verticalCenter: parent.verticalCenter } text: annotations.westDirection }
    AnnotationLetter { anchors { right: parent.right; verticalCenter: parent.verticalCenter } text: annotations.eastDirection }
    AnnotationLetter { anchors.centerIn: parent; text: "+" }
}
