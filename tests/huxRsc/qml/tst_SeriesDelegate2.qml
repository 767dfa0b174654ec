import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// What a series of the touch strip shows.
Item {
    id: root
    width: 400
    height: 300

    TestCase {
        id: testCase
        name: "SeriesDelegate2"
        when: windowShown

        function test_lines_data() {
            return [
                { tag: "no slices", slices: 0, subseries: 1, date: "Date: 2014-06-02", subseriesShown: false },
                { tag: "one slice", slices: 1, subseries: 1, date: "Date: 2014-06-02 - 1 slices", subseriesShown: false },
                { tag: "with sub-series", slices: 120, subseries: 3, date: "Date: 2014-06-02 - 120 slices", subseriesShown: true }
            ];
        }

        function test_lines(data) {
            var series = Documents.create(testCase, root, "touch/components/SeriesDelegate2.qml",
                                          { itemDate: "2014-06-02", sliceCount: data.slices, subSeriesCount: data.subseries });
            compare(Documents.find(series, "dateLine").text, data.date);
            var texts = Documents.visibleTexts(series);
            compare(texts.indexOf(data.subseries + " subseries") >= 0, data.subseriesShown, texts);
            series.destroy();
        }

        function test_downloadLabel_data() {
            return [
                { tag: "suspended", state: 1, label: "suspended" },
                { tag: "downloading", state: 2, label: "downloading" }
            ];
        }

        function test_downloadLabel(data) {
            var series = Documents.create(testCase, root, "touch/components/SeriesDelegate2.qml",
                                          { downloadState: data.state, downloadProgress: 40 });
            verify(Documents.visibleTexts(series).indexOf(data.label) >= 0);
            series.destroy();
        }
    }
}
