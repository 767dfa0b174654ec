import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The timer frame that the hand-pose ring shows for a progress, and the hand shown.
Item {
    id: root
    width: 400
    height: 400

    TestCase {
        id: testCase
        name: "HandOpenPoseDetectionItem"
        when: windowShown

        function test_frame_data() {
            return [
                { tag: "0", progress: 0, frame: 52 },
                { tag: "2 rounds up", progress: 2, frame: 53 },
                { tag: "1 rounds down", progress: 1, frame: 52 },
                { tag: "50", progress: 50, frame: 65 },
                { tag: "99", progress: 99, frame: 77 },
                { tag: "100", progress: 100, frame: 77 }
            ];
        }

        function test_frame(data) {
            var item = Documents.create(testCase, root, "touchless/items/HandOpenPoseDetectionItem.qml",
                                        { progress: data.progress });
            compare(Documents.find(item, "progressRing").source.toString(),
                    "qrc:/icons/timer/circle_timer-1-" + data.frame + ".png");
            compare(Documents.find(item, "progressRing").status, Image.Ready, "the frame exists");
            item.destroy();
        }

        function test_hand() {
            var item = Documents.create(testCase, root, "touchless/items/HandOpenPoseDetectionItem.qml");
            var hand = Documents.find(item, "hand");
            var openHand = hand.source.toString();
            item.handPoseType = 1;
            verify(hand.source.toString() !== openHand, "the L-shaped hand differs from the open hand");
            compare(hand.transform[0].xScale, 1);
            item.handness = 1;
            compare(hand.transform[0].xScale, -1, "mirrored for the left hand");
            item.destroy();
        }
    }
}
