import QtQuick 1.1
import PacsItem 1.0
import "../../common"

// A series of the touch-mode strip: modality, date, slice count, study,
// series, sub-series and its download progress.
Rectangle {
    id: series
    property string modality: ""
    property string itemDate: ""
    property int sliceCount: 0
    property string studyName: ""
    property string seriesName: ""
    property int subSeriesCount: 0
    property int downloadState: PacsItem.Idle
    property int downloadProgress: 0
    property bool selected: false

    signal clicked()

    // "<date> - <n> slices", without the count and the dash when there are no slices
    function dateLine() {
        return sliceCount > 0 ? itemDate + " - " + sliceCount + qsTr(" slices") : itemDate;
    }

    width: 260
    height: 200
    radius: 6
    color: selected ? "#007BA1" : "#414141"

    Column {
        anchors { fill: parent; margins: 10 }
        spacing: 2
        Text { text: qsTr("Modality:") + " " + series.modality; textFormat: Text.PlainText; color: "white"; font.pixelSize: 15 }
        Text { objectName: "dateLine"; text: qsTr("Date:") + " " + series.dateLine(); textFormat: Text.PlainText; color: "white"; font.pixelSize: 15 }
        Text { width: parent.width; text: qsTr("Study:") + " " + series.studyName; textFormat: Text.PlainText; color: "white"; font.pixelSize: 15; elide: Text.ElideRight }
        Text { width: parent.width; text: qsTr("Series:") + " " + series.seriesName; textFormat: Text.PlainText; color: "white"; font.pixelSize: 15; elide: Text.ElideRight }
        Text { text: series.subSeriesCount + qsTr(" subseries"); visible: series.subSeriesCount > 1; color: "white"; font.pixelSize: 15 }
        ProgressBar { width: parent.width; value: series.downloadProgress; visible: series.downloadProgress < 100 }
        Text {
            visible: series.downloadProgress < 100
            text: series.downloadState === PacsItem.Suspended ? qsTr("suspended") : qsTr("downloading")
            color: "white"
            font.pixelSize: 12
        }
    }
    MouseArea { anchors.fill: parent; onClicked: series.clicked() }
}
