import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// One row of a touchless menu list: its text on grey, blue while current.
// entry holds the row's values by role, whatever kind of model gives them.
Item {
    id: row
    property int rowIndex: -1
    property variant entry
    property string text: ""
    property bool current: false

    signal clicked()

    Rectangle {
        objectName: "rowBackground"
        anchors { fill: parent; margins: 1 }
        color: row.current ? Constants.wbqBlue4 : Constants.wbqGrey2
    }
    Text {
        anchors { fill: parent; leftMargin: 10; rightMargin: 10 }
        text: row.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 18
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    MouseArea { anchors.fill: parent; onClicked: row.clicked() }
}
