import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A service of the export menu, by its name.
Rectangle {
    id: service
    property string name: ""

    signal clicked()

    height: screenProperties.dp(30)
    color: rowMouse.containsMouse ? Constants.wbqBlue4 : Constants.wbqGrey2

    Text {
        anchors { fill: parent; leftMargin: screenProperties.dp(8) }
        text: service.name
        textFormat: Text.PlainText
        color: "white"
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: screenProperties.sp(11)
    }
    MouseArea { id: rowMouse; anchors.fill: parent; hoverEnabled: true; onClicked: service.clicked() }
}
