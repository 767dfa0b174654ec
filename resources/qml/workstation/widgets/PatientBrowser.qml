import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// The patient browser: the patient search (with its advanced search) over the
// patient list. A click on a column title queries the search text by that
// column.
Rectangle {
    id: browser
    property string currentPatientId: "invalid-id"
    property string currentInstitutionUid: ""
    property bool searchInProgress: false
    property int resultCount: 0
    property string defaultSearchField: qsTr("Search name/IPP")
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
    // the advanced search's query (see AdvancedSearch.qml)
    signal advancedSearchPatient(variant query)

    color: Constants.wbqGrey4

    PatientSearch {
        id: search
        objectName: "patientSearch"
        anchors { top: parent.top; left: parent.left; right: parent.right }
        resultCount: browser.resultCount
        placeholderText: browser.defaultSearchField
        searchInProgress: browser.searchInProgress
        onQueryPatient: browser.searchPatient(query)
        onAdvancedQueryPatient: browser.advancedSearchPatient(query)
    }
    PatientList {
        id: list
        objectName: "patientList"
        anchors { top: search.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        agendaQueryMode: browser.agendaQueryMode
        currentPatientId: browser.currentPatientId
        currentInstitutionUid: browser.currentInstitutionUid
        noResultVisibility: browser.noResultVisibility
        onColumnClicked: browser.queryPatient(search.searchText, column)
        onPatientSelected: browser.patientSelected(pid, pName, pGender, pDob, institutionUid)
        onPatientSelectionCleared: browser.patientSelectionCleared()
    }
}
