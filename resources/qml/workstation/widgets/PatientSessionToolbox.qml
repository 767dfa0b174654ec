import QtQuick 1.1
import "../delegates"

// The saved sessions of the patient: a click reopens one, the bin deletes it.
ToolBox {
    id: toolbox

    signal deletePatientSessionClicked(string uid)
    signal patientSessionClicked(string activeInstitution, string activeStudy, string activeSeries, string activeFrameOfRefence, string viewLayout)

    title: qsTr("Sessions")

    ListView {
        anchors.fill: parent
        model: sessionModel
        delegate: ToolBoxRow {
            width: ListView.view.width
            height: screenProperties.dp(70)
            title: model.Name !== undefined ? model.Name : ""
            subtitle: model.Date !== undefined ? model.Date : ""
            actionIcon: "qrc:/icons/delete.png"
            onClicked: toolbox.patientSessionClicked(model.ActiveInstitution, model.ActiveStudy, model.ActiveSeries,
                                                     model.ActiveFrameOfReference, model.ViewLayout)
            onActionClicked: toolbox.deletePatientSessionClicked(model.Uid)
        }
    }
}
