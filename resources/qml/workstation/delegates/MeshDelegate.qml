import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A mesh of the 3D view: a click on the row shows or hides it; a click or a
// drag on the opacity track asks for the opacity under the pointer, from 0 at
// the left end to 1 at the right end.
ToolBoxRow {
    id: mesh
    property bool meshVisible: false
    property real meshOpacity: 1

    signal opacityRequested(real value)

    function opacityAt(x) {
        return Math.max(0, Math.min(1, x / track.width));
    }

    height: screenProperties.dp(45)
    current: meshVisible

    Rectangle {
        id: track
        objectName: "opacityTrack"
        anchors { right: parent.right; rightMargin: screenProperties.dp(8); verticalCenter: parent.verticalCenter }
        width: parent.width / 3
        height: screenProperties.dp(10)
        color: Constants.wbqGrey4
        Rectangle {
            width: parent.width * Math.max(0, Math.min(1, mesh.meshOpacity))
            height: parent.height
            color: Constants.wbqBlue3
        }
        MouseArea {
            anchors.fill: parent
            onReleased: mesh.opacityRequested(mesh.opacityAt(mouse.x))
        }
    }
}
