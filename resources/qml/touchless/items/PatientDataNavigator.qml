import QtQuick 1.1
import "../components"

// A path of five series thumbnails over pacsModel with the current one held in
// the middle; it fades in within 100 ms and out over 2500 ms.
Rectangle {
    id: navigator
    property int itemCount: pathView.count
    property int currentSeriesIndex: 0
    property real itemMiniHeight: height / 5
    property real itemMiniWidth: itemMiniHeight
    property string seriesInstUID: ""
    property bool mini: false
    property variant currentItem: pathView.currentItem
    property variant seriesListModel: pacsModel

    color: "transparent"
    state: "HIDDEN"

    PathView {
        id: pathView
        anchors.fill: parent
        model: navigator.seriesListModel
        pathItemCount: 5
        interactive: false
        currentIndex: navigator.currentSeriesIndex
        preferredHighlightBegin: 0.5
        preferredHighlightEnd: 0.5
        path: Path {
            startX: navigator.width / 2; startY: 0
            PathLine { x: navigator.width / 2; y: navigator.height }
        }
        delegate: SeriesThumbnail {
            width: navigator.itemMiniWidth
            height: navigator.itemMiniHeight
            seriesName: model.SeriesName !== undefined ? model.SeriesName : ""
            modality: model.Modality !== undefined ? model.Modality : ""
            downloadState: model.DownloadState !== undefined ? model.DownloadState : 0
            instUid: model.InstUID !== undefined ? model.InstUID : ""
            current: PathView.isCurrentItem
            // the current thumbnail reports its series, whatever kind of model the host gives
            onCurrentChanged: if (current) navigator.seriesInstUID = instUid
            Component.onCompleted: if (current) navigator.seriesInstUID = instUid
        }
        onCountChanged: if (count === 0) navigator.seriesInstUID = ""
    }

    states: [
        State { name: "VISIBLE"; PropertyChanges { target: navigator; opacity: 1 } },
        State { name: "HIDDEN"; PropertyChanges { target: navigator; opacity: 0 } }
    ]
    transitions: [
        Transition { to: "VISIBLE"; NumberAnimation { property: "opacity"; duration: 100 } },
        Transition { to: "HIDDEN"; NumberAnimation { property: "opacity"; duration: 2500 } }
    ]
}
