import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// The smaller lists of the workstation: PACS node tiles and the cloud log-in,
// tags with their counts, the series list of one study and the study filters.
Item {
    id: root
    width: 800
    height: 600

    HostRowsModel { id: rows }
    HostRowsModel {
        id: modalityFilters
        rows: [ { Id: "CT", Name: "CT" }, { Id: "MR", Name: "MR" } ]
    }
    HostRowsModel {
        id: statusFilters
        rows: [ { Id: 7, Name: "Reported" } ]
    }
    SignalSpy { id: spy }

    TestCase {
        id: testCase
        name: "WorkstationLists"
        when: windowShown

        function listen(target, signalName) {
            spy.target = null;
            spy.signalName = signalName;
            spy.target = target;
            spy.clear();
        }

        function findRow(item, objectName) {
            var row = null;
            tryVerify(function() { row = Documents.find(item, objectName); return row !== null; });
            return row;
        }

        function test_cloudTile_data() {
            return [
                { tag: "logged in", cloud: true, loggedIn: true, capable: true, signal: "cloudLogoutRequest" },
                { tag: "logged out", cloud: true, loggedIn: false, capable: true, signal: "cloudLoginRequest" },
                { tag: "host not cloud-capable", cloud: true, loggedIn: true, capable: false, signal: "cloudLoginRequest" },
                { tag: "a PACS node", cloud: false, loggedIn: false, capable: true, signal: "" }
            ];
        }

        function test_cloudTile(data) {
            rows.clear();
            rows.append({ Name: "Archive", Selected: true, IsCloud: data.cloud, LoggedIn: data.loggedIn });
            screenProperties.isCloudCapable = data.capable;
            var list = Documents.create(testCase, root, "workstation/widgets/PacsNodeList.qml",
                                        { width: 600, defaultCloudUser: "jane" });
            list.nodes = rows;
            var tile = findRow(list, "node0");
            compare(Documents.find(tile, "name").text, data.cloud ? "jane" : "Archive");
            var login = 0, logout = 0;
            list.cloudLoginRequest.connect(function() { ++login; });
            list.cloudLogoutRequest.connect(function() { ++logout; });
            mouseClick(tile);
            compare(login, data.signal === "cloudLoginRequest" ? 1 : 0);
            compare(logout, data.signal === "cloudLogoutRequest" ? 1 : 0);
            screenProperties.isCloudCapable = false;
            list.destroy();
        }

        function test_selectedOnly_data() {
            return [
                { tag: "selected, shown selected only", selected: true, selectedOnly: true, shown: true },
                { tag: "not selected, shown selected only", selected: false, selectedOnly: true, shown: false },
                { tag: "not selected, all shown", selected: false, selectedOnly: false, shown: true }
            ];
        }

        function test_selectedOnly(data) {
            rows.clear();
            rows.append({ Name: "Archive", Selected: data.selected, IsCloud: false });
            var list = Documents.create(testCase, root, "workstation/widgets/PacsNodeList.qml",
                                        { width: 600, showSelectedOnly: data.selectedOnly });
            list.nodes = rows;
            var tile = findRow(list, "node0");
            compare(tile.visible, data.shown);
            compare(tile.width > 0, data.shown);
            list.destroy();
        }

        function test_tags_data() {
            return [
                { tag: "with counts", countVisible: true, text: "tumour (3)" },
                { tag: "without counts", countVisible: false, text: "tumour" }
            ];
        }

        function test_tags(data) {
            rows.clear();
            rows.append({ Uid: "T-1", Name: "tumour", Count: 3 });
            var view = Documents.create(testCase, root, "workstation/widgets/TagViewWidget.qml",
                                        { width: 400, tagCountVisible: data.countVisible });
            view.tags = rows;
            var tag = findRow(view, "tag0");
            compare(Documents.find(tag, "label").text, data.text);
            verify(!Documents.find(tag, "removeButton").visible);
            listen(view, "tagClicked");
            mouseClick(tag);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], "T-1");
            view.destroy();
        }

        function test_seriesOfOneStudy() {
            rows.clear();
            rows.append({ InstitutionUid: "I1", StudyInstanceUID: "S1", SeriesInstanceUID: "A", SeriesDescription: "Axial" });
            rows.append({ InstitutionUid: "I1", StudyInstanceUID: "S2", SeriesInstanceUID: "X", SeriesDescription: "Other" });
            rows.append({ InstitutionUid: "I1", StudyInstanceUID: "S1", SeriesInstanceUID: "B", SeriesDescription: "Scout" });
            var list = Documents.create(testCase, root, "workstation/items/SeriesListItem.qml",
                                        { width: 400, studyInstanceUID: "S1" });
            list.seriesRows = rows;
            tryCompare(list, "height", 140, 5000, "two rows of 70");
            compare(Documents.countVisible(list, "series"), 2);
            var texts = Documents.visibleTexts(list);
            verify(texts.indexOf("Other") < 0, texts);
            listen(list, "seriesClicked");
            var scout = null;
            for (var i = 0; i < list.children[0].children.length; ++i) {
                var row = list.children[0].children[i];
                if (row.objectName === "series" && row.description === "Scout")
                    scout = row;
            }
            mouseClick(scout, 20, 20);
            compare(spy.count, 1);
            compare(Array.prototype.slice.call(spy.signalArguments[0]), ["I1", "S1", "B"]);
            list.destroy();
        }

        function test_studyFilters_data() {
            return [
                { tag: "second of the first filter", text: "MR", args: [0, "MR"] },
                { tag: "another filter", text: "Reported", args: [3, 7] }
            ];
        }

        // one row per filter type of the map, each over the host's model of it
        function test_studyFilters(data) {
            var filters = Documents.create(testCase, root, "workstation/widgets/StudiesFilters.qml",
                                           { width: 400, height: 500, modelMap: { "0": modalityFilters, "3": statusFilters } });
            var button = null;
            tryVerify(function() { button = Documents.findText(filters, data.text); return button !== null; });
            listen(filters, "filterSelected");
            mouseClick(button, button.width / 2, button.height / 2);
            compare(spy.count, 1);
            compare(Array.prototype.slice.call(spy.signalArguments[0]), data.args);
            filters.destroy();
        }
    }
}
