import QtQuick 1.1
import "../items"
import "../../scripts/constants.js" as Constants

// An annotation of the annotation tool box: its name, description and tags.
// A click shows it, the copy button copies it. Where annotations may be
// written, the bin deletes it, the cross of a tag removes the tag and the tag
// field adds the tag typed (leading and trailing blanks dropped; an empty or
// already present tag is not added).
ToolBoxRow {
    id: annotation
    property variant tags: []
    property bool writable: false

    signal copyClicked()
    signal deleteClicked()
    signal tagAdded(string tagName)
    signal tagRemoved(string tagName)

    function addTag(text) {
        var tag = text.replace(/^\s+|\s+$/g, "");
        if (tag === "")
            return false;
        for (var i = 0; i < tags.length; ++i) {
            if (tags[i] === tag)
                return false;
        }
        tagAdded(tag);
        return true;
    }

    height: screenProperties.dp(75)
    actionIcon: writable ? "qrc:/icons/delete.png" : ""
    onActionClicked: deleteClicked()

    Image {
        objectName: "copyButton"
        anchors { right: parent.right; rightMargin: screenProperties.dp(32); top: parent.top; topMargin: screenProperties.dp(6) }
        width: screenProperties.dp(20); height: width
        source: "qrc:/icons/page_white.png"
        MouseArea { anchors.fill: parent; onClicked: annotation.copyClicked() }
    }
    Row {
        anchors { left: parent.left; leftMargin: 6; bottom: parent.bottom; bottomMargin: 4 }
        spacing: 4
        Repeater {
            model: annotation.tags
            TagDelegate {
                objectName: "tag_" + modelData
                name: modelData
                removable: annotation.writable
                onRemoveClicked: annotation.tagRemoved(modelData)
            }
        }
        SearchField {
            id: tagField
            objectName: "tagField"
            width: screenProperties.dp(80)
            height: screenProperties.dp(20)
            visible: annotation.writable
            onAccepted: {
                if (annotation.addTag(text))
                    text = "";
            }
        }
    }
}
