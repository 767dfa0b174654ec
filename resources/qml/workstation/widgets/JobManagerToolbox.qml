import QtQuick 1.1
import "../delegates"

// The running jobs, each with its progress and a cancel button.
ToolBox {
    id: toolbox

    signal cancelJobRequest(variant uid)

    title: qsTr("Jobs")

    ListView {
        anchors.fill: parent
        model: jobModel
        delegate: ToolBoxRow {
            width: ListView.view.width
            height: screenProperties.dp(35)
            title: model.Name !== undefined ? model.Name : ""
            subtitle: model.Progress !== undefined ? Math.round(model.Progress) + "%" : ""
            actionIcon: "qrc:/icons/cancel.png"
            onActionClicked: toolbox.cancelJobRequest(model.Uid)
        }
    }
}
