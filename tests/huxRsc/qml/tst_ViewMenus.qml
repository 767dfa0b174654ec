import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import PresetItem 1.0
import ReformatItem 1.0
import CustomLeftMenuItem 1.0
import CustomRightMenuItem 1.0
import "documents.js" as Documents

// The finger-hover view menus over models of the host's kind: what sliding
// each kind of button out tells the host, and which way the buttons slide.
Item {
    id: root
    width: 800
    height: 900

    HostRowsModel {
        id: leftRows
        rows: [ { name: "Lung", icon: "", active: false, type: PresetItem.Lung, other_type: 0 },
                { name: "Windowing", icon: "", active: false, type: PresetItem.Other, other_type: CustomLeftMenuItem.ManualWindowing },
                { name: "Measure", icon: "", active: false, type: PresetItem.Other, other_type: CustomLeftMenuItem.Measure },
                { name: "Bone", icon: "", active: true, type: PresetItem.Bone, other_type: 0 } ]
    }
    HostRowsModel {
        id: rightRows
        rows: [ { name: "Axial", icon: "", icon2: "", description: "Axial", description_highlight: "", active: true, visibility: true, displayed: true, type: ReformatItem.Axial },
                { name: "Sagittal", icon: "", icon2: "", description: "Sagittal", description_highlight: "", active: false, visibility: true, displayed: true, type: ReformatItem.Sagittal },
                { name: "Bookmark", icon: "", icon2: "", description: "Bookmark", description_highlight: "", active: false, visibility: true, displayed: true, type: CustomRightMenuItem.Bookmark },
                { name: "Bookmarked", icon: "", icon2: "", description: "Bookmark", description_highlight: "", active: true, visibility: true, displayed: true, type: CustomRightMenuItem.Bookmark },
                { name: "Back", icon: "", icon2: "", description: "Back", description_highlight: "", active: false, visibility: true, displayed: true, type: CustomRightMenuItem.Back } ]
    }
    SignalSpy { id: presetsSpy; signalName: "presets" }
    SignalSpy { id: windowingSpy; signalName: "windowing" }
    SignalSpy { id: measureSpy; signalName: "measure" }
    SignalSpy { id: reformatSpy; signalName: "reformat" }
    SignalSpy { id: bookmarkSpy; signalName: "bookmark" }
    SignalSpy { id: backSpy; signalName: "back" }
    SignalSpy { id: startedSpy; signalName: "selectionStarted" }
    SignalSpy { id: finishedSpy; signalName: "selectionFinished" }

    TestCase {
        id: testCase
        name: "ViewMenus"
        when: windowShown

        function createMenu(path, rows, spies) {
            var menu = Documents.create(testCase, root, "veltaptouch/widgets/" + path, { model: rows });
            for (var i = 0; i < spies.length; ++i) {
                spies[i].target = menu;
                spies[i].clear();
            }
            tryVerify(function() { return menu.toolbox.buttonAt(rows.count - 1) !== null; });
            return menu;
        }

        // points at a row's button, then moves the finger sideways by travel
        // (in drag widths; negative to the left)
        function slide(toolbox, row, travel) {
            var y = toolbox.itemHeight * (row + 0.5);
            var x = toolbox.width / 2;
            toolbox.updateInteraction(x, y, 1.0, false);
            compare(toolbox.currentItemIndex, row);
            var dragWidth = toolbox.buttonAt(row).dragWidth;
            toolbox.updateInteraction(x, y, 1.0, true);
            toolbox.updateInteraction(x + travel * dragWidth / 2, y, 1.0, true);
            toolbox.updateInteraction(x + travel * dragWidth, y, 1.0, true);
            toolbox.updateInteraction(x + travel * (dragWidth + 5), y, 1.0, true);
        }

        function test_leftMenu_data() {
            return [
                { tag: "preset", row: 0, presets: ["Lung"], windowing: 0, measure: 0 },
                { tag: "manual windowing", row: 1, presets: [], windowing: 1, measure: 0 },
                { tag: "measure", row: 2, presets: [], windowing: 0, measure: 1 },
                { tag: "active preset", row: 3, presets: ["Bone"], windowing: 0, measure: 0 }
            ];
        }

        function test_leftMenu(data) {
            var menu = createMenu("LeftViewMenu.qml", leftRows, [presetsSpy, windowingSpy, measureSpy]);
            slide(menu.toolbox, data.row, 1);
            compare(presetsSpy.count, data.presets.length);
            if (data.presets.length)
                compare(presetsSpy.signalArguments[0][0], data.presets[0]);
            compare(windowingSpy.count, data.windowing);
            compare(measureSpy.count, data.measure);
            menu.destroy();
        }

        function test_rightMenu_data() {
            return [
                { tag: "axial", row: 0, signal: "reformat", args: [ReformatItem.Axial] },
                { tag: "sagittal", row: 1, signal: "reformat", args: [ReformatItem.Sagittal] },
                { tag: "bookmark", row: 2, signal: "bookmark", args: [true] },
                { tag: "remove the bookmark", row: 3, signal: "bookmark", args: [false] },
                { tag: "back", row: 4, signal: "back", args: [] }
            ];
        }

        // the buttons slide from right to left; each choice is framed by
        // selectionStarted and selectionFinished with its row
        function test_rightMenu(data) {
            var spies = { reformat: reformatSpy, bookmark: bookmarkSpy, back: backSpy };
            var menu = createMenu("RightViewMenu.qml", rightRows,
                                  [reformatSpy, bookmarkSpy, backSpy, startedSpy, finishedSpy]);
            slide(menu.toolbox, data.row, -1);
            for (var name in spies)
                compare(spies[name].count, name === data.signal ? 1 : 0, name);
            compare(Array.prototype.slice.call(spies[data.signal].signalArguments[0]), data.args);
            compare(startedSpy.count, 1);
            compare(startedSpy.signalArguments[0][0], data.row);
            compare(finishedSpy.count, 1);
            compare(finishedSpy.signalArguments[0][0], data.row);
            menu.destroy();
        }

        function test_wrongWayChoosesNothing_data() {
            return [
                { tag: "left menu to the left", path: "LeftViewMenu.qml", rows: leftRows, travel: -1 },
                { tag: "right menu to the right", path: "RightViewMenu.qml", rows: rightRows, travel: 1 }
            ];
        }

        function test_wrongWayChoosesNothing(data) {
            var menu = createMenu(data.path, data.rows, []);
            var signals = 0;
            var count = function() { ++signals; };
            ["presets", "windowing", "measure", "reformat", "bookmark", "back", "selectionStarted"].forEach(function(name) {
                if (menu[name] !== undefined)
                    menu[name].connect(count);
            });
            slide(menu.toolbox, 0, data.travel);
            compare(signals, 0);
            menu.destroy();
        }
    }
}
