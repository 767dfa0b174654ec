import QtQuick 1.1
import "../delegates"
import "../../scripts/constants.js" as Constants

// The PACS nodes, as a row or a column of tiles; the cloud tile logs in or out.
Rectangle {
    id: nodeList
    property bool showSelectedOnly: true
    property bool selectionEditable: false
    property int orientation: ListView.Horizontal
    property color backgroundColor: Constants.wbqGrey4
    property string defaultCloudUser: ""
    property variant nodes: nodeModel

    signal cloudLogoutRequest()
    signal cloudLoginRequest()

    color: backgroundColor
    height: screenProperties.dp(40)

    ListView {
        anchors.fill: parent
        orientation: nodeList.orientation
        spacing: 4
        model: nodeList.nodes
        delegate: PacsNodeDelegate {
            objectName: "node" + index
            property bool shown: !nodeList.showSelectedOnly || model.Selected === true
            width: shown ? screenProperties.dp(120) : 0
            height: shown ? screenProperties.dp(36) : 0
            visible: shown
            selected: model.Selected === true
            name: model.IsCloud === true && nodeList.defaultCloudUser !== "" ? nodeList.defaultCloudUser : (model.Name !== undefined ? model.Name : "")
            onClicked: {
                if (model.IsCloud === true) {
                    if (screenProperties.isCloudCapable && model.LoggedIn === true)
                        nodeList.cloudLogoutRequest();
                    else
                        nodeList.cloudLoginRequest();
                }
            }
        }
    }
}
