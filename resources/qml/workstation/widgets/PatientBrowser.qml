import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// The patient browser: the search field over the patient list. A click on a
// row selects the patient; a click on the selected row clears the selection.
Rectangle {
    id: browser
    property string currentPatientId: "invalid-id"
    property string currentInstitutionUid: ""
    property bool searchInProgress: false
    property int resultCount: 0
    property string defaultSearchField: "Search name/IPP"
    property alias patientSearchText: search.searchText
    property string logoPath: ""
    property bool noResultVisibility: false
    property bool agendaQueryMode: false

    signal searchPatient(string query)
    signal queryPatient(string name, int column)
    signal clearPatientList()
    signal patientSelected(string pid, string pName, string pGender, string pDob, string institutionUid)
    signal patientSelectionCleared()
    signal cloudLogoutRequest()
    signal cloudLoginRequest()

    // the column titles, with the agenda's columns in agenda mode
    function columnTitles() {
        var titles = [qsTr("Name"), qsTr("Birth date"), qsTr("Latest exam"), qsTr("ID"), qsTr("Location"), qsTr("Favourites"), qsTr("Exams")];
        if (agendaQueryMode)
            titles = titles.concat([qsTr("Scheduled date"), qsTr("Physician"), qsTr("Room")]);
        return titles;
    }

    function rowValues(row) {
        var values = [screenProperties.simplifiedPatientName(row.PatientName), row.DateOfBirth, row.LatestExam,
                      row.PatientID, row.Location, row.Favourite ? "\u2605" : "", row.ExamCount];
        if (agendaQueryMode)
            values = values.concat([row.ScheduledDate, row.ScheduledPhysicianName, row.ScheduledRoom]);
        return values;
    }

    color: Constants.wbqGrey4

    PatientSearch {
        id: search
        anchors { top: parent.top; left: parent.left; right: parent.right }
        resultCount: browser.resultCount
        searchInProgress: browser.searchInProgress
        onQueryPatient: browser.searchPatient(query)
    }
    Row {
        id: titles
        anchors { top: search.bottom; left: parent.left; right: parent.right }
        height: screenProperties.dp(24)
        Repeater {
            model: browser.columnTitles()
            Text {
                width: titles.width / browser.columnTitles().length
                height: titles.height
                text: modelData
                color: "white"
                font { pixelSize: screenProperties.sp(11); bold: true }
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
                MouseArea { anchors.fill: parent; onClicked: browser.queryPatient(search.searchText, index) }
            }
        }
    }
    ListView {
        id: list
        anchors { top: titles.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        clip: true
        model: patientModel
        delegate: Rectangle {
            property bool selected: model.PatientID === browser.currentPatientId && model.InstitutionUid === browser.currentInstitutionUid
            width: list.width
            height: screenProperties.dp(30)
            color: selected ? Constants.wbqBlue4 : index % 2 ? Constants.wbqGrey3 : Constants.wbqGrey2
            Row {
                anchors.fill: parent
                Repeater {
                    model: browser.rowValues(list.model.get ? list.model.get(index) : list.model[index])
                    Text {
                        width: list.width / browser.columnTitles().length
                        height: screenProperties.dp(30)
                        text: modelData !== undefined ? modelData : ""
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: screenProperties.sp(11)
                        verticalAlignment: Text.AlignVCenter
                        elide: Text.ElideRight
                    }
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: {
                    if (parent.selected) {
                        browser.patientSelectionCleared();
                    } else {
                        browser.patientSelected(model.PatientID, model.PatientName, model.Gender, model.DateOfBirth, model.InstitutionUid);
                    }
                }
            }
        }
    }
    Text {
        anchors.centerIn: list
        visible: browser.noResultVisibility
        text: qsTr("No patient found")
        color: "white"
        font.pixelSize: screenProperties.sp(14)
    }
}
