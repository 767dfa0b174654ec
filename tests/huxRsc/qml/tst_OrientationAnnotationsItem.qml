import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The orientation annotations: each corner mark sits in its own corner with
// its white bars along the outer edges, and the letters read as given.
Item {
    id: root
    width: 200
    height: 200

    TestCase {
        id: testCase
        name: "OrientationAnnotationsItem"
        when: windowShown

        // 100 by 100 with 12 px corners: the white bars are 4 px wide, 1 px in from the edge
        function test_corner_data() {
            return [
                { tag: "top left", corner: 0, barX: 1, barY: 1 },
                { tag: "top right", corner: 1, barX: 95, barY: 1 },
                { tag: "bottom left", corner: 2, barX: 1, barY: 95 },
                { tag: "bottom right", corner: 3, barX: 95, barY: 95 }
            ];
        }

        function test_corner(data) {
            var item = Documents.create(testCase, root, "touchless/items/OrientationAnnotationsItem.qml");
            var corner = Documents.find(item, "corner" + data.corner);
            verify(corner !== null);
            var vertical = Documents.find(corner, "verticalBar");
            var horizontal = Documents.find(corner, "horizontalBar");
            compare(vertical.mapToItem(item, 0, 0).x, data.barX);
            compare(horizontal.mapToItem(item, 0, 0).y, data.barY);
            compare(vertical.height, 12);
            compare(horizontal.width, 12);
            item.destroy();
        }

        function test_letters() {
            var item = Documents.create(testCase, root, "touchless/items/OrientationAnnotationsItem.qml",
                                        { northDirection: "A", southDirection: "P", westDirection: "R",
                                          eastDirection: "L" });
            compare(Documents.visibleTexts(item), ["A", "P", "R", "L", "+"]);
            item.destroy();
        }
    }
}
