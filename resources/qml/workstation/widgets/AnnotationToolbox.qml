import QtQuick 1.1
import "../delegates"

// The annotations of the open views: a click shows one, the bin deletes it.
ToolBox {
    id: toolbox
    property variant annotations: annotationModel
    property bool canWriteAnnotations: false

    signal deleteAnnotationClicked(string uid)
    signal annotationClicked(string uid)
    signal annotationCopied(string uid)
    signal tagAdded(variant itemUid, string tagName)
    signal tagRemoved(variant itemUid, string tagName)

    title: qsTr("Annotations")

    ListView {
        anchors.fill: parent
        model: toolbox.annotations
        delegate: AnnotationDelegate {
            objectName: "annotation" + index
            width: ListView.view.width
            title: model.Name !== undefined ? model.Name : ""
            subtitle: model.Description !== undefined ? model.Description : ""
            tags: model.Tags !== undefined ? model.Tags : []
            writable: toolbox.canWriteAnnotations
            onClicked: toolbox.annotationClicked(model.Uid)
            onDeleteClicked: toolbox.deleteAnnotationClicked(model.Uid)
            onCopyClicked: toolbox.annotationCopied(model.Uid)
            onTagAdded: toolbox.tagAdded(model.Uid, tagName)
            onTagRemoved: toolbox.tagRemoved(model.Uid, tagName)
        }
    }
}
