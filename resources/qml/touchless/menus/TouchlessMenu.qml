import QtQuick 1.1
import "../components"
import "../../scripts/constants.js" as Constants

// The touchless menu: a left column (studies and series, reformat, presets,
// exit) and the list of the open part. The host moves the hand cursor with
// placeBlueLight(); holding the cursor past a list's right edge selects, moving
// it further confirms.
Rectangle {
    id: menu
    property real screenProportion: 3
    property bool interactive: true
    property bool touchlessInteraction: false
    property bool selectionActive: false
    property string currentReformatOrientation: "axial"
    property real currentWindow: 0
    property real currentLevel: 0
    property int currentPresetsIndex: -1
    property int currentReformatIndex: -1
    property int currentStudyIndex: -1
    property int currentSeriesIndex: -1
    property string currentInstitutionUID: ""
    property string currentStudyUID: ""
    property string currentSeriesUID: ""
    // the host's models; a test may give its own
    property variant studiesListModel: studiesModel
    property variant seriesListModel: seriesModel
    property variant reformatListModel: customOrientationModel
    property variant presetsListModel: customWlModel

    property real columnWidth: width / (screenProportion * screenProportion)
    property real listWidth: 2 * width / (screenProportion * screenProportion)

    signal exitClicked()
    signal reformatClicked()
    signal presetsClicked()
    signal studySelected(string institutionUid, string studyUid)
    signal seriesSelected(string institutionUid, string studyUid, string seriesUid)

    function open(part) {
        state = "INITIAL";
        currentPresetsIndex = -1;
        currentReformatIndex = -1;
        currentStudyIndex = -1;
        currentSeriesIndex = -1;
        selectionActive = false;
        studiesBrowser.stopScrolling();
        state = part;
    }

    function placeBlueLight(normX, normY) {
        touchlessInteraction = true;
        var x = normX * width;
        var y = normY * height;
        blueLight.placeAt(x, y);
        if (x < columnWidth) {
            var part = menuColumn.partAt(y);
            if (part !== state)
                open(part);
            return;
        }
        if (state === "REFORMAT" || state === "PRESETS")
            pointAtChoices(state === "REFORMAT" ? reformatList : presetsList, x, y);
        else if (state === "STUDIES")
            pointAtStudies(x, y);
        else if (state === "EXIT")
            pointAtExit(x, y);
    }

    function pointAtChoices(list, x, y) {
        var listX = x - list.x;
        if (listX > 1.1 * list.width) {
            confirmChoice(list);
        } else if (listX > list.width) {
            selectionActive = true;
        } else {
            selectionActive = false;
            var row = list.rowAt(listX, y - list.y);
            if (row >= 0)
                setChoice(list, row);
        }
    }

    function setChoice(list, row) {
        if (list === reformatList) {
            currentReformatIndex = row;
        } else {
            currentPresetsIndex = row;
            var preset = presetsList.entryAt(row);
            currentWindow = preset.window;
            currentLevel = preset.level;
        }
    }

    function confirmChoice(list) {
        if (list === reformatList && currentReformatIndex >= 0)
            reformatClicked();
        else if (list === presetsList && currentPresetsIndex >= 0)
            presetsClicked();
        else
            return;
        open("INITIAL");
    }

    function pointAtStudies(x, y) {
        var browserX = x - studiesBrowser.x;
        if (studiesBrowser.pointAt(browserX, y - studiesBrowser.y)) {
            selectionActive = false;
        } else if (currentSeriesIndex >= 0) {
            selectionActive = true;
            if (browserX > 2.1 * studiesBrowser.listWidth) {
                seriesSelected(currentInstitutionUID, currentStudyUID, currentSeriesUID);
                open("INITIAL");
            }
        }
    }

    function chooseStudy(study) {
        currentStudyIndex = study;
        currentSeriesIndex = -1;
        var row = studiesBrowser.studyEntry(study);
        currentInstitutionUID = row.InstitutionUid;
        currentStudyUID = row.StudyInstanceUID;
        studySelected(currentInstitutionUID, currentStudyUID);
        studiesBrowser.showSeriesFromStart();
    }

    function chooseSeries(series) {
        currentSeriesIndex = series;
        currentSeriesUID = studiesBrowser.seriesEntry(series).SeriesInstanceUID;
    }

    function pointAtExit(x, y) {
        if (y < menuColumn.exitTop || x <= menuColumn.width) {
            selectionActive = false;
            return;
        }
        selectionActive = true;
        if (x > 1.1 * menuColumn.width) {
            exitClicked();
            open("INITIAL");
        }
    }

    // the touchless menu does not use swipes
    function swipe(direction) {
    }

    function clickColumnItem(part) {
        open(state === part ? "INITIAL" : part);
    }

    width: 1920
    height: 1080
    color: Constants.wbqGrey4
    state: "INITIAL"

    MenuColumn {
        id: menuColumn
        objectName: "menuColumn"
        width: menu.columnWidth
        height: menu.height
        openPart: menu.state
        reformatOrientation: menu.currentReformatOrientation
        onItemClicked: menu.clickColumnItem(part)
    }

    StudiesBrowser {
        id: studiesBrowser
        x: menu.columnWidth
        width: 2 * menu.listWidth
        height: menu.height
        listWidth: menu.listWidth
        visible: menu.state === "STUDIES"
        studiesModel: menu.studiesListModel
        seriesModel: menu.seriesListModel
        currentStudyIndex: menu.currentStudyIndex
        currentSeriesIndex: menu.currentSeriesIndex
        onStudyPointed: menu.chooseStudy(row)
        onSeriesPointed: menu.chooseSeries(row)
        onSeriesClicked: {
            menu.chooseSeries(row);
            menu.seriesSelected(menu.currentInstitutionUID, menu.currentStudyUID, menu.currentSeriesUID);
            menu.open("INITIAL");
        }
    }
    MenuList {
        id: reformatList
        objectName: "reformatList"
        x: menu.columnWidth
        y: menu.height / 4
        width: menu.listWidth
        height: menu.height * 3 / 4
        visible: menu.state === "REFORMAT"
        model: menu.reformatListModel
        currentIndex: menu.currentReformatIndex
        onRowClicked: { menu.setChoice(reformatList, index); menu.confirmChoice(reformatList); }
    }
    MenuList {
        id: presetsList
        objectName: "presetsList"
        x: menu.columnWidth
        y: menu.height / 2
        width: menu.listWidth
        height: menu.height / 2
        visible: menu.state === "PRESETS"
        model: menu.presetsListModel
        currentIndex: menu.currentPresetsIndex
        onRowClicked: { menu.setChoice(presetsList, index); menu.confirmChoice(presetsList); }
    }
    MouseArea {
        // a press in a list means the mouse, not the hand, drives the menu
        x: menu.columnWidth
        width: menu.width - menu.columnWidth
        height: menu.height
        onPressed: { menu.touchlessInteraction = false; mouse.accepted = false; }
    }
    BlueLight {
        id: blueLight
        objectName: "blueLight"
        visible: menu.touchlessInteraction
    }

    states: [
        State { name: "INITIAL" },
        State { name: "STUDIES" },
        State { name: "REFORMAT" },
        State { name: "PRESETS" },
        State { name: "EXIT" }
    ]
}
