import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// The series of one study, as a list; a click opens a series.
Rectangle {
    id: item
    property string studyInstanceUID: ""

    signal seriesClicked(string institutionUid, string studyUid, string seriesUid)

    color: Constants.wbqGrey3
    height: screenProperties.dp(70) * Math.max(1, seriesList.count)

    ListView {
        id: seriesList
        anchors.fill: parent
        interactive: false
        model: seriesModel
        delegate: Rectangle {
            width: ListView.view.width
            height: screenProperties.dp(70)
            color: rowMouse.containsMouse ? Constants.seriesPlainColorHover : Constants.seriesPlainColorDefault
            border { width: 1; color: Constants.wbqGrey4 }
            Text {
                anchors { fill: parent; margins: 6 }
                text: model.SeriesDescription !== undefined ? model.SeriesDescription : ""
                textFormat: Text.PlainText
                color: "white"
                elide: Text.ElideRight
                font.pixelSize: screenProperties.sp(12)
            }
            MouseArea {
                id: rowMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: item.seriesClicked(model.InstitutionUid, item.studyInstanceUID, model.SeriesInstanceUID)
            }
        }
    }
}
