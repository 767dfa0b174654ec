import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// The hand cursor of the touchless menus (the "blue light"): a hand over a
// blue glow, placed with its centre on a point of its parent.
Item {
    id: blueLight
    property string handImage: "qrc:/iconsVstl/Touchless_icons-rightHand.png"

    function placeAt(centreX, centreY) {
        x = centreX - width / 2;
        y = centreY - height / 2;
    }

    width: 60
    height: 60

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: Constants.wbqBlue3
        opacity: 0.5
    }
    Image {
        anchors { fill: parent; margins: 6 }
        source: blueLight.handImage
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
