import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A series row of the patient data browser: description, modality, slice
// count and where the series lies. Its download progress runs from 0 to 100:
// at 100 it is local, below 1 remote, in between partly local. A click opens
// the series, a click with Ctrl emits ctrlClicked; the delete button is shown
// always, or only under the pointer when autoHideDeleteButton is set.
Rectangle {
    id: series
    property string description: ""
    property string modality: ""
    property int sliceCount: 0
    property real downloadProgress: 0
    property bool focused: false
    property bool hovered: false
    property bool included: false
    property bool autoHideDeleteButton: false
    property string localState: downloadProgress >= 100 ? "local" : downloadProgress < 1 ? "remote" : "partial"

    signal clicked()
    signal ctrlClicked()
    signal removeClicked()

    height: screenProperties.dp(70)
    color: focused ? Constants.wbqBlue4
                   : hovered || rowMouse.containsMouse ? Constants.seriesPlainColorHover : Constants.seriesPlainColorDefault
    border { width: 1; color: Constants.wbqGrey4 }

    MouseArea {
        id: rowMouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: {
            if (mouse.modifiers & Qt.ControlModifier)
                series.ctrlClicked();
            else
                series.clicked();
        }
    }
    Rectangle {
        objectName: "includedMark"
        width: screenProperties.dp(4)
        height: parent.height
        color: Constants.wbqOrange1
        visible: series.included
    }
    Column {
        anchors { left: parent.left; leftMargin: screenProperties.dp(10); right: status.left; verticalCenter: parent.verticalCenter }
        Text {
            objectName: "description"
            width: parent.width
            text: series.description
            textFormat: Text.PlainText
            color: "white"
            elide: Text.ElideRight
            font.pixelSize: screenProperties.sp(12)
        }
        Text {
            objectName: "details"
            width: parent.width
            text: series.sliceCount > 0 ? series.modality + " - " + series.sliceCount + " " + qsTr("slices") : series.modality
            textFormat: Text.PlainText
            color: "#b0b0b0"
            elide: Text.ElideRight
            font.pixelSize: screenProperties.sp(10)
        }
    }
    Row {
        id: status
        anchors { right: parent.right; rightMargin: screenProperties.dp(6); verticalCenter: parent.verticalCenter }
        spacing: screenProperties.dp(4)
        Text {
            objectName: "localState"
            anchors.verticalCenter: parent.verticalCenter
            text: series.localState === "local" ? qsTr("local") : series.localState === "remote" ? qsTr("remote")
                                                                                                 : Math.floor(series.downloadProgress) + "%"
            color: "white"
            font.pixelSize: screenProperties.sp(10)
        }
        Image {
            objectName: "deleteButton"
            width: screenProperties.dp(20); height: width
            source: "qrc:/icons/delete.png"
            visible: !series.autoHideDeleteButton || rowMouse.containsMouse || deleteMouse.containsMouse
            MouseArea { id: deleteMouse; anchors.fill: parent; hoverEnabled: true; onClicked: series.removeClicked() }
        }
    }
}
