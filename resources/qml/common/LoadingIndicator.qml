import QtQuick 1.1

// "Loading" under an animation of seven pictures, stepping every 100 ms;
// visible only while something loads.
Item {
    id: indicator
    property string type: "worskstation"
    property bool imageIsLoading: false
    property bool textOutlined: false
    property bool textVisibility: true
    property int frame: 0

    property bool workstation: type === "worskstation"

    function frameSource(step) {
        return "qrc:/iconsVstl/Icons2-" + ((workstation ? 23 : 55) + step) + ".png";
    }

    visible: imageIsLoading
    width: height
    height: workstation ? 40 : 100

    Timer {
        interval: 100
        repeat: true
        running: indicator.imageIsLoading
        onTriggered: indicator.frame = (indicator.frame + 1) % 7
    }
    Image {
        id: animation
        anchors { top: parent.top; horizontalCenter: parent.horizontalCenter }
        height: parent.height
        width: height
        source: indicator.frameSource(indicator.frame)
    }
    Text {
        anchors { top: animation.bottom; horizontalCenter: parent.horizontalCenter }
        text: qsTr("Loading")
        color: "white"
        visible: indicator.textVisibility
        style: indicator.textOutlined ? Text.Outline : Text.Normal
        styleColor: "black"
        font.pixelSize: screenProperties.sp(indicator.workstation ? 11 : 25)
    }
}
