import QtQuick 1.1
import "../delegates"
import "../items"
import "../../common"
import "../../scripts/constants.js" as Constants

// The search field of the patient browser, with the saved queries and the
// advanced search, which the "Advanced search" button shows and hides.
Rectangle {
    id: search
    property int customQueryCurrentIndex: -1
    property int resultCount: 0
    property bool searchInProgress: false
    property bool showCustomQueryEditButton: false
    property alias searchText: field.text
    property bool advancedSearchShown: false
    property alias placeholderText: field.placeholder
    property variant queries: queryModel

    signal queryPatient(string query)
    signal customQuery(int index)
    signal editCustomQueries()
    // the advanced search's query (see AdvancedSearch.qml)
    signal advancedQueryPatient(variant query)

    color: Constants.wbqGrey3
    height: advanced.y + (advancedSearchShown ? advanced.height : 0) + 4

    SearchField {
        id: field
        objectName: "searchField"
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 4 }
        onAccepted: search.queryPatient(text)
        LoadingIndicator { anchors { right: parent.right; verticalCenter: parent.verticalCenter } height: parent.height; textVisibility: false; imageIsLoading: search.searchInProgress }
    }
    Row {
        id: queryRow
        anchors { left: parent.left; top: field.bottom; margins: 4 }
        height: screenProperties.dp(22)
        spacing: 4
        Repeater {
            model: search.queries
            CustomQueryDelegate {
                name: model.Name !== undefined ? model.Name : ""
                current: index === search.customQueryCurrentIndex
                onClicked: search.customQuery(index)
            }
        }
        Image {
            width: screenProperties.dp(22); height: width
            visible: search.showCustomQueryEditButton
            source: "qrc:/iconsVstl/Icons2-20.png"
            MouseArea { anchors.fill: parent; onClicked: search.editCustomQueries() }
        }
    }
    TextButton {
        objectName: "advancedToggle"
        anchors { right: parent.right; top: field.bottom; margins: 4 }
        height: queryRow.height
        text: qsTr("Advanced search")
        checked: search.advancedSearchShown
        onClicked: search.advancedSearchShown = !search.advancedSearchShown
    }
    AdvancedSearch {
        id: advanced
        objectName: "advancedSearch"
        anchors { left: parent.left; right: parent.right; top: queryRow.bottom; topMargin: 4 }
        visible: search.advancedSearchShown
        onAdvancedQuery: search.advancedQueryPatient(query)
    }
}
