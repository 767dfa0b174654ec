import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The patient data browser's layout: when it counts as expanded, its row
// heights and columns, and the rectangles it publishes for the host.
Item {
    id: root
    width: 1200
    height: 600

    TestCase {
        id: testCase
        name: "PatientDataBrowser"
        when: windowShown

        // the host's right panel is 400 pixels wide in this harness
        function test_expanded_data() {
            return [
                { tag: "at the minimum", width: 400, expanded: false, studyRow: 70 },
                { tag: "minimum plus 1", width: 401, expanded: false, studyRow: 70 },
                { tag: "minimum plus 2", width: 402, expanded: true, studyRow: 40 },
                { tag: "wide", width: 1050, expanded: true, studyRow: 40 }
            ];
        }

        function test_expanded(data) {
            var browser = Documents.create(testCase, root, "workstation/widgets/PatientDataBrowser.qml",
                                           { width: data.width, height: 500 });
            compare(browser.expanded, data.expanded);
            compare(browser.studyRowHeight, data.studyRow);
            compare(browser.seriesRowHeight, 70);
            compare(browser.subseriesRowHeight, 50);
            fuzzyCompare(browser.descriptionWidth, data.width * (1 - 1 / 7 - 3 / 10 - 1 / 12) - 5 * 38, 1e-6);
            browser.destroy();
        }

        function test_publishedRectangles() {
            var browser = Documents.create(testCase, root, "workstation/widgets/PatientDataBrowser.qml",
                                           { width: 800, height: 500 });
            var pattern = /^-?\d+,-?\d+,\d+x\d+$/;
            verify(pattern.test(browser.exportMenuRect), browser.exportMenuRect);
            verify(pattern.test(browser.exportButtonRect), browser.exportButtonRect);
            compare(browser.exportMenuRect, "600,50,200x120");
            browser.width = 1000;
            compare(browser.exportMenuRect, "800,50,200x120", "follows the geometry");
            compare(browser.state, "EXPORT_MENU_HIDDEN");
            browser.destroy();
        }
    }
}
