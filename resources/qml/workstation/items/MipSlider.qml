import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A slider for the thickness of a projection. The value maps linearly onto the
// track (range / track width per pixel). While the sled is dragged only the
// shown value follows it; releasing the sled sets value to the rounded result,
// and the host hears it through value's own change signal, valueChanged.
Item {
    id: slider
    property int minimum: 0
    property int maximum: 100
    property int value: 0
    property string header: ""
    property string footer: ""
    property bool showValue: true
    property real valuePerPixel: (maximum - minimum) / Math.max(1, track.width - sled.width)
    property real shownValue: sledMouse.pressed ? minimum + sled.x * valuePerPixel : value

    // the sled where the value lies on the track
    function placeSled() {
        if (!sledMouse.pressed)
            sled.x = slider.valuePerPixel > 0 ? (Math.max(minimum, Math.min(maximum, value)) - minimum) / valuePerPixel : 0;
    }

    onValueChanged: placeSled()
    onValuePerPixelChanged: placeSled()
    Component.onCompleted: placeSled()

    width: screenProperties.dp(200)
    height: screenProperties.dp(60)

    Text { id: headerText; text: slider.header; textFormat: Text.PlainText; color: "white"; font.pixelSize: screenProperties.sp(11) }
    Rectangle {
        id: track
        objectName: "track"
        anchors { top: headerText.bottom; topMargin: 4; left: parent.left; right: parent.right }
        height: screenProperties.dp(16)
        radius: height / 2
        color: Constants.wbqGrey2
        Rectangle {
            id: sled
            objectName: "sled"
            width: parent.height
            height: parent.height
            radius: width / 2
            color: sledMouse.pressed ? Constants.wbqBlue3 : Constants.wbqBlue4
            MouseArea {
                id: sledMouse
                anchors.fill: parent
                drag { target: sled; axis: Drag.XAxis; minimumX: 0; maximumX: track.width - sled.width }
                onReleased: {
                    slider.value = Math.round(slider.minimum + sled.x * slider.valuePerPixel);
                    slider.placeSled();
                }
            }
        }
    }
    Text {
        objectName: "shownValue"
        anchors { top: track.bottom; horizontalCenter: parent.horizontalCenter }
        visible: slider.showValue
        text: Math.round(slider.shownValue)
        color: "white"
        font.pixelSize: screenProperties.sp(11)
    }
    Text {
        anchors { top: track.bottom; right: parent.right }
        text: slider.footer
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: screenProperties.sp(10)
    }
}
