import QtQuick 1.1
import "../../common"
import "../../scripts/constants.js" as Constants

// The search field of the patient browser, with the saved queries.
Rectangle {
    id: search
    property int customQueryCurrentIndex: -1
    property int resultCount: 0
    property bool searchInProgress: false
    property bool showCustomQueryEditButton: false
    property alias searchText: field.text

    signal queryPatient(string query)
    signal customQuery(int index)
    signal editCustomQueries()

    color: Constants.wbqGrey3
    height: screenProperties.dp(64)

    Rectangle {
        id: fieldFrame
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 4 }
        height: screenProperties.dp(26)
        color: "white"
        TextInput {
            id: field
            objectName: "searchField"
            anchors { fill: parent; margins: 4; rightMargin: loading.width + 4 }
            font.pixelSize: screenProperties.sp(12)
            Keys.onReturnPressed: search.queryPatient(text)
            Keys.onEnterPressed: search.queryPatient(text)
        }
        LoadingIndicator { id: loading; anchors { right: parent.right; verticalCenter: parent.verticalCenter } height: parent.height; textVisibility: false; imageIsLoading: search.searchInProgress }
    }
    Row {
        anchors { left: parent.left; top: fieldFrame.bottom; margins: 4 }
        spacing: 4
        Repeater {
            model: queryModel
            Rectangle {
                width: queryText.width + 12
                height: screenProperties.dp(22)
                color: index === search.customQueryCurrentIndex ? Constants.wbqBlue4 : Constants.wbqGrey2
                Text { id: queryText; anchors.centerIn: parent; text: model.Name !== undefined ? model.Name : ""; textFormat: Text.PlainText; color: "white"; font.pixelSize: screenProperties.sp(10) }
                MouseArea { anchors.fill: parent; onClicked: search.customQuery(index) }
            }
        }
        Image {
            width: screenProperties.dp(22); height: width
            visible: search.showCustomQueryEditButton
            source: "qrc:/iconsVstl/Icons2-20.png"
            MouseArea { anchors.fill: parent; onClicked: search.editCustomQueries() }
        }
    }
}
