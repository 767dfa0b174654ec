import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// The touch-mode series strip over a ListModel and over a model of the host's
// kind: the series chosen once the first one arrives, and a click on a series.
Item {
    id: root
    width: 1000
    height: 300

    ListModel { id: listRows }
    HostRowsModel { id: hostRows }
    SignalSpy { id: selectedSpy; signalName: "serieSelected" }

    TestCase {
        id: testCase
        name: "AllSeriesView"
        when: windowShown

        // the host's rows carry no download progress
        function series(uid, name) {
            return { InstUID: uid, Modality: "CT", ItemDate: "2014-06-02", SliceCount: 120, StudyName: "Chest",
                     SeriesName: name, SubSeriesCount: 1, DownloadState: 2 };
        }

        function createView(rows) {
            rows.clear();
            var view = Documents.create(testCase, root, "touch/widgets/AllSeriesView.qml",
                                        { width: 1000, seriesRows: rows });
            selectedSpy.clear();
            selectedSpy.target = view;
            return view;
        }

        function init_data() {
            return [
                { tag: "list model", rows: listRows },
                { tag: "host model", rows: hostRows }
            ];
        }

        function test_firstSeriesChosenWhenItArrives(data) {
            var view = createView(data.rows);
            data.rows.append(series("1.2.1", "Axial"));
            data.rows.append(series("1.2.2", "Coronal"));
            compare(selectedSpy.count, 0, "not before 200 ms");
            tryCompare(selectedSpy, "count", 1);
            compare(selectedSpy.signalArguments[0][0], "1.2.1");
            view.destroy();
        }

        // a host model that resets brings its series all at once
        function test_firstOfSeveralChosen() {
            var view = createView(hostRows);
            hostRows.rows = [series("1.2.1", "Axial"), series("1.2.2", "Coronal")];
            tryCompare(selectedSpy, "count", 1);
            compare(selectedSpy.signalArguments[0][0], "1.2.1");
            hostRows.clear();
            hostRows.rows = [series("1.3.1", "Sagittal")];
            tryCompare(selectedSpy, "count", 2);
            compare(selectedSpy.signalArguments[1][0], "1.3.1");
            view.destroy();
        }

        function test_clickChoosesTheSeries(data) {
            var view = createView(data.rows);
            data.rows.append(series("1.2.1", "Axial"));
            data.rows.append(series("1.2.2", "Coronal"));
            tryCompare(selectedSpy, "count", 1);
            var strip = Documents.find(view, "seriesStrip");
            var second = null;
            tryVerify(function() { second = strip.itemAtIndex ? strip.itemAtIndex(1) : null; return second !== null; });
            mouseClick(second, 20, 20);
            compare(selectedSpy.count, 2);
            compare(selectedSpy.signalArguments[1][0], "1.2.2");
            compare(strip.currentIndex, 1);
            view.destroy();
        }
    }
}
