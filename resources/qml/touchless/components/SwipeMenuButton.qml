import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A button of a swipe-menu level. The active one is raised above the others,
// drawn blue and grown to targetScale; a forbidden one is dimmed. Scale
// changes take 250 ms.
Item {
    id: button
    property int row: -1
    // the row's values by role, whatever kind of model gives them
    property variant entry
    property string text: ""
    property bool active: false
    property bool forbidden: false
    property real targetScale: 1

    z: active ? 1 : 0
    scale: targetScale
    Behavior on scale { NumberAnimation { duration: 250 } }

    Rectangle {
        objectName: "buttonBackground"
        anchors { fill: parent; margins: 4 }
        radius: 8
        color: button.active ? Constants.wbqBlue4 : Constants.wbqGrey2
        opacity: button.forbidden ? 0.4 : 1
    }
    Text {
        anchors { fill: parent; margins: 12 }
        text: button.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 28
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
    }
}
