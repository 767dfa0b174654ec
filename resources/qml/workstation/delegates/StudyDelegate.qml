import QtQuick 1.1
import PacsItem 1.0
import "../items"
import "../../scripts/constants.js" as Constants

// A study of the patient data browser: the study row with its columns and
// status strip and, while the study is open, its series (each with its
// sub-series when it has more than one) and, when the user may read them, its
// reports. The presentation states of the patient come as a pseudo study
// whose open rows are the saved states. The browser sets the column widths,
// the row heights and the focus.
Column {
    id: study
    // the browser's layout and focus
    property bool expanded: false
    property int studyRowHeight: screenProperties.dp(70)
    property int seriesRowHeight: screenProperties.dp(70)
    property int subseriesRowHeight: screenProperties.dp(50)
    property real examDateWidth: 0
    property real descriptionWidth: 0
    property real modalitiesWidth: 0
    property real favouritesWidth: 0
    property real tagsWidth: 0
    property real seriesCountWidth: 0
    property real downloadStatusWidth: 5 * screenProperties.dp(38)
    property string focusedStudyInstUID: ""
    property string focusedSeriesInstUID: ""
    property int focusedSubseriesNumber: -1
    property string hoveredSeriesInstUID: ""
    property variant includedSeriesInstUIDs: []
    property bool autoHideDeleteButton: false
    property bool isUserLoggedInToCloud: false
    property int downloadAnimationFrame: 0
    // the study's values
    property string institutionUid: ""
    property string studyUid: ""
    property string studyDate: ""
    property string description: ""
    property string modalities: ""
    property string seriesCount: ""
    property bool favourite: false
    property real downloadProgress: 0
    property real uploadProgress: 0
    property int downloadState: PacsItem.Idle
    property int uploadState: PacsItem.Idle
    property bool isOnPacs: false
    property bool isOnCloud: false
    property bool canCreateReport: false
    property bool canReadReports: false
    property bool open: false
    property bool isPresentation: studyUid === Constants.wbqPresentationStatesStudyUid
    property variant seriesRows: seriesModel
    property variant presentationRows: presentationModel

    signal clicked()
    signal ctrlClicked()
    signal removeClicked()
    signal addReportClicked()
    signal saveStateClicked()
    signal shareCloud()
    signal prefetchStudy()
    signal uploadStudyToCloud()
    signal seriesClicked(string seriesUid, int subseriesNumber)
    signal seriesCtrlClicked(string seriesUid, int subseriesNumber)
    signal removeSeries(string seriesUid)
    signal reportClicked(string uuid, string seriesUid)
    signal presentationClicked(string activeInstitution, string activeStudy, string activeSeries, string activeFrameOfRefence, string viewLayout)
    signal presentationDeleteClicked(string uid)

    function contains(list, value) {
        for (var i = 0; i < list.length; ++i) {
            if (list[i] === value)
                return true;
        }
        return false;
    }

    function text(value) {
        return value !== undefined && value !== null ? "" + value : "";
    }

    Rectangle {
        objectName: "studyRow"
        width: parent.width
        height: study.studyRowHeight
        color: study.studyUid === study.focusedStudyInstUID || rowMouse.containsMouse ? Constants.studiesPlainColorHover
                                                                                          : Constants.studiesPlainColorDefault
        MouseArea {
            id: rowMouse
            anchors { fill: parent; rightMargin: study.downloadStatusWidth }
            hoverEnabled: true
            onClicked: {
                if (mouse.modifiers & Qt.ControlModifier)
                    study.ctrlClicked();
                else
                    study.clicked();
            }
        }
        Row {
            anchors.fill: parent
            Text {
                objectName: "examDate"
                width: study.expanded ? study.examDateWidth : 0
                height: parent.height
                visible: study.expanded
                text: study.isPresentation ? "" : study.studyDate
                textFormat: Text.PlainText
                color: "white"
                verticalAlignment: Text.AlignVCenter
            }
            Item {
                width: study.expanded ? study.descriptionWidth : study.width - study.downloadStatusWidth
                height: parent.height
                Text {
                    objectName: "description"
                    anchors { left: parent.left; leftMargin: 4; right: buttons.left; verticalCenter: parent.verticalCenter }
                    text: study.isPresentation ? qsTr("Presentation states") : study.description
                    textFormat: Text.PlainText
                    color: "white"
                    elide: Text.ElideRight
                }
                Row {
                    id: buttons
                    anchors { right: parent.right; rightMargin: 4; verticalCenter: parent.verticalCenter }
                    spacing: 4
                    Image {
                        objectName: "addReportButton"
                        width: screenProperties.dp(20); height: width
                        visible: study.canCreateReport && !study.isPresentation
                        source: "qrc:/icons/add.png"
                        MouseArea { anchors.fill: parent; onClicked: study.addReportClicked() }
                    }
                    Image {
                        objectName: "saveStateButton"
                        width: screenProperties.dp(20); height: width
                        visible: study.isPresentation
                        source: "qrc:/icons/disk.png"
                        MouseArea { anchors.fill: parent; onClicked: study.saveStateClicked() }
                    }
                    Image {
                        objectName: "deleteButton"
                        width: screenProperties.dp(20); height: width
                        visible: !study.isPresentation && (!study.autoHideDeleteButton || rowMouse.containsMouse || deleteMouse.containsMouse)
                        source: "qrc:/icons/delete.png"
                        MouseArea { id: deleteMouse; anchors.fill: parent; hoverEnabled: true; onClicked: study.removeClicked() }
                    }
                }
            }
            Text {
                objectName: "modalities"
                width: study.expanded ? study.modalitiesWidth : 0
                height: parent.height
                visible: study.expanded
                text: study.modalities
                textFormat: Text.PlainText
                color: "white"
                verticalAlignment: Text.AlignVCenter
            }
            Item {
                width: study.expanded ? study.favouritesWidth : 0
                height: parent.height
                Image {
                    objectName: "favourite"
                    anchors.centerIn: parent
                    width: screenProperties.dp(16); height: width
                    visible: study.expanded && study.favourite
                    source: "qrc:/icons/star.png"
                }
            }
            Item { width: study.expanded ? study.tagsWidth : 0; height: parent.height }
            Text {
                objectName: "seriesCount"
                width: study.expanded ? study.seriesCountWidth : 0
                height: parent.height
                visible: study.expanded
                text: study.seriesCount
                textFormat: Text.PlainText
                color: "white"
                verticalAlignment: Text.AlignVCenter
            }
            DownloadStatusItem {
                institutionUid: study.institutionUid
                uid: study.studyUid
                downloadProgress: study.downloadProgress
                uploadProgress: study.uploadProgress
                downloadState: study.downloadState
                uploadState: study.uploadState
                isOnPacs: study.isOnPacs
                isOnCloud: study.isOnCloud
                isPresentation: study.isPresentation
                loggedInToCloud: study.isUserLoggedInToCloud
                animationFrame: study.downloadAnimationFrame
                onShareCloud: study.shareCloud()
                onPrefetchStudy: study.prefetchStudy()
                onUploadStudyToCloud: study.uploadStudyToCloud()
            }
        }
    }
    Repeater {
        // the series rows of every study come in one model: a row shows under
        // its own study only
        model: study.open && !study.isPresentation ? study.seriesRows : 0
        Column {
            id: seriesEntry
            property string seriesUid: study.text(model.SeriesInstanceUID)
            property bool isReport: model.IsReport === true
            property int subseriesCount: model.SubSeriesCount !== undefined ? model.SubSeriesCount : 0
            property bool mine: model.StudyInstanceUID === undefined || model.StudyInstanceUID === study.studyUid
            objectName: "seriesEntry"
            width: study.width
            visible: mine && (!isReport || study.canReadReports)
            SeriesDelegate {
                objectName: "series"
                width: parent.width
                height: study.seriesRowHeight
                visible: !seriesEntry.isReport
                description: study.text(model.SeriesDescription)
                modality: study.text(model.Modality)
                sliceCount: model.SliceCount !== undefined ? model.SliceCount : 0
                downloadProgress: model.DownloadProgress !== undefined ? model.DownloadProgress : 0
                focused: seriesEntry.seriesUid === study.focusedSeriesInstUID && study.focusedSubseriesNumber < 0
                hovered: seriesEntry.seriesUid === study.hoveredSeriesInstUID
                included: study.contains(study.includedSeriesInstUIDs, seriesEntry.seriesUid)
                autoHideDeleteButton: study.autoHideDeleteButton
                onClicked: study.seriesClicked(seriesEntry.seriesUid, -1)
                onCtrlClicked: study.seriesCtrlClicked(seriesEntry.seriesUid, -1)
                onRemoveClicked: study.removeSeries(seriesEntry.seriesUid)
            }
            ReportDelegate {
                objectName: "report"
                width: parent.width
                visible: seriesEntry.isReport
                title: study.text(model.SeriesDescription)
                date: study.text(model.SeriesDate)
                onClicked: study.reportClicked(study.text(model.ReportUuid), seriesEntry.seriesUid)
            }
            Repeater {
                model: !seriesEntry.isReport && seriesEntry.subseriesCount > 1 ? seriesEntry.subseriesCount : 0
                SubseriesDelegate {
                    objectName: "subseries"
                    width: seriesEntry.width
                    height: study.subseriesRowHeight
                    number: index
                    focused: seriesEntry.seriesUid === study.focusedSeriesInstUID && index === study.focusedSubseriesNumber
                    onClicked: study.seriesClicked(seriesEntry.seriesUid, index)
                    onCtrlClicked: study.seriesCtrlClicked(seriesEntry.seriesUid, index)
                }
            }
        }
    }
    Repeater {
        model: study.open && study.isPresentation ? study.presentationRows : 0
        PresentationStateDelegate {
            objectName: "presentationState"
            width: study.width
            name: study.text(model.Name)
            date: study.text(model.Date)
            onClicked: study.presentationClicked(study.text(model.ActiveInstitution), study.text(model.ActiveStudy),
                                                 study.text(model.ActiveSeries), study.text(model.ActiveFrameOfReference),
                                                 study.text(model.ViewLayout))
            onDeleteClicked: study.presentationDeleteClicked(study.text(model.Uid))
        }
    }
}
