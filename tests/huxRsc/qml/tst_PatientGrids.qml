import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// Patient rows and saved queries of the host's kind: the touch patient grid
// tells the host the chosen patient, the patient search the chosen query.
Item {
    id: root
    width: 1000
    height: 700

    HostRowsModel {
        id: patients
        rows: [ { PatientID: "P1", PatientName: "DOE^JANE", Gender: "F", DateOfBirth: "19700101", InstitutionUid: "I1" },
                { PatientID: "P2", PatientName: "", Gender: "M", DateOfBirth: "19800202", InstitutionUid: "I2" } ]
    }
    HostRowsModel {
        id: queries
        rows: [ { Name: "Today" }, { Name: "My patients" } ]
    }
    SignalSpy { id: spy }

    TestCase {
        id: testCase
        name: "PatientGrids"
        when: windowShown

        function test_touchGridChoosesThePatient_data() {
            return [
                { tag: "named", cell: 0, shown: "DOE JANE", args: ["P1", "DOE^JANE", "F", "19700101", "I1"] },
                { tag: "no name", cell: 1, shown: "(UNKNOWN)", args: ["P2", "", "M", "19800202", "I2"] }
            ];
        }

        function test_touchGridChoosesThePatient(data) {
            var browser = Documents.create(testCase, root, "touch/widgets/PatientBrowser.qml",
                                           { width: 1000, height: 700, patientRows: patients });
            var grid = Documents.find(browser, "patientGrid");
            var cell = null;
            tryVerify(function() { cell = grid.itemAtIndex(data.cell); return cell !== null; });
            compare(Documents.find(cell, "name").text, data.shown);
            spy.target = null;
            spy.signalName = "patientSelected";
            spy.target = browser;
            spy.clear();
            mouseClick(cell, cell.width / 2, cell.height / 2);
            compare(spy.count, 1);
            compare(Array.prototype.slice.call(spy.signalArguments[0]), data.args);
            browser.destroy();
        }

        function test_savedQueryChosen() {
            var search = Documents.create(testCase, root, "workstation/widgets/PatientSearch.qml",
                                          { width: 600, queries: queries });
            spy.target = null;
            spy.signalName = "customQuery";
            spy.target = search;
            spy.clear();
            var second = null;
            tryVerify(function() { second = Documents.findText(search, "My patients"); return second !== null; });
            mouseClick(second, second.width / 2, second.height / 2);
            compare(spy.count, 1);
            compare(spy.signalArguments[0][0], 1);
            search.destroy();
        }
    }
}
