import QtQuick 1.1
import "../delegates"
import "../../scripts/constants.js" as Constants

// The series of one study, as a list; a click opens a series. The series
// model may hold the rows of several studies: a row shows only under its own
// study (rows without a study identifier show everywhere).
Rectangle {
    id: item
    property string studyInstanceUID: ""
    property variant seriesRows: seriesModel

    signal seriesClicked(string institutionUid, string studyUid, string seriesUid)

    color: Constants.wbqGrey3
    height: Math.max(screenProperties.dp(70), rows.height)

    Column {
        id: rows
        width: parent.width
        Repeater {
            model: item.seriesRows
            SeriesDelegate {
                objectName: "series"
                width: rows.width
                visible: model.StudyInstanceUID === undefined || model.StudyInstanceUID === item.studyInstanceUID
                description: model.SeriesDescription !== undefined ? model.SeriesDescription : ""
                modality: model.Modality !== undefined ? model.Modality : ""
                sliceCount: model.SliceCount !== undefined ? model.SliceCount : 0
                downloadProgress: model.DownloadProgress !== undefined ? model.DownloadProgress : 0
                onClicked: item.seriesClicked(model.InstitutionUid !== undefined ? model.InstitutionUid : "",
                                              item.studyInstanceUID,
                                              model.SeriesInstanceUID !== undefined ? model.SeriesInstanceUID : "")
            }
        }
    }
}
