import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A PACS node as a tile with its name; selected nodes are blue.
Rectangle {
    id: node
    property string name: ""
    property bool selected: false

    signal clicked()

    width: screenProperties.dp(120)
    height: screenProperties.dp(36)
    color: selected ? Constants.wbqBlue4 : Constants.wbqGrey2

    Text {
        objectName: "name"
        anchors { fill: parent; margins: 4 }
        text: node.name
        textFormat: Text.PlainText
        color: "white"
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        font.pixelSize: screenProperties.sp(11)
    }
    MouseArea { anchors.fill: parent; onClicked: node.clicked() }
}
