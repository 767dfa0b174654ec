import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The projection slider: the value on the track, and the value the host hears
// when the sled is released.
Item {
    id: root
    width: 400
    height: 200

    SignalSpy { id: valueSpy; signalName: "valueChanged" }

    TestCase {
        id: testCase
        name: "MipSlider"
        when: windowShown

        function test_releaseSetsTheRoundedValue_data() {
            return [
                { tag: "a quarter", fraction: 0.25, value: 25 },
                { tag: "three quarters", fraction: 0.75, value: 75 },
                { tag: "to the end", fraction: 2, value: 100 },
                { tag: "back to the start", fraction: -1, value: 0 }
            ];
        }

        function test_releaseSetsTheRoundedValue(data) {
            var slider = Documents.create(testCase, root, "workstation/items/MipSlider.qml",
                                          { width: 216, value: 50 });
            var sled = Documents.find(slider, "sled");
            var track = Documents.find(slider, "track");
            compare(sled.x, (track.width - sled.width) / 2, "value 50 lies in the middle");
            valueSpy.clear();
            valueSpy.target = slider;
            var start = sled.x + sled.width / 2;
            var travel = (track.width - sled.width) * data.fraction - sled.x;
            mousePress(track, start, track.height / 2);
            for (var step = 1; step <= 10; ++step)
                mouseMove(track, start + travel * step / 10, track.height / 2);
            compare(valueSpy.count, 0, "nothing while dragging");
            var released = sled.x;
            mouseRelease(track, start + travel, track.height / 2);
            // the drag starts past a threshold, so the sled may stop short of the pointer
            compare(slider.value, Math.round(released * 100 / (track.width - sled.width)));
            verify(Math.abs(slider.value - data.value) <= 10, slider.value);
            compare(valueSpy.count, data.value === 50 ? 0 : 1);
            slider.destroy();
        }
    }
}
