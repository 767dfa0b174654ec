import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A square button of the download status strip. Disabled (or dimmed) it is
// drawn at opacity 0.6; while running, the pointer over it shows the progress.
Item {
    id: button
    property string icon: ""
    property bool active: true
    property bool dimmed: !active
    property bool running: false
    property string progressText: ""

    signal clicked()

    width: parent ? parent.height : 40
    height: width
    opacity: dimmed ? 0.6 : 1

    Rectangle {
        anchors.fill: parent
        visible: button.active && buttonMouse.containsMouse
        gradient: Gradient {
            GradientStop { position: 0; color: buttonMouse.pressed ? Constants.studiesEndColorDefault : Constants.studiesStartColorHover }
            GradientStop { position: 1; color: buttonMouse.pressed ? Constants.studiesStartColorDefault : Constants.studiesEndColorHover }
        }
    }
    Image { anchors.fill: parent; source: button.icon; visible: !(button.running && buttonMouse.containsMouse) }
    Text {
        objectName: "progress"
        anchors.centerIn: parent
        visible: button.running && buttonMouse.containsMouse
        text: button.progressText
        color: "white"
        font.pixelSize: screenProperties.sp(10)
    }
    MouseArea {
        id: buttonMouse
        anchors.fill: parent
        hoverEnabled: true
        enabled: button.active
        onClicked: button.clicked()
    }
}
