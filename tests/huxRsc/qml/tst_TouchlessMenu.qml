import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// The touchless menu driven by the hand cursor: the bands of the left column,
// choosing in the lists and confirming past their right edge, the cursor, the
// reformat icon, scrolling the studies and the menu's mouse use.
Item {
    id: root
    width: 900
    height: 800

    ListModel {
        id: orientations
        ListElement { name: "axial" }
        ListElement { name: "sagittal" }
        ListElement { name: "coronal" }
    }
    ListModel {
        id: presets
        ListElement { name: "Lung"; window: 1500; level: -600 }
        ListElement { name: "Bone"; window: 2000; level: 300 }
    }
    ListModel {
        id: studies
        ListElement { StudyDescription: "CT chest"; StudyInstanceUID: "1.1"; InstitutionUid: "I1" }
        ListElement { StudyDescription: "MR knee"; StudyInstanceUID: "1.2"; InstitutionUid: "I2" }
    }
    ListModel {
        id: series
        ListElement { SeriesDescription: "axial 1 mm"; SeriesInstanceUID: "1.2.1" }
        ListElement { SeriesDescription: "sagittal"; SeriesInstanceUID: "1.2.2" }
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
    SignalSpy { id: reformatSpy; signalName: "reformatClicked" }
    SignalSpy { id: presetsSpy; signalName: "presetsClicked" }
    SignalSpy { id: exitSpy; signalName: "exitClicked" }
    SignalSpy { id: studySpy; signalName: "studySelected" }
    SignalSpy { id: seriesSpy; signalName: "seriesSelected" }

    TestCase {
        id: testCase
        name: "TouchlessMenu"
        when: windowShown

        function createMenu() {
            var menu = Documents.create(testCase, root, "touchless/menus/TouchlessMenu.qml",
                                        { width: 900, height: 800, reformatListModel: orientations,
                                          presetsListModel: presets, studiesListModel: studies,
                                          seriesListModel: series });
            reformatSpy.clear(); reformatSpy.target = menu;
            presetsSpy.clear(); presetsSpy.target = menu;
            exitSpy.clear(); exitSpy.target = menu;
            studySpy.clear(); studySpy.target = menu;
            seriesSpy.clear(); seriesSpy.target = menu;
            return menu;
        }

        // a normalized x over the middle of a list column (0 the first after the left column)
        function overList(menu, column, fraction) {
            return (menu.columnWidth + (column + (fraction === undefined ? 0.5 : fraction)) * menu.listWidth) / menu.width;
        }

        function test_bands_data() {
            return [
                { tag: "top", y: 0.0, state: "STUDIES" },
                { tag: "just above a quarter", y: 0.2499, state: "STUDIES" },
                { tag: "a quarter", y: 0.25, state: "REFORMAT" },
                { tag: "just above half", y: 0.4999, state: "REFORMAT" },
                { tag: "half", y: 0.5, state: "PRESETS" },
                { tag: "three quarters", y: 0.75, state: "EXIT" },
                { tag: "bottom", y: 0.999, state: "EXIT" }
            ];
        }

        function test_bands(data) {
            var menu = createMenu();
            menu.placeBlueLight(0.05, data.y);
            compare(menu.state, data.state);
            verify(menu.touchlessInteraction);
            menu.destroy();
        }

        function test_initialStateIgnoresTheLists() {
            var menu = createMenu();
            for (var column = 0; column < 3; ++column)
                menu.placeBlueLight(overList(menu, column), 0.6);
            compare(menu.state, "INITIAL");
            verify(!menu.selectionActive);
            compare(reformatSpy.count + studySpy.count + seriesSpy.count, 0);
            menu.destroy();
        }

        function test_reformatConfirmedPastTheEdge() {
            var menu = createMenu();
            menu.placeBlueLight(0.05, 0.3);
            var rowY = (800 / 4 + 1.5 * 60) / 800;
            menu.placeBlueLight(overList(menu, 0), rowY);
            compare(menu.currentReformatIndex, 1);
            menu.placeBlueLight(overList(menu, 0, 1.05), rowY);
            verify(menu.selectionActive);
            compare(reformatSpy.count, 0);
            menu.placeBlueLight(overList(menu, 0, 1.15), rowY);
            compare(reformatSpy.count, 1);
            compare(menu.state, "INITIAL");
            menu.destroy();
        }

        function test_studyThenSeries() {
            var menu = createMenu();
            menu.placeBlueLight(0.05, 0.1);
            menu.placeBlueLight(overList(menu, 0), 90 / 800);
            compare(studySpy.count, 1);
            compare(Array.prototype.slice.call(studySpy.signalArguments[0]), ["I2", "1.2"]);
            menu.placeBlueLight(overList(menu, 0), 100 / 800);
            compare(studySpy.count, 1, "the same study again emits nothing");
            menu.placeBlueLight(overList(menu, 1), 30 / 800);
            compare(menu.currentSeriesIndex, 0);
            menu.placeBlueLight(overList(menu, 2, 0.05), 30 / 800);
            verify(menu.selectionActive);
            compare(seriesSpy.count, 0);
            menu.placeBlueLight(overList(menu, 2, 0.2), 30 / 800);
            compare(seriesSpy.count, 1);
            compare(Array.prototype.slice.call(seriesSpy.signalArguments[0]), ["I2", "1.2", "1.2.1"]);
            compare(menu.state, "INITIAL");
            menu.destroy();
        }

        function test_blueLightCentredOnThePoint_data() {
            return [
                { tag: "centre", x: 0.5, y: 0.5 },
                { tag: "over the left column", x: 0.05, y: 0.3 },
                { tag: "top left corner", x: 0, y: 0 },
                { tag: "bottom right corner", x: 1, y: 1 }
            ];
        }

        function test_blueLightCentredOnThePoint(data) {
            var menu = createMenu();
            var light = Documents.find(menu, "blueLight");
            verify(!light.visible, "no cursor before the hand moves");
            menu.placeBlueLight(data.x, data.y);
            verify(light.visible);
            compare(light.x + light.width / 2, data.x * 900);
            compare(light.y + light.height / 2, data.y * 800);
            menu.destroy();
        }

        function test_reformatIcon_data() {
            return [
                { tag: "axial", orientation: "axial", icon: 15 },
                { tag: "sagittal", orientation: "sagittal", icon: 16 },
                { tag: "coronal", orientation: "coronal", icon: 17 },
                { tag: "3d", orientation: "3d", icon: 18 },
                { tag: "other", orientation: "oblique", icon: 15 },
                { tag: "empty", orientation: "", icon: 15 },
                { tag: "letter case counts", orientation: "Sagittal", icon: 15 }
            ];
        }

        function test_reformatIcon(data) {
            var menu = createMenu();
            menu.currentReformatOrientation = data.orientation;
            var icon = Documents.find(Documents.find(menu, "reformatItem"), "icon");
            compare(icon.source.toString(), "qrc:/iconsVstl/Touchless_icons-" + data.icon + ".png");
            compare(icon.status, Image.Ready, "the icon exists");
            menu.destroy();
        }

        function test_cursorScrollsTheStudies() {
            manyStudies.clear();
            for (var i = 0; i < 30; ++i)
                manyStudies.append({ StudyDescription: "study " + i, StudyInstanceUID: "2." + i, InstitutionUid: "I" });
            var menu = createMenu();
            menu.studiesListModel = manyStudies;
            var list = Documents.find(menu, "studiesList");
            menu.placeBlueLight(0.05, 0.1);
            menu.placeBlueLight(overList(menu, 0), 0.97);
            verify(list.scrolling, "the bottom tenth scrolls");
            tryVerify(function() { return list.contentY > 0; }, 5000);
            menu.placeBlueLight(overList(menu, 0), 0.5);
            verify(!list.scrolling, "the middle stops the list");
            var stoppedAt = list.contentY;
            verify(stoppedAt > 0 && stoppedAt < 30 * 60 - 800);
            menu.placeBlueLight(0.05, 0.6);
            verify(!list.scrolling);
            menu.destroy();
        }

        function test_mouse() {
            var menu = createMenu();
            var column = Documents.find(menu, "menuColumn");
            var chosen = -1;
            menu.reformatClicked.connect(function() { chosen = menu.currentReformatIndex; });
            menu.placeBlueLight(0.05, 0.1);
            verify(menu.touchlessInteraction);
            // the reformat item, then the same item again
            mouseClick(menu, column.width / 2, 800 * 3 / 8);
            compare(menu.state, "REFORMAT");
            mouseClick(menu, column.width / 2, 800 * 3 / 8);
            compare(menu.state, "INITIAL");
            mouseClick(menu, column.width / 2, 800 * 3 / 8);
            // a click on the second orientation row selects it at once
            mouseClick(menu, column.width + 20, 800 / 4 + 1.5 * 60);
            verify(!menu.touchlessInteraction, "a press in a list hands the menu to the mouse");
            compare(reformatSpy.count, 1);
            compare(chosen, 1, "the host reads the chosen row while the signal runs");
            compare(menu.state, "INITIAL");
            menu.destroy();
        }

        function test_mouseChoosesStudyAndSeries() {
            var menu = createMenu();
            menu.placeBlueLight(0.05, 0.1);
            mouseClick(menu, menu.columnWidth + 20, 90);
            compare(studySpy.count, 1);
            compare(Array.prototype.slice.call(studySpy.signalArguments[0]), ["I2", "1.2"]);
            mouseClick(menu, menu.columnWidth + menu.listWidth + 20, 30);
            compare(seriesSpy.count, 1);
            compare(Array.prototype.slice.call(seriesSpy.signalArguments[0]), ["I2", "1.2", "1.2.1"]);
            compare(menu.state, "INITIAL");
            menu.destroy();
        }

        function test_newStudyShowsItsSeriesFromTheTop() {
            var menu = createMenu();
            var seriesList = Documents.find(menu, "seriesList");
            menu.placeBlueLight(0.05, 0.1);
            menu.placeBlueLight(overList(menu, 0), 30 / 800);
            seriesList.contentY = 40;
            compare(seriesList.contentY, 40);
            menu.placeBlueLight(overList(menu, 0), 90 / 800);
            compare(menu.currentStudyIndex, 1);
            compare(seriesList.contentY, 0);
            compare(menu.currentSeriesIndex, -1, "no series of the former study stays chosen");
            menu.destroy();
        }

        function test_hostModels() {
            var menu = createMenu();
            menu.studiesListModel = hostStudies;
            menu.seriesListModel = hostSeries;
            menu.presetsListModel = hostPresets;
            menu.placeBlueLight(0.05, 0.1);
            menu.placeBlueLight(overList(menu, 0), 90 / 800);
            compare(Array.prototype.slice.call(studySpy.signalArguments[0]), ["H2", "9.2"]);
            menu.placeBlueLight(overList(menu, 1), 30 / 800);
            menu.placeBlueLight(overList(menu, 2, 0.2), 30 / 800);
            compare(Array.prototype.slice.call(seriesSpy.signalArguments[0]), ["H2", "9.2", "9.2.1"]);
            menu.placeBlueLight(0.05, 0.6);
            menu.placeBlueLight(overList(menu, 0), (400 + 1.5 * 60) / 800);
            compare(menu.currentPresetsIndex, 1);
            compare(menu.currentWindow, 2000);
            compare(menu.currentLevel, 300);
            menu.destroy();
        }

        // x in column widths, y normalized; the exit item starts at three quarters
        function test_exit_data() {
            return [
                { tag: "over the item", x: 0.5, y: 0.8, active: false, exits: false, state: "EXIT" },
                { tag: "right of it", x: 1.05, y: 0.8, active: true, exits: false, state: "EXIT" },
                { tag: "right of it, above its top", x: 1.05, y: 0.7, active: false, exits: false, state: "EXIT" },
                { tag: "past 1.1 widths", x: 1.15, y: 0.8, active: false, exits: true, state: "INITIAL" },
                { tag: "past 1.1 widths, above its top", x: 1.15, y: 0.7, active: false, exits: false, state: "EXIT" }
            ];
        }

        function test_exit(data) {
            var menu = createMenu();
            menu.placeBlueLight(0.05, 0.8);
            compare(menu.state, "EXIT");
            menu.placeBlueLight(data.x * menu.columnWidth / menu.width, data.y);
            compare(menu.selectionActive, data.active);
            compare(exitSpy.count, data.exits ? 1 : 0);
            compare(menu.state, data.state);
            menu.destroy();
        }

        function test_presetConfirmedPastTheEdge() {
            var menu = createMenu();
            menu.placeBlueLight(0.05, 0.6);
            var rowY = (400 + 0.5 * 60) / 800;
            menu.placeBlueLight(overList(menu, 0), rowY);
            compare(menu.currentPresetsIndex, 0);
            compare(menu.currentWindow, 1500);
            compare(menu.currentLevel, -600);
            menu.placeBlueLight(overList(menu, 0, 1.15), rowY);
            compare(presetsSpy.count, 1);
            compare(menu.state, "INITIAL");
            menu.destroy();
        }

        function test_nothingChosenOffTheRows() {
            var menu = createMenu();
            menu.placeBlueLight(0.05, 0.3);
            // below the three orientation rows
            menu.placeBlueLight(overList(menu, 0), (200 + 4 * 60) / 800);
            compare(menu.currentReformatIndex, -1);
            menu.placeBlueLight(overList(menu, 0, 1.15), (200 + 4 * 60) / 800);
            compare(reformatSpy.count, 0, "no row, nothing to confirm");
            compare(menu.state, "REFORMAT");
            menu.destroy();
        }
    }
}
