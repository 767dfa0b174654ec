import QtQuick 1.1
import "../items"
import "../../scripts/constants.js" as Constants

// The data of the selected patient: a header, then one row per study (the
// presentation states as a pseudo study) with its status strip, and under an
// expanded study its series. Wider than the right panel it shows every column.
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

    // where the host places its native windows: "x,y,widthxheight"
    // (the extra arguments make the texts follow the geometry)
    property string exportMenuRect: rectText(exportMenu, exportMenu.x, exportMenu.y, exportMenu.width, width, height)
    property string kelvoMenuRect: rectText(kelvoMenu, kelvoMenu.x, kelvoMenu.y, kelvoMenu.width, width, height)
    property string exportButtonRect: rectText(exportButton, exportButton.x, exportButton.y, kelvoButton.visible, width, height)
    property string kelvoButtonRect: rectText(kelvoButton, kelvoButton.x, kelvoButton.y, kelvoButton.visible, width, height)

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

    Rectangle {
        id: header
        width: parent.width
        height: screenProperties.dp(50)
        color: Constants.wbqGrey2
        Column {
            anchors { left: parent.left; leftMargin: 8; verticalCenter: parent.verticalCenter }
            Text {
                objectName: "patientName"
                text: screenProperties.simplifiedPatientName(browser.patientName)
                textFormat: Text.PlainText
                color: "white"
                font { pixelSize: screenProperties.sp(14); bold: true }
            }
            Text {
                text: [browser.patientGender, browser.patientDob, browser.patientId].join("  ")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: screenProperties.sp(11)
            }
        }
        MouseArea { anchors.fill: parent; enabled: browser.patientHeaderClickable; onClicked: browser.patientHeaderClicked() }
        Row {
            anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
            spacing: 6
            Rectangle {
                id: kelvoButton
                width: screenProperties.dp(34); height: width
                visible: browser.kelvoButtonVisible
                opacity: browser.kelvoButtonEnabled ? 1 : 0.6
                color: Constants.wbqGrey1
                Image { anchors.fill: parent; source: "qrc:/iconsVstl/KELVO-05.png" }
                MouseArea { anchors.fill: parent; enabled: browser.kelvoButtonEnabled; onClicked: browser.kelvoButtonClicked() }
            }
            Rectangle {
                id: exportButton
                width: screenProperties.dp(34); height: width
                opacity: browser.exportButtonEnabled ? 1 : 0.6
                color: Constants.wbqGrey1
                Image { anchors.fill: parent; source: "qrc:/iconsVstl/Icons2-21.png" }
                MouseArea {
                    anchors.fill: parent
                    enabled: browser.exportButtonEnabled
                    onClicked: {
                        browser.state = browser.state === "EXPORT_MENU_SHOWN" ? "EXPORT_MENU_HIDDEN" : "EXPORT_MENU_SHOWN";
                        browser.exportClicked();
                    }
                }
            }
        }
    }
    Item {
        id: exportMenu
        anchors { top: header.bottom; right: parent.right }
        width: screenProperties.dp(200)
        height: screenProperties.dp(120)
        visible: false
    }
    Item {
        id: kelvoMenu
        anchors { top: header.bottom; right: exportMenu.left }
        width: screenProperties.dp(200)
        height: screenProperties.dp(80)
        visible: false
    }

    ListView {
        id: studies
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: studyModel
        onCountChanged: browser.studiesListChanged()
        delegate: Column {
            id: studyRow
            property bool isPresentation: model.StudyInstanceUID === Constants.wbqPresentationStatesStudyUid
            property bool open: browser.isExpanded(model.StudyInstanceUID)
            width: studies.width
            Rectangle {
                width: parent.width
                height: browser.studyRowHeight
                color: model.StudyInstanceUID === browser.focusedStudyInstUID ? Constants.studiesPlainColorHover : Constants.studiesPlainColorDefault
                Row {
                    anchors.fill: parent
                    Text { width: browser.expanded ? browser.examDateWidth : 0; visible: browser.expanded; height: parent.height; text: studyRow.isPresentation ? "" : (model.StudyDate !== undefined ? model.StudyDate : ""); textFormat: Text.PlainText; color: "white"; verticalAlignment: Text.AlignVCenter }
                    Text {
                        width: browser.expanded ? browser.descriptionWidth : browser.width - browser.downloadStatusWidth
                        height: parent.height
                        text: studyRow.isPresentation ? qsTr("Presentation states") : (model.StudyDescription !== undefined ? model.StudyDescription : "")
                        textFormat: Text.PlainText
                        color: "white"
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                    }
                    Text { width: browser.expanded ? browser.modalitiesWidth : 0; visible: browser.expanded; height: parent.height; text: model.Modalities !== undefined ? model.Modalities : ""; textFormat: Text.PlainText; color: "white"; verticalAlignment: Text.AlignVCenter }
                    Item { width: browser.expanded ? browser.favouritesWidth : 0; height: parent.height }
                    Item { width: browser.expanded ? browser.tagsWidth : 0; height: parent.height }
                    Text { width: browser.expanded ? browser.seriesCountWidth : 0; visible: browser.expanded; height: parent.height; text: model.SeriesCount !== undefined ? model.SeriesCount : ""; color: "white"; verticalAlignment: Text.AlignVCenter }
                    DownloadStatusItem {
                        institutionUid: model.InstitutionUid !== undefined ? model.InstitutionUid : ""
                        uid: model.StudyInstanceUID !== undefined ? model.StudyInstanceUID : ""
                        downloadProgress: model.DownloadProgress !== undefined ? model.DownloadProgress : 0
                        isOnPacs: model.IsOnPacs === true
                        isOnCloud: model.IsOnCloud === true
                        isPresentation: studyRow.isPresentation
                        loggedInToCloud: browser.isUserLoggedInToCloud
                        animationFrame: browser.downloadAnimationFrame
                        onShareCloud: browser.shareCloud(institutionUid, uid)
                        onPrefetchStudy: browser.prefetchStudy(institutionUid, uid)
                        onUploadStudyToCloud: browser.uploadStudyToCloud(institutionUid, uid)
                    }
                }
                MouseArea {
                    anchors { fill: parent; rightMargin: browser.downloadStatusWidth }
                    onClicked: {
                        if (mouse.modifiers & Qt.ControlModifier)
                            browser.studyCtrlClicked(model.InstitutionUid, model.StudyInstanceUID);
                        else
                            browser.studyClicked(model.InstitutionUid, model.StudyInstanceUID);
                    }
                }
            }
            SeriesListItem {
                width: parent.width
                visible: studyRow.open
                studyInstanceUID: model.StudyInstanceUID !== undefined ? model.StudyInstanceUID : ""
                onSeriesClicked: browser.seriesClicked(institutionUid, studyUid, seriesUid, -1, true)
            }
        }
    }

    states: [
        State { name: "EXPORT_MENU_HIDDEN" },
        State { name: "EXPORT_MENU_SHOWN"; PropertyChanges { target: exportMenu; visible: true } }
    ]
}
