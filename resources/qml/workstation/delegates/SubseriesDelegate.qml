import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A sub-series row under its series: "Sub-series" and its number (counted
// from 1 on screen, from 0 for the host). A click opens it, with Ctrl
// emits ctrlClicked.
Rectangle {
    id: subseries
    property int number: 0
    property bool focused: false

    signal clicked()
    signal ctrlClicked()

    height: screenProperties.dp(50)
    color: focused ? Constants.wbqBlue4 : rowMouse.containsMouse ? Constants.seriesStartColorHover : Constants.seriesStartColorDefault
    border { width: 1; color: Constants.wbqGrey4 }

    Text {
        anchors { left: parent.left; leftMargin: screenProperties.dp(24); verticalCenter: parent.verticalCenter }
        text: qsTr("Sub-series %1").arg(subseries.number + 1)
        color: "white"
        font.pixelSize: screenProperties.sp(11)
    }
    MouseArea {
        id: rowMouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            if (mouse.modifiers & Qt.ControlModifier)
                subseries.ctrlClicked();
            else
                subseries.clicked();
        }
    }
}
