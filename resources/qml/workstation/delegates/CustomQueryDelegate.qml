import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A saved query of the patient search, as a label; the current one is blue.
Rectangle {
    id: query
    property string name: ""
    property bool current: false

    signal clicked()

    width: queryText.width + 12
    height: screenProperties.dp(22)
    color: current ? Constants.wbqBlue4 : Constants.wbqGrey2

    Text {
        id: queryText
        anchors.centerIn: parent
        text: query.name
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: screenProperties.sp(10)
    }
    MouseArea { anchors.fill: parent; onClicked: query.clicked() }
}
