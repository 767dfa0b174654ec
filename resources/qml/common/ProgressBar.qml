import QtQuick 1.1

// A steel-blue framed bar whose fill follows the value.
Item {
    id: progressBar
    property int minimum: 0
    property int maximum: 100
    property int value: 0
    property color color: "#00B0D7"
    property color secondColor: "#007BA1"

    width: 200
    height: 12

    Rectangle {
        anchors.fill: parent
        color: "#242528"
        border { width: 1; color: "steelblue" }
    }
    Rectangle {
        id: fill
        x: 1; y: 1
        height: parent.height - 2
        width: progressBar.maximum > progressBar.minimum
               ? Math.max(0, Math.min(1, (progressBar.value - progressBar.minimum) / (progressBar.maximum - progressBar.minimum))) * (progressBar.width - 2)
               : 0
        gradient: Gradient {
            GradientStop { position: 0.0; color: progressBar.color }
            GradientStop { position: 1.0; color: progressBar.secondColor }
        }
        Behavior on width { NumberAnimation { duration: 250 } }
    }
}
