import QtQuick 1.1
import PacsItem 1.0
import "../../scripts/constants.js" as Constants

// A series of the patient navigator: its name and modality, blue while it is
// the current series, half transparent while its download is suspended.
Rectangle {
    id: thumbnail
    property string instUid: ""
    property string seriesName: ""
    property string modality: ""
    property int downloadState: 0
    property bool current: false

    color: current ? Constants.wbqBlue4 : Constants.wbqGrey2
    border { width: 1; color: Constants.wbqGrey1 }
    opacity: downloadState === PacsItem.Suspended ? 0.5 : 1

    Text {
        objectName: "modality"
        anchors { top: parent.top; left: parent.left; margins: 4 }
        text: thumbnail.modality
        textFormat: Text.PlainText
        color: Constants.wbqBlue2
        font.bold: true
    }
    Text {
        objectName: "seriesName"
        anchors { fill: parent; margins: 4; topMargin: 20 }
        text: thumbnail.seriesName
        textFormat: Text.PlainText
        color: "white"
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }
}
