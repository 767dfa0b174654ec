import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// The swipe menu: button height, how the active button swells with the
// cursor's distance from its centre, what clicks choose, what each level
// shows, scrolling a level and the cursor.
Item {
    id: root
    width: 1920
    height: 1080

    ListModel {
        id: orientations
        ListElement { name: "axial" }
        ListElement { name: "sagittal"; forbidden: true }
        ListElement { name: "coronal" }
    }
    ListModel {
        id: studies
        ListElement { StudyDescription: "CT chest"; StudyInstanceUID: "1.1"; InstitutionUid: "I1" }
    }
    ListModel {
        id: series
        ListElement { SeriesDescription: "axial 1 mm"; SeriesInstanceUID: "1.1.7" }
    }
    ListModel { id: manyStudies }
    // models of the host's kind: rows only through their roles
    HostRowsModel {
        id: hostStudies
        rows: [ { StudyDescription: "CT chest", StudyInstanceUID: "9.1", InstitutionUid: "H1" },
                { StudyDescription: "MR knee", StudyInstanceUID: "9.2", InstitutionUid: "H2" } ]
    }
    HostRowsModel {
        id: hostSeries
        rows: [ { SeriesDescription: "axial 1 mm", SeriesInstanceUID: "9.2.1" } ]
    }
    HostRowsModel {
        id: hostPresets
        rows: [ { name: "Lung", window: 1500, level: -600, forbidden: false },
                { name: "Bone", window: 2000, level: 300, forbidden: true },
                { name: "Brain", window: 80, level: 40, forbidden: false } ]
    }
    SignalSpy { id: exitSpy; signalName: "exitClicked" }
    SignalSpy { id: studySpy; signalName: "studySelected" }
    SignalSpy { id: reformatSpy; signalName: "reformatClicked" }
    SignalSpy { id: seriesSpy; signalName: "seriesSelected" }

    TestCase {
        id: testCase
        name: "TouchlessMenuWithSwipeInteraction"
        when: windowShown

        function createMenu() {
            var menu = Documents.create(testCase, root, "touchless/menus/TouchlessMenuWithSwipeInteraction.qml",
                                        { reformatListModel: orientations, studiesListModel: studies,
                                          seriesListModel: series, presetsListModel: orientations });
            exitSpy.clear(); exitSpy.target = menu;
            reformatSpy.clear(); reformatSpy.target = menu;
            seriesSpy.clear(); seriesSpy.target = menu;
            studySpy.clear(); studySpy.target = menu;
            return menu;
        }

        function buttonOf(menu, row) {
            var found = null;
            var visit = function(item) {
                if (item.row === row && item.active !== undefined && item.active)
                    found = item;
                for (var i = 0; i < item.children.length; ++i)
                    visit(item.children[i]);
            };
            visit(menu);
            return found;
        }

        // the cursor on button row, offset times c from its centre
        function pointAt(menu, row, offset) {
            var h = menu.buttonHeight;
            var c = h / 2 - 0.05 * h;
            menu.placeBlueLight(0.1, ((row + 0.5) * h + offset * c) / menu.height);
        }

        function test_buttonHeight() {
            var menu = createMenu();
            fuzzyCompare(menu.buttonHeight, 1080 / 3.3, 1e-9);
            // two buttons at rest and one magnified fill the screen
            fuzzyCompare(2 * menu.buttonHeight + 1.3 * menu.buttonHeight, 1080, 1e-9);
            menu.destroy();
        }

        function test_remap_data() {
            return [
                { tag: "centre", offset: 0, scale: 1.3 },
                { tag: "0.1 c", offset: 0.1, scale: 1.3 },
                { tag: "0.2 c", offset: 0.2, scale: 1.3 },
                { tag: "0.4 c", offset: 0.4, scale: 1 + 0.85 * 0.3 },
                { tag: "0.6 c", offset: 0.6, scale: 1 + 0.7 * 0.3 },
                { tag: "0.8 c", offset: 0.8, scale: 1 + 0.35 * 0.3 },
                { tag: "0.8 c above", offset: -0.8, scale: 1 + 0.35 * 0.3 },
                { tag: "c", offset: 1.0, scale: 1 },
                { tag: "in the hysteresis", offset: 1.05, scale: 1 }
            ];
        }

        function test_remap(data) {
            var menu = createMenu();
            pointAt(menu, 1, data.offset);
            compare(menu.activeButton, 1);
            var button = buttonOf(menu, 1);
            verify(button !== null);
            fuzzyCompare(button.targetScale, data.scale, 1e-9);
            menu.destroy();
        }

        function test_hysteresis() {
            var menu = createMenu();
            pointAt(menu, 1, 0);
            var h = menu.buttonHeight;
            // 4% of a height into the next button keeps the active one, 6% moves on
            menu.placeBlueLight(0.1, (2 * h + 0.04 * h) / menu.height);
            compare(menu.activeButton, 1);
            menu.placeBlueLight(0.1, (2 * h + 0.06 * h) / menu.height);
            compare(menu.activeButton, 2);
            menu.destroy();
        }

        function test_clicks() {
            var menu = createMenu();
            pointAt(menu, 1, 0);
            mouseClick(menu, 10, 10, Qt.LeftButton);
            compare(menu.currentLevelIndex, 1);
            compare(menu.levelKind, "reformat");
            pointAt(menu, 1, 0);
            compare(menu.activeButton, -1, "a forbidden button never activates");
            pointAt(menu, 2, 0);
            mouseClick(menu, 10, 10, Qt.LeftButton);
            compare(reformatSpy.count, 1);
            compare(menu.currentReformatIndex, 2);
            mouseClick(menu, 10, 10, Qt.RightButton);
            compare(menu.currentLevelIndex, 0);
            compare(exitSpy.count, 0);
            mouseClick(menu, 10, 10, Qt.RightButton);
            compare(exitSpy.count, 1, "back from the main level exits");
            menu.destroy();
        }

        function test_seriesChoiceExits() {
            var menu = createMenu();
            pointAt(menu, 0, 0);
            menu.swipe("left");
            pointAt(menu, 0, 0);
            menu.swipe("left");
            compare(menu.currentLevelIndex, 2);
            pointAt(menu, 0, 0);
            menu.swipe("left");
            compare(seriesSpy.count, 1);
            compare(Array.prototype.slice.call(seriesSpy.signalArguments[0]), ["I1", "1.1", "1.1.7"]);
            compare(exitSpy.count, 1);
            menu.destroy();
        }

        function test_levelTexts_data() {
            return [
                { tag: "main", choice: -1, level: "mainLevel", texts: ["Browse studies \n & series", "Reformat", "Presets"] },
                { tag: "studies", choice: 0, level: "secondLevel", texts: ["CT chest"] },
                { tag: "orientations", choice: 1, level: "secondLevel", texts: ["axial", "sagittal", "coronal"] },
                { tag: "presets", choice: 2, level: "secondLevel", texts: ["axial", "sagittal", "coronal"] },
                { tag: "series", choice: 0, level: "thirdLevel", texts: ["axial 1 mm"] }
            ];
        }

        function test_levelTexts(data) {
            var menu = createMenu();
            if (data.choice >= 0) {
                pointAt(menu, data.choice, 0);
                menu.swipe("left");
            }
            compare(Documents.visibleTexts(Documents.find(menu, data.level)), data.texts);
            menu.destroy();
        }

        // five studies: the level scrolls 5 h - 1080 px
        function openManyStudies() {
            manyStudies.clear();
            for (var i = 0; i < 5; ++i)
                manyStudies.append({ StudyDescription: "study " + i, StudyInstanceUID: "3." + i, InstitutionUid: "I" });
            var menu = createMenu();
            menu.studiesListModel = manyStudies;
            pointAt(menu, 0, 0);
            menu.swipe("left");
            compare(menu.currentLevelIndex, 1);
            return menu;
        }

        function test_clicksIgnoredWhileALevelScrolls() {
            var menu = openManyStudies();
            var level = Documents.find(menu, "secondLevel");
            menu.placeBlueLight(0.1, 0.95);
            verify(menu.scrolling, "the bottom tenth scrolls");
            menu.swipe("left");
            mouseClick(menu, 10, 10, Qt.LeftButton);
            compare(studySpy.count, 0);
            menu.swipe("right");
            mouseClick(menu, 10, 10, Qt.RightButton);
            compare(menu.currentLevelIndex, 1, "no way back while scrolling");
            tryCompare(menu, "scrolling", false, 5000);
            // the list's estimate of its height may differ by a pixel before every row was made
            fuzzyCompare(level.contentY, level.contentHeight - level.height, 1);
            // the cursor in the middle of the screen is over the fourth study now
            menu.placeBlueLight(0.1, 0.5);
            compare(menu.activeButton, 3);
            menu.swipe("left");
            compare(studySpy.count, 1);
            compare(Array.prototype.slice.call(studySpy.signalArguments[0]), ["I", "3.3"]);
            menu.destroy();
        }

        function test_leavingTheBandStopsTheLevel() {
            var menu = openManyStudies();
            var level = Documents.find(menu, "secondLevel");
            menu.placeBlueLight(0.1, 0.95);
            tryVerify(function() { return level.contentY > 0; }, 5000);
            menu.placeBlueLight(0.1, 0.5);
            verify(!menu.scrolling);
            verify(level.contentY > 0 && level.contentY < 5 * menu.buttonHeight - 1080);
            menu.placeBlueLight(0.1, 0.05);
            verify(menu.scrolling, "the top tenth scrolls back");
            tryCompare(level, "contentY", 0, 5000);
            menu.destroy();
        }

        function test_backToAFormerLevelStartsAtItsTop() {
            var menu = openManyStudies();
            var level = Documents.find(menu, "secondLevel");
            menu.placeBlueLight(0.1, 0.95);
            tryCompare(menu, "scrolling", false, 5000);
            menu.placeBlueLight(0.1, 0.5);
            menu.swipe("left");
            compare(menu.currentLevelIndex, 2);
            menu.swipe("right");
            compare(menu.currentLevelIndex, 1);
            compare(level.contentY, 0);
            compare(menu.activeButton, -1);
            menu.destroy();
        }

        function test_blueLight() {
            var menu = createMenu();
            var light = Documents.find(menu, "blueLight");
            verify(!light.visible);
            menu.placeBlueLight(0.25, 0.4);
            verify(light.visible);
            compare(menu.horizontalCursorPos, 480);
            compare(light.x + light.width / 2, 480);
            compare(light.y + light.height / 2, 432);
            menu.destroy();
        }

        function test_hostModels() {
            var menu = createMenu();
            menu.studiesListModel = hostStudies;
            menu.seriesListModel = hostSeries;
            menu.presetsListModel = hostPresets;
            var presetSpy = [];
            menu.presetsClicked.connect(function() { presetSpy.push([menu.currentWindow, menu.currentLevel]); });
            pointAt(menu, 2, 0);
            menu.swipe("left");
            pointAt(menu, 1, 0);
            compare(menu.activeButton, -1, "a forbidden row of the host's model never activates");
            pointAt(menu, 2, 0);
            // the presets' "level" role must not hide anything the buttons use
            var button = buttonOf(menu, 2);
            verify(button !== null, "the active preset button is drawn active");
            fuzzyCompare(button.targetScale, 1.3, 1e-9);
            menu.swipe("left");
            compare(presetSpy, [[80, 40]]);
            menu.swipe("right");
            pointAt(menu, 0, 0);
            menu.swipe("left");
            pointAt(menu, 1, 0);
            menu.swipe("left");
            compare(Array.prototype.slice.call(studySpy.signalArguments[0]), ["H2", "9.2"]);
            pointAt(menu, 0, 0);
            menu.swipe("left");
            compare(Array.prototype.slice.call(seriesSpy.signalArguments[0]), ["H2", "9.2", "9.2.1"]);
            menu.destroy();
        }
    }
}
