import QtQuick 1.1
import "../delegates"

// The saved sessions of the patient: a click reopens one, the bin deletes it.
ToolBox {
    id: toolbox
    property variant sessions: sessionModel

    signal deletePatientSessionClicked(string uid)
    signal patientSessionClicked(string activeInstitution, string activeStudy, string activeSeries, string activeFrameOfRefence, string viewLayout)

    title: qsTr("Sessions")

    ListView {
        anchors.fill: parent
        model: toolbox.sessions
        delegate: PatientSessionDelegate {
            objectName: "session" + index
            width: ListView.view.width
            title: model.Name !== undefined ? model.Name : ""
            date: model.Date !== undefined ? model.Date : ""
            onClicked: toolbox.patientSessionClicked(model.ActiveInstitution, model.ActiveStudy, model.ActiveSeries,
                                                     model.ActiveFrameOfReference, model.ViewLayout)
            onDeleteClicked: toolbox.deletePatientSessionClicked(model.Uid)
        }
    }
}
