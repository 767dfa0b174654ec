import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// What the surgical worklist shows for its rows, and what choosing one emits,
// over a model of the host's kind and over a ListModel.
Item {
    id: root
    width: 1200
    height: 900

    HostRowsModel { id: rows }
    ListModel { id: listRows }
    SignalSpy { id: selectedSpy; signalName: "patientSelected" }

    TestCase {
        id: testCase
        name: "WorklistWidget"
        when: windowShown

        function row(name, patientId, found, trusted) {
            return { PatientName: name, PatientId: patientId, Time: "10:30", Duration: "45 min", Date: "2014-06-02",
                     Description: "Knee arthroscopy", Room: "3", Surgeon: "Dr. Who", PatientFoundOnPacs: found,
                     PatientIdIsTrusted: trusted, Gender: "F", DateOfBirth: "19700101", InstitutionUid: "1.2.3" };
        }

        function test_row_data() {
            return [
                { tag: "found and trusted", row: row("DOE^JANE", "P1", true, true), name: "DOE JANE", id: "P1", status: "All OK", light: "#3aaa35" },
                { tag: "found, not trusted", row: row("DOE^JANE", "P1", true, false), name: "DOE JANE", id: "P1", status: "PATIENT VERIFICATION NEEDED", light: "#f39200" },
                { tag: "not found", row: row("DOE^JANE", "P1", false, false), name: "DOE JANE", id: "P1", status: "NO DATA FOUND ON PACS", light: "#be1622" },
                { tag: "not found though trusted", row: row("DOE^JANE", "P1", false, true), name: "DOE JANE", id: "P1", status: "NO DATA FOUND ON PACS", light: "#be1622" },
                { tag: "no name, no id", row: row("", "", true, true), name: "(UNKNOWN)", id: "No patient ID", status: "All OK", light: "#3aaa35" },
                { tag: "markup stays text", row: row("<b>X</b>", "<i>1</i>", true, true), name: "<b>X</b>", id: "<i>1</i>", status: "All OK", light: "#3aaa35" }
            ];
        }

        function test_row(data) {
            rows.clear();
            rows.append(data.row);
            var worklist = Documents.create(testCase, root, "veltaptouch/widgets/WorklistWidget.qml",
                                            { width: 1000, height: 800, internalModel: rows });
            var button = null;
            tryVerify(function() { button = worklist.buttonAt(0); return button !== null; });
            var texts = Documents.visibleTexts(button);
            compare(texts[0], data.name);
            compare(texts[1], data.id);
            verify(texts.indexOf("Time: 10:30") >= 0, texts);
            verify(texts.indexOf("Surgeon: Dr. Who") >= 0, texts);
            compare(Documents.find(button, "status").text, data.status);
            compare(Documents.find(button, "statusLight").color.toString(), data.light);
            compare(Documents.find(button, "patientName").textFormat, Text.PlainText);
            worklist.destroy();
        }

        function test_slidingSelectsThePatient_data() {
            return [
                { tag: "host model", rows: rows },
                { tag: "list model", rows: listRows }
            ];
        }

        function test_slidingSelectsThePatient(data) {
            data.rows.clear();
            data.rows.append(row("DOE^JANE", "P1", true, true));
            data.rows.append(row("ROE^RICHARD", "P2", false, false));
            var worklist = Documents.create(testCase, root, "veltaptouch/widgets/WorklistWidget.qml",
                                            { width: 1000, height: 800, internalModel: data.rows });
            selectedSpy.clear();
            selectedSpy.target = worklist;
            var y = worklist.itemHeight * 1.5;
            worklist.updateInteraction(100, y, 1.0, false);
            compare(worklist.currentItemIndex, 1);
            var dragWidth = worklist.buttonAt(1).dragWidth;
            worklist.updateInteraction(100, y, 1.0, true);
            worklist.updateInteraction(100 + dragWidth / 2, y, 1.0, true);
            compare(selectedSpy.count, 0);
            worklist.updateInteraction(100 + dragWidth, y, 1.0, true);
            worklist.updateInteraction(100 + dragWidth + 5, y, 1.0, true);
            compare(selectedSpy.count, 1, "selected once");
            compare(Array.prototype.slice.call(selectedSpy.signalArguments[0]), ["P2", "ROE^RICHARD", "F", "19700101", "1.2.3"]);
            worklist.destroy();
        }

        function test_sampleRows() {
            var worklist = Documents.create(testCase, root, "veltaptouch/widgets/WorklistWidget.qml",
                                            { width: 1000, height: 800, testing: true });
            compare(worklist.internalModel.count, 34);
            worklist.destroy();
        }
    }
}
