import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The touchless menu driven by the hand cursor: the bands of the left column,
// choosing in the lists and confirming past their right edge.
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
    SignalSpy { id: reformatSpy; signalName: "reformatClicked" }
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
    }
}
