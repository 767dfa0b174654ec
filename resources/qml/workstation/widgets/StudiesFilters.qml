import QtQuick 1.1
import "../delegates"
import "../../scripts/constants.js" as Constants

// The filters of the patient's studies: one row per filter of modelMap (a map
// from filter type to its model), the tags and the saved sessions.
Rectangle {
    id: filters
    property variant modelMap

    signal filterSelected(int type, variant id)
    signal tagClicked(variant uid)
    signal filterTextChanged(string text)
    signal deletePatientSession(variant uid)
    signal patientSessionClicked(string activeInstitution, string activeStudy, string activeSeries, string activeFrameOfRefence, string viewLayout)

    color: Constants.wbqGrey3

    Column {
        width: parent.width
        spacing: 6
        Repeater {
            model: filters.modelMap ? Object.keys(filters.modelMap) : []
            Flow {
                id: filterRow
                property int filterType: Number(modelData)
                width: parent.width
                spacing: 4
                Repeater {
                    model: filters.modelMap[modelData]
                    FilterDelegate {
                        name: model.Name !== undefined ? model.Name : ""
                        onClicked: filters.filterSelected(filterRow.filterType, model.Id)
                    }
                }
            }
        }
        TagViewWidget {
            width: parent.width
            useTagFilter: true
            onTagClicked: filters.tagClicked(uid)
            onFilterTextChanged: filters.filterTextChanged(text)
        }
        PatientSessionToolbox {
            width: parent.width
            height: screenProperties.dp(160)
            onDeletePatientSessionClicked: filters.deletePatientSession(uid)
            onPatientSessionClicked: filters.patientSessionClicked(activeInstitution, activeStudy, activeSeries, activeFrameOfRefence, viewLayout)
        }
    }
}
