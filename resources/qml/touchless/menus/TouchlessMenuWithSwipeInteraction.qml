import QtQuick 1.1
import "../components"

// The touchless menu with swipe interaction: levels side by side (the main
// choices, then studies, orientations or presets, then series). The cursor's
// height activates the button under it, which swells; a left click chooses
// it, a right click goes back one level.
Item {
    id: menu
    property int menuLevelNb: 3
    property real enhancementScaleFactor: 1.3
    property string currentReformatOrientation: "axial"
    property real horizontalCursorPos: width / 2
    property real cursorY: -1
    property int buttonsPerColumn: 3
    property real hysteresis: 0.05
    property real screenHeight: height
    // n buttons fill the column with the active one magnified by f:
    // (n - 1) x h + f x h = screen height
    property real buttonHeight: screenHeight / (buttonsPerColumn + enhancementScaleFactor - 1)
    property int currentLevelIndex: 0
    property string levelKind: "studies"
    property int activeButton: currentLevelIndex === 0 ? mainLevel.activeButton
                             : currentLevelIndex === 1 ? secondLevel.activeButton : thirdLevel.activeButton
    property bool scrolling: mainLevel.scrolling || secondLevel.scrolling || thirdLevel.scrolling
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

    signal exitClicked()
    signal reformatClicked()
    signal presetsClicked()
    signal studySelected(string institutionUid, string studyUid)
    signal seriesSelected(string institutionUid, string studyUid, string seriesUid)

    function levelList(level) {
        return level === 0 ? mainLevel : level === 1 ? secondLevel : thirdLevel;
    }

    function placeBlueLight(normX, normY) {
        horizontalCursorPos = normX * width;
        cursorY = normY * height;
        blueLight.placeAt(horizontalCursorPos, cursorY);
        levelList(currentLevelIndex).pointAt(cursorY);
    }

    function openLevel(level) {
        currentLevelIndex = level;
        levelList(level).reset();
    }

    function leftClick() {
        if (scrolling || activeButton < 0)
            return;
        var row = activeButton;
        if (currentLevelIndex === 0) {
            levelKind = mainLevel.entryAt(row).identifier;
            openLevel(1);
        } else if (currentLevelIndex === 1 && levelKind === "studies") {
            var study = secondLevel.entryAt(row);
            currentStudyIndex = row;
            currentInstitutionUID = study.InstitutionUid;
            currentStudyUID = study.StudyInstanceUID;
            studySelected(currentInstitutionUID, currentStudyUID);
            openLevel(2);
        } else if (currentLevelIndex === 1 && levelKind === "reformat") {
            currentReformatIndex = row;
            reformatClicked();
        } else if (currentLevelIndex === 1) {
            var preset = secondLevel.entryAt(row);
            currentPresetsIndex = row;
            currentWindow = preset.window;
            currentLevel = preset.level;
            presetsClicked();
        } else {
            currentSeriesIndex = row;
            currentSeriesUID = thirdLevel.entryAt(row).SeriesInstanceUID;
            seriesSelected(currentInstitutionUID, currentStudyUID, currentSeriesUID);
            exitClicked();
        }
    }

    function rightClick() {
        if (scrolling)
            return;
        if (currentLevelIndex === 0)
            exitClicked();
        else
            openLevel(currentLevelIndex - 1);
    }

    // a swipe to the left chooses the active button, one to the right goes back
    function swipe(direction) {
        if (direction === "left")
            leftClick();
        else if (direction === "right")
            rightClick();
    }

    // asks the model of a level for more rows, when it can give them
    function fetchMore(index) {
        var model = levelList(index).model;
        if (model && model.canFetchMore && model.canFetchMore())
            model.fetchMore();
    }

    width: 1920
    height: 1080

    Row {
        SwipeMenuLevel {
            id: mainLevel
            objectName: "mainLevel"
            levelIndex: 0
            current: menu.currentLevelIndex === 0
            width: menu.width / menu.menuLevelNb; height: menu.height
            buttonHeight: menu.buttonHeight; hysteresis: menu.hysteresis
            enhancementScaleFactor: menu.enhancementScaleFactor; screenHeight: menu.screenHeight
            model: MainMenuChoices { }
            textRole: "text"
            textContext: "MainMenuChoices"
        }
        SwipeMenuLevel {
            id: secondLevel
            objectName: "secondLevel"
            levelIndex: 1
            current: menu.currentLevelIndex === 1
            width: menu.width / menu.menuLevelNb; height: menu.height
            buttonHeight: menu.buttonHeight; hysteresis: menu.hysteresis
            enhancementScaleFactor: menu.enhancementScaleFactor; screenHeight: menu.screenHeight
            model: menu.levelKind === "studies" ? menu.studiesListModel
                 : menu.levelKind === "reformat" ? menu.reformatListModel : menu.presetsListModel
            textRole: menu.levelKind === "studies" ? "StudyDescription" : "name"
        }
        SwipeMenuLevel {
            id: thirdLevel
            objectName: "thirdLevel"
            levelIndex: 2
            current: menu.currentLevelIndex === 2
            width: menu.width / menu.menuLevelNb; height: menu.height
            buttonHeight: menu.buttonHeight; hysteresis: menu.hysteresis
            enhancementScaleFactor: menu.enhancementScaleFactor; screenHeight: menu.screenHeight
            model: menu.seriesListModel
            textRole: "SeriesDescription"
        }
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse.button === Qt.RightButton ? menu.rightClick() : menu.leftClick()
    }
    BlueLight {
        id: blueLight
        objectName: "blueLight"
        visible: menu.cursorY >= 0
    }
}
