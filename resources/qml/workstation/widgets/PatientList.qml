import QtQuick 1.1
import "../delegates"
import "../../scripts/constants.js" as Constants

// The patient list: name, birth date, latest exam, identifier, location,
// favourites and number of exams, and in agenda mode also the scheduled date,
// physician and room. A click on a row selects its patient, a click on the
// selected row clears the selection; a click on a column title emits
// columnClicked with the column's index.
Rectangle {
    id: patientList
    property bool agendaQueryMode: false
    property string currentPatientId: "invalid-id"
    property string currentInstitutionUid: ""
    property bool noResultVisibility: false
    property variant patients: patientModel

    signal columnClicked(int column)
    signal patientSelected(string pid, string pName, string pGender, string pDob, string institutionUid)
    signal patientSelectionCleared()

    function columnTitles() {
        var titles = [qsTr("Name"), qsTr("Birth date"), qsTr("Latest exam"), qsTr("ID"), qsTr("Location"),
                      qsTr("Favourites"), qsTr("Exams")];
        if (agendaQueryMode)
            titles = titles.concat([qsTr("Scheduled date"), qsTr("Physician"), qsTr("Room")]);
        return titles;
    }

    function rowValues(row) {
        var values = [screenProperties.simplifiedPatientName(row.PatientName), row.DateOfBirth, row.LatestExam,
                      row.PatientID, row.Location, row.Favourite === true ? "\u2605" : "", row.ExamCount];
        if (agendaQueryMode)
            values = values.concat([row.ScheduledDate, row.ScheduledPhysicianName, row.ScheduledRoom]);
        return values;
    }

    color: Constants.wbqGrey4

    Row {
        id: titles
        objectName: "titles"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        height: screenProperties.dp(24)
        Repeater {
            model: patientList.columnTitles()
            ColumnHeaderDelegate {
                width: titles.width / patientList.columnTitles().length
                height: titles.height
                title: modelData
                onClicked: patientList.columnClicked(index)
            }
        }
    }
    ListView {
        id: list
        objectName: "list"
        anchors { top: titles.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: patientList.patients
        delegate: PatientDelegate {
            id: patientRow
            width: list.width
            height: screenProperties.dp(30)
            values: patientList.rowValues(model)
            alternate: index % 2 === 1
            selected: model.PatientID === patientList.currentPatientId && model.InstitutionUid === patientList.currentInstitutionUid
            onClicked: {
                if (patientRow.selected)
                    patientList.patientSelectionCleared();
                else
                    patientList.patientSelected(model.PatientID, model.PatientName, model.Gender, model.DateOfBirth, model.InstitutionUid);
            }
        }
    }
    Text {
        objectName: "noResult"
        anchors.centerIn: list
        visible: patientList.noResultVisibility
        text: qsTr("No patient found")
        color: "white"
        font.pixelSize: screenProperties.sp(14)
    }
}
