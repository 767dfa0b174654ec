import QtQuick 1.1
import "../../scripts/constants.js" as Constants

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
    property int activeButton: -1
    property bool scrolling: levelScroll.running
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

    // d, the cursor's distance from the active button's centre, is remapped:
    // 0 below 0.2 c, 0 to 0.3 c from 0.2 c to 0.6 c, 0.3 c to c from 0.6 c to c
    function enhancedScale(d, c) {
        var remapped;
        if (d > 0.6 * c)
            remapped = 0.3 * c + (d - 0.6 * c) * (0.7 / 0.4);
        else if (d >= 0.2 * c)
            remapped = (d - 0.2 * c) * (0.3 / 0.4);
        else
            remapped = 0;
        return Math.max(1, 1 + (1 - remapped / c) * (enhancementScaleFactor - 1));
    }

    function levelList(level) {
        return level === 0 ? mainLevel : level === 1 ? secondLevel : thirdLevel;
    }

    function rowOf(model, row) {
        return model.get ? model.get(row) : model[row];
    }

    function isForbidden(list, row) {
        var entry = rowOf(list.model, row);
        return entry !== undefined && entry.forbidden === true;
    }

    function placeBlueLight(normX, normY) {
        horizontalCursorPos = normX * width;
        cursorY = normY * height;
        var list = levelList(currentLevelIndex);
        edgeScroll(list);
        var y = cursorY + list.contentY;
        var h = buttonHeight;
        if (activeButton >= 0) {
            var top = activeButton * h;
            if (y < top - hysteresis * h || y > top + h + hysteresis * h)
                activeButton = -1;
        }
        if (activeButton < 0) {
            var row = Math.floor(y / h);
            if (row >= 0 && row < list.count && !isForbidden(list, row))
                activeButton = row;
        }
        updateScales(list, y);
    }

    function updateScales(list, y) {
        var c = buttonHeight / 2 - hysteresis * buttonHeight;
        for (var i = 0; i < list.contentItem.children.length; ++i) {
            var button = list.contentItem.children[i];
            if (button.row === undefined)
                continue;
            button.targetScale = button.row === activeButton
                    ? enhancedScale(Math.abs(y - (button.row + 0.5) * buttonHeight), c) : 1;
        }
    }

    function edgeScroll(list) {
        var target = -1;
        if (list.contentHeight > list.height) {
            if (cursorY < screenHeight / 10)
                target = 0;
            else if (cursorY > screenHeight * 9 / 10)
                target = list.contentHeight - list.height;
        }
        if (target < 0 || target === list.contentY) {
            levelScroll.stop();
        } else if (!levelScroll.running || levelScroll.to !== target) {
            levelScroll.target = list;
            levelScroll.to = target;
            levelScroll.duration = Math.abs(target - list.contentY) * 2.5;
            levelScroll.restart();
        }
    }

    function openLevel(level) {
        currentLevelIndex = level;
        activeButton = -1;
        levelList(level).contentY = 0;
    }

    function leftClick() {
        if (scrolling || activeButton < 0)
            return;
        var row = activeButton;
        if (currentLevelIndex === 0) {
            levelKind = rowOf(mainLevel.model, row).identifier;
            openLevel(1);
        } else if (currentLevelIndex === 1 && levelKind === "studies") {
            var study = rowOf(studiesListModel, row);
            currentStudyIndex = row;
            currentInstitutionUID = study.InstitutionUid;
            currentStudyUID = study.StudyInstanceUID;
            studySelected(currentInstitutionUID, currentStudyUID);
            openLevel(2);
        } else if (currentLevelIndex === 1 && levelKind === "reformat") {
            currentReformatIndex = row;
            reformatClicked();
        } else if (currentLevelIndex === 1) {
            var preset = rowOf(presetsListModel, row);
            currentPresetsIndex = row;
            currentWindow = preset.window;
            currentLevel = preset.level;
            presetsClicked();
        } else {
            currentSeriesIndex = row;
            currentSeriesUID = rowOf(seriesListModel, row).SeriesInstanceUID;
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

    ListModel {
        id: mainChoices
        ListElement { identifier: "studies"; text: "Browse studies \n & series" }
        ListElement { identifier: "reformat"; text: "Reformat" }
        ListElement { identifier: "presets"; text: "Presets" }
    }

    Component {
        id: buttonDelegate
        Item {
            id: button
            property int row: index
            property real targetScale: 1
            property bool active: ListView.view.levelIndex === menu.currentLevelIndex && row === menu.activeButton
            width: ListView.view.width
            height: menu.buttonHeight
            z: active ? 1 : 0
            scale: targetScale
            Behavior on scale { NumberAnimation { duration: 250 } }
            Rectangle {
                anchors { fill: parent; margins: 4 }
                radius: 8
                color: button.active ? Constants.wbqBlue4 : Constants.wbqGrey2
                opacity: model.forbidden === true ? 0.4 : 1
            }
            Text {
                anchors { fill: parent; margins: 12 }
                text: model.text !== undefined ? model.text
                                               : model.StudyDescription !== undefined ? model.StudyDescription
                                               : model.SeriesDescription !== undefined ? model.SeriesDescription
                                               : model.name !== undefined ? model.name : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 28
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
            }
        }
    }

    Row {
        ListView {
            id: mainLevel
            property int levelIndex: 0
            width: menu.width / menu.menuLevelNb; height: menu.height
            interactive: false
            model: mainChoices
            delegate: buttonDelegate
        }
        ListView {
            id: secondLevel
            property int levelIndex: 1
            width: menu.width / menu.menuLevelNb; height: menu.height
            interactive: false
            model: menu.levelKind === "studies" ? menu.studiesListModel
                 : menu.levelKind === "reformat" ? menu.reformatListModel : menu.presetsListModel
            delegate: buttonDelegate
        }
        ListView {
            id: thirdLevel
            property int levelIndex: 2
            width: menu.width / menu.menuLevelNb; height: menu.height
            interactive: false
            model: menu.seriesListModel
            delegate: buttonDelegate
        }
    }
    NumberAnimation { id: levelScroll; property: "contentY" }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onClicked: mouse.button === Qt.RightButton ? menu.rightClick() : menu.leftClick()
    }
}
