import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import PacsItem 1.0
import "documents.js" as Documents

// The series navigator: which series it reports as current, where the current
// thumbnail stands, and how a suspended download looks.
Item {
    id: root
    width: 200
    height: 500

    ListModel { id: pacs }
    // a model of the host's kind: rows only through their roles
    HostRowsModel {
        id: hostPacs
        rows: [ { InstUID: "h0", SeriesName: "scout", Modality: "CT", DownloadState: 0 },
                { InstUID: "h1", SeriesName: "axial", Modality: "CT", DownloadState: 0 } ]
    }

    TestCase {
        id: testCase
        name: "PatientDataNavigator"
        when: windowShown

        function fill(count) {
            pacs.clear();
            for (var i = 0; i < count; ++i)
                pacs.append({ InstUID: "s" + i, SeriesName: "series " + i, Modality: "CT",
                              DownloadState: i === 2 ? PacsItem.Suspended : PacsItem.Downloading });
        }

        function createNavigator(index) {
            return Documents.create(testCase, root, "touchless/items/PatientDataNavigator.qml",
                                    { width: 200, height: 500, seriesListModel: pacs, currentSeriesIndex: index });
        }

        function currentThumbnail(navigator) {
            var found = null;
            var visit = function(item) {
                if (item.instUid !== undefined && item.current)
                    found = item;
                for (var i = 0; i < item.children.length; ++i)
                    visit(item.children[i]);
            };
            visit(navigator);
            return found;
        }

        function test_current_data() {
            return [
                { tag: "first", index: 0 },
                { tag: "middle", index: 3 },
                { tag: "last", index: 6 }
            ];
        }

        function test_current(data) {
            fill(7);
            var navigator = createNavigator(data.index);
            compare(navigator.seriesInstUID, "s" + data.index);
            var thumbnail = currentThumbnail(navigator);
            verify(thumbnail !== null);
            compare(thumbnail.instUid, "s" + data.index);
            compare(thumbnail.mapToItem(navigator, 0, thumbnail.height / 2).y, 250, "held in the middle");
            compare(thumbnail.height, 100, "a fifth of the height");
            navigator.destroy();
        }

        function test_followsTheIndexAndTheModel() {
            pacs.clear();
            var navigator = createNavigator(0);
            compare(navigator.seriesInstUID, "");
            fill(4);
            // the path makes its thumbnails when it next lays out
            tryCompare(navigator, "seriesInstUID", "s0", 5000);
            navigator.currentSeriesIndex = 3;
            tryCompare(navigator, "seriesInstUID", "s3", 5000);
            compare(navigator.itemCount, 4);
            pacs.clear();
            tryCompare(navigator, "seriesInstUID", "", 5000);
            navigator.destroy();
        }

        function test_suspendedDownloadIsDimmed() {
            fill(5);
            var navigator = createNavigator(2);
            compare(currentThumbnail(navigator).opacity, 0.5);
            navigator.currentSeriesIndex = 1;
            compare(currentThumbnail(navigator).opacity, 1);
            navigator.destroy();
        }

        function test_hostModel() {
            var navigator = Documents.create(testCase, root, "touchless/items/PatientDataNavigator.qml",
                                             { width: 200, height: 500, seriesListModel: hostPacs, currentSeriesIndex: 1 });
            tryCompare(navigator, "seriesInstUID", "h1", 5000);
            navigator.currentSeriesIndex = 0;
            tryCompare(navigator, "seriesInstUID", "h0", 5000);
            navigator.destroy();
        }
    }
}
