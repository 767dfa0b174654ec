import QtQuick 1.1
import "../delegates"

// The annotations of the open views: a click shows one, the bin deletes it.
ToolBox {
    id: toolbox
    property bool canWriteAnnotations: false

    signal deleteAnnotationClicked(string uid)
    signal annotationClicked(string uid)
    signal annotationCopied(string uid)
    signal tagAdded(variant itemUid, string tagName)
    signal tagRemoved(variant itemUid, string tagName)

    title: qsTr("Annotations")

    ListView {
        anchors.fill: parent
        model: annotationModel
        delegate: ToolBoxRow {
            width: ListView.view.width
            height: screenProperties.dp(75)
            title: model.Name !== undefined ? model.Name : ""
            subtitle: model.Description !== undefined ? model.Description : ""
            actionIcon: toolbox.canWriteAnnotations ? "qrc:/icons/delete.png" : ""
            onClicked: toolbox.annotationClicked(model.Uid)
            onActionClicked: toolbox.deleteAnnotationClicked(model.Uid)
        }
    }
}
