import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// The PACS nodes, as a row or a column of tiles; the cloud tile logs in or out.
Rectangle {
    id: nodeList
    property bool showSelectedOnly: true
    property bool selectionEditable: false
    property int orientation: ListView.Horizontal
    property color backgroundColor: Constants.wbqGrey4
    property string defaultCloudUser: ""

    signal cloudLogoutRequest()
    signal cloudLoginRequest()

    color: backgroundColor
    height: screenProperties.dp(40)

    ListView {
        anchors.fill: parent
        orientation: nodeList.orientation
        spacing: 4
        model: nodeModel
        delegate: Rectangle {
            property bool shown: !nodeList.showSelectedOnly || model.Selected === true
            width: shown ? screenProperties.dp(120) : 0
            height: shown ? screenProperties.dp(36) : 0
            visible: shown
            color: model.Selected === true ? Constants.wbqBlue4 : Constants.wbqGrey2
            Text {
                anchors { fill: parent; margins: 4 }
                text: model.IsCloud === true && nodeList.defaultCloudUser !== "" ? nodeList.defaultCloudUser : model.Name
                textFormat: Text.PlainText
                color: "white"
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
                font.pixelSize: screenProperties.sp(11)
            }
            MouseArea {
                anchors.fill: parent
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
}
