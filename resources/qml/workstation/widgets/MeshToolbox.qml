import QtQuick 1.1
import "../delegates"

// The meshes of the 3D view: a click shows or hides one, its track sets its
// opacity.
ToolBox {
    id: toolbox
    property variant meshes: meshModel

    signal requestItemVisibility(bool show, int id)
    signal requestItemOpacity(real opacity, int id)

    title: qsTr("Meshes")

    ListView {
        anchors.fill: parent
        model: toolbox.meshes
        delegate: MeshDelegate {
            objectName: "mesh" + index
            width: ListView.view.width
            title: model.Name !== undefined ? model.Name : ""
            meshVisible: model.Visible === true
            meshOpacity: model.Opacity !== undefined ? model.Opacity : 1
            onClicked: toolbox.requestItemVisibility(!meshVisible, model.Id)
            onOpacityRequested: toolbox.requestItemOpacity(value, model.Id)
        }
    }
}
