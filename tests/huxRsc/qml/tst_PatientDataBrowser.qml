import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import PacsItem 1.0
import "documents.js" as Documents

// The patient data browser: when it counts as expanded, its row heights and
// columns, the rectangles it publishes for the host, its menus, the rows of an
// open study and what a click on each of them tells the host.
Item {
    id: root
    width: 1200
    height: 600

    HostRowsModel { id: studies }
    HostRowsModel { id: series }
    HostRowsModel { id: presentations }
    HostRowsModel { id: services }
    SignalSpy { id: spy }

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

        function listen(target, signalName) {
            spy.target = null;
            spy.signalName = signalName;
            spy.target = target;
            spy.clear();
        }

        function createBrowser(properties) {
            var browser = Documents.create(testCase, root, "workstation/widgets/PatientDataBrowser.qml", properties);
            browser.studies = studies;
            browser.seriesRows = series;
            browser.presentations = presentations;
            browser.services = services;
            return browser;
        }

        function fillModels(canReadReports) {
            studies.clear();
            studies.append({ InstitutionUid: "I1", StudyInstanceUID: "S1", StudyDescription: "Knee", StudyDate: "2020-01-02",
                             Permissions_CanCreateRep: true, Permissions_CanReadRep: canReadReports, DownloadProgress: 1 });
            studies.append({ InstitutionUid: "I1", StudyInstanceUID: "WBQ_PRESENTATION_STATES_UID" });
            series.clear();
            series.append({ StudyInstanceUID: "S1", SeriesInstanceUID: "A", SeriesDescription: "Axial", Modality: "CT",
                            SliceCount: 120, SubSeriesCount: 3, DownloadProgress: 100, IsReport: false });
            series.append({ StudyInstanceUID: "S2", SeriesInstanceUID: "X", SeriesDescription: "Other study", Modality: "MR",
                            SliceCount: 20, SubSeriesCount: 1, DownloadProgress: 0, IsReport: false });
            series.append({ StudyInstanceUID: "S1", SeriesInstanceUID: "R", SeriesDescription: "Findings", IsReport: true,
                            ReportUuid: "U-1" });
            series.append({ StudyInstanceUID: "S1", SeriesInstanceUID: "B", SeriesDescription: "Scout", Modality: "CT",
                            SliceCount: 2, SubSeriesCount: 1, DownloadProgress: 40, IsReport: false });
            presentations.clear();
            presentations.append({ Uid: "P-1", Name: "Before surgery", Date: "2020-01-03", ActiveInstitution: "I1",
                                   ActiveStudy: "S1", ActiveSeries: "A", ActiveFrameOfReference: "F1", ViewLayout: "2x2" });
            services.clear();
            for (var i = 0; i < 4; ++i)
                services.append({ ServiceName: "Service " + i });
        }

        function test_publishedRectangles() {
            fillModels(true);
            var browser = createBrowser({ width: 800, height: 500 });
            var pattern = /^-?\d+,-?\d+,\d+x\d+$/;
            verify(pattern.test(browser.exportMenuRect), browser.exportMenuRect);
            verify(pattern.test(browser.exportButtonRect), browser.exportButtonRect);
            verify(pattern.test(browser.kelvoButtonRect), browser.kelvoButtonRect);
            // the menu's rows are laid out before the next frame
            tryCompare(browser, "exportMenuRect", "600,50,200x120", 5000, "four services of 30");
            browser.width = 1000;
            compare(browser.exportMenuRect, "800,50,200x120", "follows the geometry");
            services.append({ ServiceName: "Service 4" });
            tryCompare(browser, "exportMenuRect", "800,50,200x150", 5000, "follows the services");
            var button = Documents.find(browser, "exportButton");
            var origin = button.mapToItem(browser, 0, 0);
            compare(browser.exportButtonRect, Math.round(origin.x) + "," + Math.round(origin.y) + ",34x34");
            browser.destroy();
        }

        function test_buttonRectangles_data() {
            return [
                { tag: "export only", width: 800, kelvo: false, switchShown: false },
                { tag: "with the viewer button", width: 800, kelvo: true, switchShown: false },
                { tag: "all buttons, wider", width: 1100, kelvo: true, switchShown: true }
            ];
        }

        function test_buttonRectangles(data) {
            fillModels(true);
            var browser = createBrowser({ width: 600, height: 500 });
            browser.kelvoButtonVisible = data.kelvo;
            browser.switchLocked = !data.switchShown;
            browser.width = data.width;
            // 8 px from the right edge, 6 px apart, 34 px square, centred in the 50 px header
            tryCompare(browser, "exportButtonRect", (data.width - 42) + ",8,34x34");
            if (data.kelvo)
                tryCompare(browser, "kelvoButtonRect", (data.width - 82) + ",8,34x34");
            compare(Documents.find(browser, "switchButton").visible, data.switchShown);
            browser.destroy();
        }

        function test_exportMenu() {
            fillModels(true);
            var browser = createBrowser({ width: 800, height: 500, isKelvoPresent: true });
            var menu = Documents.find(browser, "exportMenu");
            compare(browser.state, "EXPORT_MENU_HIDDEN");
            verify(!menu.visible);
            compare(browser.kelvoMenuRect, "600,50,200x40", "the viewer menu takes the corner");
            listen(browser, "exportClicked");
            mouseClick(Documents.find(browser, "exportButton"));
            compare(spy.count, 1);
            compare(browser.state, "EXPORT_MENU_SHOWN");
            verify(menu.visible);
            compare(browser.kelvoMenuRect, "400,50,200x40", "and moves beside the export menu");
            waitForRendering(menu);
            listen(browser, "serviceRequested");
            mouseClick(Documents.find(menu, "service2"));
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], "Service 2");
            compare(browser.state, "EXPORT_MENU_HIDDEN", "a chosen service closes the menu");
            browser.exportButtonEnabled = false;
            mouseClick(Documents.find(browser, "exportButton"));
            compare(browser.state, "EXPORT_MENU_HIDDEN", "a disabled button does not open it");
            compare(Documents.find(browser, "exportButton").opacity, 0.6);
            browser.destroy();
        }

        function test_kelvoMenu_data() {
            return [
                { tag: "locked", locked: true, text: "Unlock", signal: "kelvoMenuUnlockButtonClicked" },
                { tag: "unlocked", locked: false, text: "Lock", signal: "kelvoMenuLockButtonClicked" }
            ];
        }

        function test_kelvoMenu(data) {
            fillModels(true);
            var browser = createBrowser({ width: 800, height: 500, isKelvoLocked: data.locked });
            verify(!Documents.find(browser, "kelvoMenu").visible, "no viewer, no menu");
            browser.isKelvoPresent = true;
            var button = Documents.find(browser, "lockButton");
            compare(button.text, data.text);
            listen(browser, data.signal);
            mouseClick(button);
            compare(spy.count, 1);
            browser.destroy();
        }

        function test_rowsOfAnOpenStudy_data() {
            return [
                { tag: "closed", expanded: [], canRead: true, series: 0, subseries: 0, reports: 0, states: 0 },
                { tag: "open, reports readable", expanded: ["S1"], canRead: true, series: 2, subseries: 3, reports: 1, states: 0 },
                { tag: "open, reports not readable", expanded: ["S1"], canRead: false, series: 2, subseries: 3, reports: 0, states: 0 },
                { tag: "presentation states open", expanded: ["WBQ_PRESENTATION_STATES_UID"], canRead: true, series: 0, subseries: 0, reports: 0, states: 1 }
            ];
        }

        function test_rowsOfAnOpenStudy(data) {
            fillModels(data.canRead);
            var browser = createBrowser({ width: 1000, height: 800, expandedStudyInstUIDs: data.expanded });
            tryVerify(function() { return Documents.findVisible(browser, "studyRow") !== null; });
            compare(Documents.countVisible(browser, "series"), data.series, "series of this study only");
            compare(Documents.countVisible(browser, "subseries"), data.subseries, "sub-series of the series with several");
            compare(Documents.countVisible(browser, "report"), data.reports);
            compare(Documents.countVisible(browser, "presentationState"), data.states);
            if (data.series > 0)
                compare(Documents.findVisible(browser, "series").height, 70);
            if (data.subseries > 0)
                compare(Documents.findVisible(browser, "subseries").height, 50);
            browser.destroy();
        }

        function test_clicks_data() {
            return [
                { tag: "study", open: [], row: "studyRow", signal: "studyClicked", args: ["I1", "S1"] },
                { tag: "study with Ctrl", open: [], row: "studyRow", ctrl: true, signal: "studyCtrlClicked", args: ["I1", "S1"] },
                { tag: "study delete", open: [], row: "studyRow", button: "deleteButton", signal: "removeStudy", args: ["I1", "S1"] },
                { tag: "add report", open: [], row: "studyRow", button: "addReportButton", signal: "addReportClicked", args: ["I1", "S1"] },
                { tag: "series", open: ["S1"], row: "series", signal: "seriesClicked", args: ["I1", "S1", "A", -1, true] },
                { tag: "series with Ctrl", open: ["S1"], row: "series", ctrl: true, signal: "seriesCtrlClicked", args: ["I1", "S1", "A", -1] },
                { tag: "series delete", open: ["S1"], row: "series", button: "deleteButton", signal: "removeSeries", args: ["I1", "S1", "A"] },
                { tag: "sub-series", open: ["S1"], row: "subseries", nth: 1, signal: "seriesClicked", args: ["I1", "S1", "A", 1, true] },
                { tag: "sub-series with Ctrl", open: ["S1"], row: "subseries", nth: 2, ctrl: true, signal: "seriesCtrlClicked", args: ["I1", "S1", "A", 2] },
                { tag: "report", open: ["S1"], row: "report", signal: "reportClicked", args: ["U-1", "I1", "S1", "R"] },
                { tag: "presentation state", open: ["WBQ_PRESENTATION_STATES_UID"], row: "presentationState",
                  signal: "patientSessionClicked", args: ["I1", "S1", "A", "F1", "2x2"] },
                { tag: "presentation state delete", open: ["WBQ_PRESENTATION_STATES_UID"], row: "presentationState",
                  button: "deleteButton", signal: "deletePatientSessionClicked", args: ["P-1"] },
                { tag: "save state", open: [], row: "studyRow", nth: 1, button: "saveStateButton", signal: "saveStateClicked", args: [] }
            ];
        }

        function test_clicks(data) {
            fillModels(true);
            var browser = createBrowser({ width: 1000, height: 800, expandedStudyInstUIDs: data.open });
            var row = null;
            tryVerify(function() { row = Documents.visibleItems(browser, data.row)[data.nth || 0]; return row !== undefined; });
            waitForRendering(browser); // the rows are placed
            listen(browser, data.signal);
            var target = data.button ? Documents.findVisible(row, data.button) : row;
            verify(target !== null, data.button);
            mouseClick(target, data.button ? target.width / 2 : 20, target.height / 2, Qt.LeftButton,
                       data.ctrl ? Qt.ControlModifier : Qt.NoModifier);
            compare(spy.count, 1);
            compare(Array.prototype.slice.call(spy.signalArguments[0]), data.args);
            browser.destroy();
        }

        function test_markupStaysText_data() {
            return [
                { tag: "study", open: [], row: "studyRow", text: "description", role: "StudyDescription" },
                { tag: "series", open: ["S1"], row: "series", text: "description", role: "SeriesDescription" },
                { tag: "report", open: ["S1"], row: "report", text: "title", role: "SeriesDescription", index: 2 },
                { tag: "presentation state", open: ["WBQ_PRESENTATION_STATES_UID"], row: "presentationState", text: "name", role: "Name" }
            ];
        }

        function test_markupStaysText(data) {
            fillModels(true);
            var markup = "<b>DOE</b>";
            if (data.role === "StudyDescription")
                studies.setProperty(0, data.role, markup);
            else if (data.role === "Name")
                presentations.setProperty(0, data.role, markup);
            else
                series.setProperty(data.index || 0, data.role, markup);
            var browser = createBrowser({ width: 1000, height: 800, expandedStudyInstUIDs: data.open });
            var row = null;
            tryVerify(function() { row = Documents.findVisible(browser, data.row); return row !== null; });
            var text = Documents.find(row, data.text);
            compare(text.text, markup);
            compare(text.textFormat, Text.PlainText);
            browser.destroy();
        }

        function test_studyTransfers_data() {
            return [
                { tag: "idle", download: PacsItem.Idle, upload: PacsItem.Idle, fetching: false, uploading: false },
                { tag: "downloading", download: PacsItem.Downloading, upload: PacsItem.Idle, fetching: true, uploading: false },
                { tag: "suspended", download: PacsItem.Suspended, upload: PacsItem.Idle, fetching: false, uploading: false },
                { tag: "uploading", download: PacsItem.Idle, upload: PacsItem.Downloading, fetching: false, uploading: true }
            ];
        }

        function test_studyTransfers(data) {
            fillModels(true);
            studies.setProperty(0, "DownloadProgress", 0.5);
            studies.setProperty(0, "DownloadState", data.download);
            studies.setProperty(0, "UploadState", data.upload);
            screenProperties.isCloudCapable = true;
            var browser = createBrowser({ width: 1000, height: 800 });
            var row = null;
            tryVerify(function() { row = Documents.findVisible(browser, "studyRow"); return row !== null; });
            compare(Documents.find(row, "localButton").running, data.fetching);
            compare(Documents.find(row, "cloudButton").running, data.uploading);
            screenProperties.isCloudCapable = false;
            browser.destroy();
        }

        function test_seriesState_data() {
            return [
                { tag: "remote at 0", progress: 0, text: "remote" },
                { tag: "remote below 1", progress: 0.9, text: "remote" },
                { tag: "partly local at 1", progress: 1, text: "1%" },
                { tag: "partly local", progress: 99.9, text: "99%" },
                { tag: "local at 100", progress: 100, text: "local" }
            ];
        }

        function test_seriesState(data) {
            var row = Documents.create(testCase, root, "workstation/delegates/SeriesDelegate.qml",
                                       { width: 400, downloadProgress: data.progress, modality: "CT", sliceCount: 0 });
            compare(Documents.find(row, "localState").text, data.text);
            compare(Documents.find(row, "details").text, "CT", "no count at 0 slices");
            row.destroy();
        }

        function test_focus_data() {
            return [
                { tag: "nothing", focused: "", number: -1, included: [], series: false, subseries: [false, false, false], mark: false },
                { tag: "the series", focused: "A", number: -1, included: ["A"], series: true, subseries: [false, false, false], mark: true },
                { tag: "its second sub-series", focused: "A", number: 1, included: [], series: false, subseries: [false, true, false], mark: false },
                { tag: "another series", focused: "B", number: -1, included: ["B"], series: false, subseries: [false, false, false], mark: false }
            ];
        }

        function test_focus(data) {
            fillModels(true);
            var browser = createBrowser({ width: 1000, height: 800, expandedStudyInstUIDs: ["S1"],
                                          focusedSeriesInstUID: data.focused, focusedSubseriesNumber: data.number,
                                          includedSeriesInstUIDs: data.included });
            var row = null;
            tryVerify(function() { row = Documents.findVisible(browser, "series"); return row !== null; });
            compare(row.focused, data.series);
            compare(Documents.findVisible(row, "includedMark") !== null, data.mark);
            for (var i = 0; i < 3; ++i)
                compare(Documents.visibleItems(browser, "subseries")[i].focused, data.subseries[i], "sub-series " + i);
            browser.destroy();
        }

        function test_deleteButtonHidesUntilHovered_data() {
            return [
                { tag: "shown", autoHide: false },
                { tag: "auto-hidden", autoHide: true }
            ];
        }

        function test_deleteButtonHidesUntilHovered(data) {
            var row = Documents.create(testCase, root, "workstation/delegates/SeriesDelegate.qml",
                                       { width: 400, autoHideDeleteButton: data.autoHide });
            var button = Documents.find(row, "deleteButton");
            mouseMove(root, 600, 90);
            compare(button.visible, !data.autoHide);
            mouseMove(row, 20, 20);
            tryCompare(button, "visible", true);
            row.destroy();
        }
    }
}
