import QtQuick 1.1

// The study-fetch status panel, with the lists of unsupported and failed series.
LayoutItem {
    id: fetchWidget
    property bool fetching: false
    property bool fetchInProgress: false
    property bool studyIsLocal: false
    property bool allSeriesFailed: false
    property bool pacsUnreachable: false
    property color backgroundColor: "#212121"

    function addUnsupported(description) { unsupportedSeries.append({ description: description }); }
    function addFailed(description) { failedSeries.append({ description: description }); }
    function clear() {
        unsupportedSeries.clear();
        failedSeries.clear();
    }

    function headline() {
        if (pacsUnreachable)
            return qsTr("PACS could not be reached");
        if (allSeriesFailed)
            return qsTr("All series failed");
        if (fetchInProgress)
            return qsTr("Fetching series");
        if (fetching)
            return qsTr("Fetching<br>about to start");
        if (!studyIsLocal)
            return qsTr("More series<br>available");
        return "";
    }

    ListModel { id: unsupportedSeries }
    ListModel { id: failedSeries }

    Rectangle {
        anchors.fill: parent
        color: fetchWidget.backgroundColor
    }
    Column {
        anchors { fill: parent; margins: 10 }
        spacing: 6
        Text { objectName: "headline"; text: fetchWidget.headline(); textFormat: Text.StyledText; color: "white"; font.pixelSize: 22 }
        Text { text: qsTr("Select to fetch"); color: "white"; font.pixelSize: 15; visible: !fetchWidget.studyIsLocal && !fetchWidget.fetching }
        Text { text: qsTr("Unsupported series:"); color: "white"; font.pixelSize: 15; visible: unsupportedSeries.count > 0 }
        Repeater { model: unsupportedSeries; Text { text: description; textFormat: Text.PlainText; color: "white"; font.pixelSize: 15 } }
        Text { text: qsTr("Failed series:"); color: "white"; font.pixelSize: 15; visible: failedSeries.count > 0 }
        Repeater { model: failedSeries; Text { text: description; textFormat: Text.PlainText; color: "white"; font.pixelSize: 15 } }
    }
}
