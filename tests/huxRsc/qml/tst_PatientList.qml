import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// The workstation's patient list: its columns with and without the agenda,
// the values shown, selecting and clearing a patient, sorting by a column.
Item {
    id: root
    width: 1200
    height: 600

    HostRowsModel { id: patients }
    SignalSpy { id: selectedSpy; signalName: "patientSelected" }
    SignalSpy { id: clearedSpy; signalName: "patientSelectionCleared" }
    SignalSpy { id: columnSpy; signalName: "columnClicked" }

    TestCase {
        id: testCase
        name: "PatientList"
        when: windowShown

        function patient(name, favourite) {
            return { PatientName: name, DateOfBirth: "01/02/1970", LatestExam: "03/04/2020", PatientID: "P1",
                     Location: "Ward 3", Favourite: favourite, ExamCount: 4, Gender: "F", InstitutionUid: "1.2",
                     ScheduledDate: "05/06/2024", ScheduledPhysicianName: "Dr. Who", ScheduledRoom: "R2" };
        }

        function createList(properties) {
            var list = Documents.create(testCase, root, "workstation/widgets/PatientList.qml", properties);
            list.patients = patients;
            return list;
        }

        function rowCells(list) {
            var row = null;
            tryVerify(function() { row = Documents.find(list, "cell0"); return row !== null; });
            return Documents.visibleTexts(row.parent);
        }

        function test_columns_data() {
            var common = ["DOE JANE", "01/02/1970", "03/04/2020", "P1", "Ward 3", "\u2605", "4"];
            return [
                { tag: "plain", agenda: false, favourite: true,
                  titles: ["Name", "Birth date", "Latest exam", "ID", "Location", "Favourites", "Exams"], cells: common },
                { tag: "agenda", agenda: true, favourite: true,
                  titles: ["Name", "Birth date", "Latest exam", "ID", "Location", "Favourites", "Exams",
                           "Scheduled date", "Physician", "Room"],
                  cells: common.concat(["05/06/2024", "Dr. Who", "R2"]) },
                { tag: "not a favourite", agenda: false, favourite: false,
                  titles: ["Name", "Birth date", "Latest exam", "ID", "Location", "Favourites", "Exams"],
                  cells: ["DOE JANE", "01/02/1970", "03/04/2020", "P1", "Ward 3", "4"] }
            ];
        }

        function test_columns(data) {
            patients.clear();
            patients.append(patient("DOE^JANE", data.favourite));
            var list = createList({ width: 1000, height: 400, agendaQueryMode: data.agenda });
            compare(Documents.visibleTexts(Documents.find(list, "titles")), data.titles);
            compare(rowCells(list), data.cells);
            list.destroy();
        }

        function test_agendaModeSwitchesColumns() {
            patients.clear();
            patients.append(patient("DOE^JANE", false));
            var list = createList({ width: 1000, height: 400 });
            compare(Documents.visibleTexts(Documents.find(list, "titles")).length, 7);
            list.agendaQueryMode = true;
            compare(Documents.visibleTexts(Documents.find(list, "titles")).length, 10);
            tryCompare(Documents.find(list, "cell9"), "text", "R2");
            list.destroy();
        }

        function test_markupStaysText() {
            patients.clear();
            patients.append(patient("<b>X</b>", false));
            var list = createList({ width: 1000, height: 400 });
            rowCells(list);
            compare(Documents.find(list, "cell0").text, "<b>X</b>");
            compare(Documents.find(list, "cell0").textFormat, Text.PlainText);
            list.destroy();
        }

        function test_selection_data() {
            return [
                { tag: "another patient", current: "P9", selected: 1, cleared: 0 },
                { tag: "the selected patient", current: "P1", selected: 0, cleared: 1 }
            ];
        }

        function test_selection(data) {
            patients.clear();
            patients.append(patient("DOE^JANE", false));
            var list = createList({ width: 1000, height: 400, currentPatientId: data.current, currentInstitutionUid: "1.2" });
            selectedSpy.clear();
            selectedSpy.target = list;
            clearedSpy.clear();
            clearedSpy.target = list;
            rowCells(list);
            mouseClick(Documents.find(list, "cell1"));
            compare(selectedSpy.count, data.selected);
            compare(clearedSpy.count, data.cleared);
            if (data.selected)
                compare(Array.prototype.slice.call(selectedSpy.signalArguments[0]), ["P1", "DOE^JANE", "F", "01/02/1970", "1.2"]);
            list.destroy();
        }

        function test_columnClickAndNoResult() {
            patients.clear();
            var list = createList({ width: 1000, height: 400, agendaQueryMode: true });
            columnSpy.clear();
            columnSpy.target = list;
            var titles = Documents.find(list, "titles");
            mouseClick(titles, titles.width * 8.5 / 10, titles.height / 2);
            compare(columnSpy.count, 1);
            compare(columnSpy.signalArguments[0][0], 8);
            verify(!Documents.find(list, "noResult").visible);
            list.noResultVisibility = true;
            compare(Documents.find(list, "noResult").text, "No patient found");
            verify(Documents.find(list, "noResult").visible);
            list.destroy();
        }
    }
}
