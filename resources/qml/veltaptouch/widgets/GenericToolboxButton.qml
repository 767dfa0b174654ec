import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// One button of a finger-hover tool box: it swells as the finger nears its
// centre and is chosen by sliding it sideways across its drag width.
Item {
    id: button
    property int itemIndex: -1
    property real distanceFactor: 0.0
    property real sigma: 0
    property real maxAmplitude: 0
    property int scaleRatio: 0
    property real dragSelectionFactor: 0.30
    property int itemsRadius: 40
    property string buttonText: ""
    property int slideDirection: Qt.LeftToRight
    property int alignment: Text.AlignHCenter
    property bool enhanceButtonBorder: false
    property bool feedbackActive: true
    property Component content
    property variant rowData
    property real widthScale: 1
    property real heightScale: 1
    property bool selected: false
    property bool greyedOut: false
    property real dragStartX: -1
    property int dragWidth: dragSelectionFactor * width

    signal selectionStarted(int currentIndex)
    signal selectionCompleted(int currentIndex)

    // posY in the button's coordinates; d is the distance from its centre
    function updateScaleFactor(posY) {
        var d = posY - height / 2;
        widthScale = 1;
        heightScale = 1;
        if (!feedbackActive || sigma <= 0 || Math.abs(d) > 3 * sigma)
            return;
        widthScale = 1 + maxAmplitude * Math.exp(-(d * d) / (2 * sigma * sigma));
        if (d >= -height / 2 && d < height / 2)
            heightScale = 1 + scaleRatio * maxAmplitude;
    }

    // the handle follows the finger's travel since the drag started
    function moveButton(posX) {
        if (dragStartX < 0)
            dragStartX = posX;
        var travel = slideDirection === Qt.RightToLeft ? dragStartX - posX : posX - dragStartX;
        travel = Math.max(0, Math.min(dragWidth, travel));
        face.x = slideDirection === Qt.RightToLeft ? -travel : travel;
        if (travel >= dragWidth && !selected) {
            selected = true;
            selectionStarted(itemIndex);
        } else if (travel < dragWidth && selected) {
            selected = false;
        }
    }

    function highlightItem(selectedIndex) {
        greyedOut = selectedIndex >= 0 && selectedIndex !== itemIndex;
        if (selectedIndex === itemIndex)
            selectionCompleted(itemIndex);
    }

    function reset(animated) {
        dragStartX = -1;
        selected = false;
        greyedOut = false;
        widthScale = 1;
        heightScale = 1;
        if (animated)
            backAnimation.restart();
        else
            face.x = 0;
    }

    z: heightScale > 1 ? 1 : 0

    Item {
        id: face
        width: button.width
        height: button.height
        transform: Scale {
            origin.x: button.width / 2
            origin.y: button.height / 2
            xScale: button.widthScale
            yScale: button.heightScale
        }
        Behavior on x { enabled: !backAnimation.running; NumberAnimation { duration: 50 } }
        Rectangle {
            anchors { fill: parent; margins: 4 }
            radius: button.itemsRadius
            color: button.selected ? Constants.wbqBlue4 : button.greyedOut ? Constants.wbqGrey3 : Constants.wbqGrey1
            border.width: button.enhanceButtonBorder ? 4 : 1
            border.color: button.heightScale > 1 ? Constants.wbqBlue3 : Constants.wbqGrey2
            opacity: button.greyedOut ? 0.5 : 1
        }
        Text {
            anchors { fill: parent; leftMargin: button.itemsRadius / 2; rightMargin: button.itemsRadius / 2 }
            visible: button.content === null
            text: button.buttonText
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
            horizontalAlignment: button.alignment
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
        }
        Loader {
            property variant rowData: button.rowData
            anchors.fill: parent
            sourceComponent: button.content
        }
    }
    NumberAnimation { id: backAnimation; target: face; property: "x"; to: 0; duration: 150 }
}
