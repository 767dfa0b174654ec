import QtQuick 1.1
import "../delegates"
import "../../scripts/constants.js" as Constants

// The tags of the data, as a flow of labels with their counts; a click on a
// tag filters by it, and the filter field narrows the tags shown.
Rectangle {
    id: tagView
    property bool tagCountVisible: true
    property int maxContentHeight: screenProperties.dp(150)
    property bool useTagFilter: false
    property variant tags: tagModel

    signal tagClicked(variant uid)
    signal filterTextChanged(string text)

    color: Constants.wbqGrey3
    height: Math.min(maxContentHeight, column.height)

    Column {
        id: column
        width: parent.width
        spacing: 4
        Rectangle {
            width: parent.width
            height: tagView.useTagFilter ? screenProperties.dp(24) : 0
            visible: tagView.useTagFilter
            color: "white"
            TextInput {
                anchors { fill: parent; margins: 4 }
                onTextChanged: tagView.filterTextChanged(text)
            }
        }
        Flow {
            width: parent.width
            spacing: 4
            Repeater {
                model: tagView.tags
                TagDelegate {
                    objectName: "tag" + index
                    name: model.Name !== undefined ? model.Name : ""
                    count: tagView.tagCountVisible && model.Count !== undefined ? "" + model.Count : ""
                    onClicked: tagView.tagClicked(model.Uid)
                }
            }
        }
    }
}
