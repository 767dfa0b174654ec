import QtQuick 1.1
import "../components"

// The horizontal strip of the study's series. When the first item is added,
// the current one is selected after 200 ms; a click selects a series.
Rectangle {
    id: view
    property string studyInstUID: ""
    property real position: strip.visibleArea.xPosition
    property real pageSize: strip.visibleArea.widthRatio
    property variant seriesRows: pacsModel

    signal serieSelected(string uid)

    function signalFirstItemAdded() { firstItemTimer.restart(); }
    function updateSeries(index) { strip.currentIndex = index; }
    function resetViews() { strip.currentIndex = -1; strip.contentX = 0; }
    function update(studyIndex) { resetViews(); }

    function selectCurrent() {
        if (strip.currentIndex < 0 && strip.count > 0)
            strip.currentIndex = 0;
        if (strip.currentItem)
            serieSelected(strip.currentItem.seriesUid);
    }

    color: "#212121"
    height: 220

    Timer { id: firstItemTimer; interval: 200; onTriggered: view.selectCurrent() }

    ListView {
        id: strip
        objectName: "seriesStrip"
        anchors { fill: parent; margins: 10 }
        orientation: ListView.Horizontal
        spacing: 10
        model: view.seriesRows
        // the first series may come alone or with others (a model reset)
        property int previousCount: 0
        onCountChanged: {
            if (previousCount === 0 && count > 0)
                view.signalFirstItemAdded();
            previousCount = count;
        }
        delegate: SeriesDelegate2 {
            property string seriesUid: InstUID
            modality: Modality
            itemDate: ItemDate
            sliceCount: SliceCount
            studyName: StudyName
            seriesName: SeriesName
            subSeriesCount: SubSeriesCount
            downloadState: DownloadState
            // not every host model has this role: read it where a missing role is undefined
            downloadProgress: model.DownloadProgress !== undefined ? model.DownloadProgress : 0
            selected: ListView.isCurrentItem
            onClicked: { strip.currentIndex = index; view.serieSelected(seriesUid); }
        }
    }
}
