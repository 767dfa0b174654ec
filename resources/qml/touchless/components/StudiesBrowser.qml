import QtQuick 1.1

// The studies part of the touchless menu: a column of studies and, once a
// study is current, the column of its series beside it. pointAt() takes the
// hand cursor: the row under it is reported, and each column scrolls while
// the cursor rests near one of its ends.
Item {
    id: browser
    property variant studiesModel
    property variant seriesModel
    property real listWidth: width / 2
    property int currentStudyIndex: -1
    property int currentSeriesIndex: -1

    // a study or a series row under the cursor or clicked
    signal studyPointed(int row)
    signal seriesPointed(int row)
    signal seriesClicked(int row)

    // x and y in the browser; false when the point lies right of both columns
    function pointAt(x, y) {
        if (x < listWidth) {
            seriesList.stopScrolling();
            studiesList.edgeScroll(y);
            var study = studiesList.rowAt(x, y);
            if (study >= 0 && study !== currentStudyIndex)
                studyPointed(study);
            return true;
        }
        if (x < 2 * listWidth) {
            studiesList.stopScrolling();
            seriesList.edgeScroll(y);
            var series = seriesList.rowAt(x - listWidth, y);
            if (series >= 0)
                seriesPointed(series);
            return true;
        }
        stopScrolling();
        return false;
    }

    // the values of a shown study or series row by role
    function studyEntry(row) {
        return studiesList.entryAt(row);
    }

    function seriesEntry(row) {
        return seriesList.entryAt(row);
    }

    function stopScrolling() {
        studiesList.stopScrolling();
        seriesList.stopScrolling();
    }

    // a newly chosen study shows its series from the top
    function showSeriesFromStart() {
        seriesList.contentY = 0;
    }

    MenuList {
        id: studiesList
        objectName: "studiesList"
        width: browser.listWidth
        height: browser.height
        model: browser.studiesModel
        textRole: "StudyDescription"
        currentIndex: browser.currentStudyIndex
        onRowClicked: browser.studyPointed(index)
    }
    MenuList {
        id: seriesList
        objectName: "seriesList"
        x: browser.listWidth
        width: browser.listWidth
        height: browser.height
        visible: browser.currentStudyIndex >= 0
        model: browser.seriesModel
        textRole: "SeriesDescription"
        currentIndex: browser.currentSeriesIndex
        onRowClicked: browser.seriesClicked(index)
    }
}
