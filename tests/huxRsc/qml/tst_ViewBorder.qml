import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// How far the bars of the touchless view border reach.
Item {
    id: root
    width: 400
    height: 200

    TestCase {
        id: testCase
        name: "ViewBorder"
        when: windowShown

        function test_bars_data() {
            return [
                { tag: "not interactive", interactive: false, alpha: 0.3, share: 1 },
                { tag: "interactive, none", interactive: true, alpha: 0, share: 0 },
                { tag: "interactive, half", interactive: true, alpha: 0.5, share: 0.5 },
                { tag: "interactive, full", interactive: true, alpha: 1, share: 1 }
            ];
        }

        function test_bars(data) {
            var border = Documents.create(testCase, root, "touchless/items/ViewBorder.qml",
                                          { width: 400, height: 200, interactive: data.interactive, alpha: data.alpha });
            var top = Documents.find(border, "topBar");
            var left = Documents.find(border, "leftBar");
            compare(top.width, 400 * data.share);
            compare(top.x, (400 - top.width) / 2, "grows from the middle");
            compare(left.height, 200 * data.share);
            compare(left.y, (200 - left.height) / 2);
            compare(Documents.find(border, "rightBar").color, top.color);
            border.destroy();
        }
    }
}
