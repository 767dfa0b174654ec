import QtQuick 1.1
import PacsItem 1.0
import "../delegates"
import "../items"
import "../../scripts/constants.js" as Constants

// The data of the selected patient: a header with the viewer and export
// buttons, then one row per study (the presentation states as a pseudo study)
// with its status strip, and under an expanded study its series, sub-series
// and reports. Wider than the right panel it shows every column. The export
// menu opens and closes with the export button (states "EXPORT_MENU_HIDDEN"
// and "EXPORT_MENU_SHOWN"); the viewer menu is there while the viewer is.
Rectangle {
    id: browser
    property string patientName: ""
    property string patientGender: ""
    property string patientDob: ""
    property string patientId: ""
    property variant expandedStudyInstUIDs: []
    property variant includedSeriesInstUIDs: []
    property string focusedStudyInstUID: ""
    property string hoveredSeriesInstUID: ""
    property string focusedSeriesInstUID: ""
    property int focusedSubseriesNumber: -1
    property bool switchLocked: true
    property bool patientHeaderClickable: true
    property bool exportButtonEnabled: true
    property bool kelvoButtonEnabled: false
    property bool kelvoButtonVisible: false
    property bool isKelvoPresent: false
    property bool isKelvoLocked: true
    property bool isUserLoggedInToCloud: false
    property bool autoHideDeleteButton: false

    property int minimumWidth: screenProperties.rightPanelWidth()
    property bool expanded: width > minimumWidth + 1
    property int studyRowHeight: expanded ? screenProperties.dp(40) : screenProperties.dp(70)
    property int seriesRowHeight: screenProperties.dp(70)
    property int subseriesRowHeight: screenProperties.dp(50)
    property real examDateWidth: width / 7
    property real modalitiesWidth: width / 10
    property real favouritesWidth: width / 10
    property real tagsWidth: width / 10
    property real seriesCountWidth: width / 12
    property real downloadStatusWidth: 5 * screenProperties.dp(38)
    property real descriptionWidth: width - examDateWidth - modalitiesWidth - favouritesWidth - tagsWidth - seriesCountWidth - downloadStatusWidth
    property int downloadAnimationFrame: 0
    property variant studies: studyModel
    property variant seriesRows: seriesModel
    property variant presentations: presentationModel
    property variant services: serviceModel

    // where the host places its native windows: "x,y,widthxheight"
    // (the extra arguments make the texts follow the geometry: a header
    // button moves with its row, which moves as buttons appear and go)
    property string exportMenuRect: rectText(exportMenu, exportMenu.x, exportMenu.y, exportMenu.width, exportMenu.height, width, height)
    property string kelvoMenuRect: rectText(kelvoMenu, kelvoMenu.x, kelvoMenu.y, kelvoMenu.width, kelvoMenu.height, width, height)
    property string exportButtonRect: rectText(header.exportButton, header.exportButton.x, header.exportButton.parent.x, header.exportButton.y, header.width, height)
    property string kelvoButtonRect: rectText(header.kelvoButton, header.kelvoButton.x, header.kelvoButton.parent.x, header.kelvoButton.y, header.width, height)

    signal patientHeaderClicked()
    signal switchExpandedStatus()
    signal studyClicked(string institutionUid, string seriesUid)
    signal studyCtrlClicked(string institutionUid, string studyUid)
    signal prefetchStudy(string institutionUid, string studyUid)
    signal uploadStudyToCloud(string institution, string uid)
    signal removeStudy(string institutionUid, string studyUid)
    signal shareCloud(string institution, string studyUid)
    signal seriesClicked(string institutionUID, string studyUID, string seriesUID, int subseriesNumber, bool autoopen)
    signal seriesCtrlClicked(string institutionUID, string studyUID, string seriesUID, int subseriesNumber)
    signal removeSeries(string institutionUID, string studyUID, string seriesUID)
    signal serviceRequested(string serviceType)
    signal saveStateClicked()
    signal studiesListChanged()
    signal eyeClicked()
    signal kelvoButtonClicked()
    signal kelvoMenuLockButtonClicked()
    signal kelvoMenuUnlockButtonClicked()
    signal exportClicked()
    signal deletePatientSessionClicked(string uid)
    signal patientSessionClicked(string activeInstitution, string activeStudy, string activeSeries, string activeFrameOfRefence, string viewLayout)
    signal addReportClicked(string institutionUID, string studyUID)
    signal reportClicked(string uuid, string institutionUID, string studyUID, string seriesUID)
    signal cloudLogoutRequest()
    signal cloudLoginRequest()

    function rectText(item) {
        var origin = item.mapToItem(browser, 0, 0);
        return "%1,%2,%3x%4".arg(Math.round(origin.x)).arg(Math.round(origin.y)).arg(Math.round(item.width)).arg(Math.round(item.height));
    }

    function isExpanded(studyUid) {
        for (var i = 0; i < expandedStudyInstUIDs.length; ++i) {
            if (expandedStudyInstUIDs[i] === studyUid)
                return true;
        }
        return false;
    }

    color: Constants.wbqGrey4
    state: "EXPORT_MENU_HIDDEN"

    Timer {
        // the one timer behind the fetch and upload animations of every strip
        interval: 100
        repeat: true
        running: browser.visible
        onTriggered: browser.downloadAnimationFrame = (browser.downloadAnimationFrame + 1) % 8
    }

    PatientDataHeader {
        id: header
        objectName: "header"
        width: parent.width
        patientName: browser.patientName
        patientGender: browser.patientGender
        patientDob: browser.patientDob
        patientId: browser.patientId
        clickable: browser.patientHeaderClickable
        switchLocked: browser.switchLocked
        kelvoButtonVisible: browser.kelvoButtonVisible
        kelvoButtonEnabled: browser.kelvoButtonEnabled
        exportButtonEnabled: browser.exportButtonEnabled
        onClicked: browser.patientHeaderClicked()
        onSwitchClicked: browser.switchExpandedStatus()
        onKelvoClicked: browser.kelvoButtonClicked()
        onExportClicked: {
            browser.state = browser.state === "EXPORT_MENU_SHOWN" ? "EXPORT_MENU_HIDDEN" : "EXPORT_MENU_SHOWN";
            browser.exportClicked();
        }
    }

    ListView {
        id: studies
        objectName: "studies"
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: browser.studies
        onCountChanged: browser.studiesListChanged()
        delegate: StudyDelegate {
            width: studies.width
            expanded: browser.expanded
            studyRowHeight: browser.studyRowHeight
            seriesRowHeight: browser.seriesRowHeight
            subseriesRowHeight: browser.subseriesRowHeight
            examDateWidth: browser.examDateWidth
            descriptionWidth: browser.descriptionWidth
            modalitiesWidth: browser.modalitiesWidth
            favouritesWidth: browser.favouritesWidth
            tagsWidth: browser.tagsWidth
            seriesCountWidth: browser.seriesCountWidth
            downloadStatusWidth: browser.downloadStatusWidth
            focusedStudyInstUID: browser.focusedStudyInstUID
            focusedSeriesInstUID: browser.focusedSeriesInstUID
            focusedSubseriesNumber: browser.focusedSubseriesNumber
            hoveredSeriesInstUID: browser.hoveredSeriesInstUID
            includedSeriesInstUIDs: browser.includedSeriesInstUIDs
            autoHideDeleteButton: browser.autoHideDeleteButton
            isUserLoggedInToCloud: browser.isUserLoggedInToCloud
            downloadAnimationFrame: browser.downloadAnimationFrame
            seriesRows: browser.seriesRows
            presentationRows: browser.presentations

            institutionUid: text(model.InstitutionUid)
            studyUid: text(model.StudyInstanceUID)
            studyDate: text(model.StudyDate)
            description: text(model.StudyDescription)
            modalities: text(model.Modalities)
            seriesCount: text(model.SeriesCount)
            favourite: model.Favourite === true
            downloadProgress: model.DownloadProgress !== undefined ? model.DownloadProgress : 0
            uploadProgress: model.UploadProgress !== undefined ? model.UploadProgress : 0
            downloadState: model.DownloadState !== undefined ? model.DownloadState : PacsItem.Idle
            uploadState: model.UploadState !== undefined ? model.UploadState : PacsItem.Idle
            isOnPacs: model.IsOnPacs === true
            isOnCloud: model.IsOnCloud === true
            canCreateReport: model.Permissions_CanCreateRep === true
            canReadReports: model.Permissions_CanReadRep === true
            open: browser.isExpanded(studyUid)

            onClicked: browser.studyClicked(institutionUid, studyUid)
            onCtrlClicked: browser.studyCtrlClicked(institutionUid, studyUid)
            onRemoveClicked: browser.removeStudy(institutionUid, studyUid)
            onAddReportClicked: browser.addReportClicked(institutionUid, studyUid)
            onSaveStateClicked: browser.saveStateClicked()
            onShareCloud: browser.shareCloud(institutionUid, studyUid)
            onPrefetchStudy: browser.prefetchStudy(institutionUid, studyUid)
            onUploadStudyToCloud: browser.uploadStudyToCloud(institutionUid, studyUid)
            onSeriesClicked: browser.seriesClicked(institutionUid, studyUid, seriesUid, subseriesNumber, true)
            onSeriesCtrlClicked: browser.seriesCtrlClicked(institutionUid, studyUid, seriesUid, subseriesNumber)
            onRemoveSeries: browser.removeSeries(institutionUid, studyUid, seriesUid)
            onReportClicked: browser.reportClicked(uuid, institutionUid, studyUid, seriesUid)
            onPresentationClicked: browser.patientSessionClicked(activeInstitution, activeStudy, activeSeries, activeFrameOfRefence, viewLayout)
            onPresentationDeleteClicked: browser.deletePatientSessionClicked(uid)
        }
    }

    // the menus lie over the list, under the header's buttons
    ExportMenu {
        id: exportMenu
        objectName: "exportMenu"
        anchors { top: header.bottom; right: parent.right }
        visible: false
        services: browser.services
        onServiceRequested: {
            browser.state = "EXPORT_MENU_HIDDEN";
            browser.serviceRequested(serviceType);
        }
    }
    KelvoMenu {
        id: kelvoMenu
        objectName: "kelvoMenu"
        anchors { top: header.bottom; right: exportMenu.visible ? exportMenu.left : parent.right }
        visible: browser.isKelvoPresent
        locked: browser.isKelvoLocked
        onLockClicked: browser.kelvoMenuLockButtonClicked()
        onUnlockClicked: browser.kelvoMenuUnlockButtonClicked()
    }

    states: [
        State { name: "EXPORT_MENU_HIDDEN" },
        State { name: "EXPORT_MENU_SHOWN"; PropertyChanges { target: exportMenu; visible: true } }
    ]
}
