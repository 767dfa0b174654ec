import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// A column of the touchless menu: the arrows that tell more rows lie above or
// below, and the scroll that starts while the cursor rests near an end.
Item {
    id: root
    width: 400
    height: 800

    HostRowsModel { id: rows }

    TestCase {
        id: testCase
        name: "MenuList"
        when: windowShown

        // a list of count rows, 60 px each
        function createList(count, height) {
            rows.clear();
            for (var i = 0; i < count; ++i)
                rows.append({ name: "row " + i });
            return Documents.create(testCase, root, "touchless/components/MenuList.qml",
                                    { width: 300, height: height, model: rows });
        }

        function test_arrows_data() {
            return [
                { tag: "rows fit", count: 6, height: 400, contentY: 0, up: false, down: false },
                { tag: "5 px taller, at the top", count: 6, height: 355, contentY: 0, up: false, down: false },
                { tag: "5 px taller, at the end", count: 6, height: 355, contentY: 5, up: false, down: false },
                { tag: "6 px taller, at the top", count: 6, height: 354, contentY: 0, up: false, down: true },
                { tag: "6 px taller, at the end", count: 6, height: 354, contentY: 6, up: true, down: false },
                { tag: "in the middle", count: 20, height: 300, contentY: 450, up: true, down: true }
            ];
        }

        function test_arrows(data) {
            var list = createList(data.count, data.height);
            list.contentY = data.contentY;
            compare(Documents.find(list, "arrowUp").visible, data.up, "up arrow");
            compare(Documents.find(list, "arrowDown").visible, data.down, "down arrow");
            list.destroy();
        }

        function test_arrowsStayAtTheEndsWhenScrolled() {
            var list = createList(20, 300);
            list.contentY = 600;
            var up = Documents.find(list, "arrowUp");
            var down = Documents.find(list, "arrowDown");
            // the arrows are turned about their centres
            compare(up.mapToItem(list, up.width / 2, up.height / 2).y, up.height / 2);
            compare(down.mapToItem(list, down.width / 2, down.height / 2).y, 300 - down.height / 2);
            list.destroy();
        }

        // 8 rows in 300 px: 180 px to scroll; the tenths end at 30 and 270
        function test_edgeBands_data() {
            return [
                { tag: "top", y: 0, destination: 0 },
                { tag: "just inside the top tenth", y: 29.9, destination: 0 },
                { tag: "on the top tenth's edge", y: 30, destination: -1 },
                { tag: "middle", y: 150, destination: -1 },
                { tag: "on the bottom tenth's edge", y: 270, destination: -1 },
                { tag: "just inside the bottom tenth", y: 270.1, destination: 180 },
                { tag: "bottom", y: 300, destination: 180 },
                { tag: "below the list", y: 301, destination: -1 }
            ];
        }

        function test_edgeBands(data) {
            var list = createList(8, 300);
            list.contentY = 90;
            list.edgeScroll(data.y);
            compare(Documents.find(list, "scroller").destination, data.destination);
            compare(list.contentY, 90, "nothing moves before the delay");
            list.stopScrolling();
            list.destroy();
        }

        function test_noScrollWhenTheRowsFit() {
            var list = createList(4, 300);
            list.edgeScroll(295);
            verify(!list.scrolling);
            list.destroy();
        }

        function test_scrollsToTheEndAndBack() {
            var list = createList(8, 300);
            var scroller = Documents.find(list, "scroller");
            list.edgeScroll(295);
            verify(list.scrolling);
            tryCompare(list, "contentY", 180, 5000);
            compare(scroller.duration, 180 * 2.5, "2.5 ms per pixel");
            list.edgeScroll(5);
            tryCompare(list, "contentY", 0, 5000);
            compare(scroller.duration, 180 * 2.5);
            list.destroy();
        }

        function test_leavingTheBandStopsTheList() {
            var list = createList(40, 300);
            list.edgeScroll(295);
            tryVerify(function() { return list.contentY > 0; }, 5000);
            list.edgeScroll(150);
            verify(!list.scrolling);
            var stoppedAt = list.contentY;
            verify(stoppedAt > 0 && stoppedAt < 40 * 60 - 300, "stopped on the way: " + stoppedAt);
            list.destroy();
        }
    }
}
