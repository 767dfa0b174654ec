import QtQuick 1.1
import "../delegates"

// The meshes of the 3D view: a click shows or hides one.
ToolBox {
    id: toolbox

    signal requestItemVisibility(bool show, int id)
    signal requestItemOpacity(real opacity, int id)

    title: qsTr("Meshes")

    ListView {
        anchors.fill: parent
        model: meshModel
        delegate: ToolBoxRow {
            width: ListView.view.width
            height: screenProperties.dp(45)
            title: model.Name !== undefined ? model.Name : ""
            current: model.Visible === true
            onClicked: toolbox.requestItemVisibility(model.Visible !== true, model.Id)
        }
    }
}
