import QtQuick 1.1
import "../delegates"

// The running jobs, each with its progress and a cancel button.
ToolBox {
    id: toolbox
    property variant jobs: jobModel

    signal cancelJobRequest(variant uid)

    title: qsTr("Jobs")

    ListView {
        anchors.fill: parent
        model: toolbox.jobs
        delegate: JobDelegate {
            objectName: "job" + index
            width: ListView.view.width
            title: model.Name !== undefined ? model.Name : ""
            progress: model.Progress !== undefined ? Math.round(model.Progress) : 0
            onCancelClicked: toolbox.cancelJobRequest(model.Uid)
        }
    }
}
