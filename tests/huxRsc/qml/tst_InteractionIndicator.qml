import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The countdown ring of the finger-hover interaction indicator.
Item {
    id: root
    width: 300
    height: 300

    SignalSpy { id: restoreSpy; signalName: "restoreInteraction" }

    TestCase {
        id: testCase
        name: "InteractionIndicator"
        when: windowShown

        // runs the countdown and returns the timer frames the ring showed, in order
        function framesShown(indicator) {
            var ring = Documents.find(indicator, "countdownRing");
            var frames = [];
            var recordFrame = function() {
                if (!indicator.timerActive)
                    return;
                var match = /circle_timer-1-(\d+)\.png$/.exec(ring.source.toString());
                frames.push(Number(match[1]));
            };
            ring.sourceChanged.connect(recordFrame);
            restoreSpy.clear();
            restoreSpy.target = indicator;
            indicator.timerActive = true;
            recordFrame();
            restoreSpy.wait(10000);
            return frames;
        }

        function expectedFrames(from, to) {
            var frames = [];
            for (var frame = from; frame !== to; frame += from < to ? 1 : -1)
                frames.push(frame);
            frames.push(to);
            return frames;
        }

        function test_countdown_data() {
            return [
                { tag: "counting down", increase: false, first: 77, last: 52 },
                { tag: "counting up", increase: true, first: 52, last: 77 }
            ];
        }

        function test_countdown(data) {
            var indicator = Documents.create(testCase, root, "veltaptouch/widgets/InteractionIndicator.qml",
                                             { increaseTimer: data.increase, timerInterval: 10 });
            var frames = framesShown(indicator);
            compare(frames.length, 26);
            compare(frames, expectedFrames(data.first, data.last));
            compare(restoreSpy.count, 1);
            verify(!indicator.timerActive);
            compare(indicator.countdown, data.first, "ready for the next countdown");
            indicator.destroy();
        }

        function test_defaultTakesAboutThreeSeconds() {
            var indicator = Documents.create(testCase, root, "veltaptouch/widgets/InteractionIndicator.qml");
            compare(indicator.timerInterval, 120);
            var started = Date.now();
            compare(framesShown(indicator).length, 26);
            var elapsed = Date.now() - started;
            verify(elapsed >= 26 * 120 - 20, "restored after " + elapsed + " ms");
            indicator.destroy();
        }

        function test_stoppingResetsTheRing() {
            var indicator = Documents.create(testCase, root, "veltaptouch/widgets/InteractionIndicator.qml",
                                             { timerInterval: 10 });
            restoreSpy.clear();
            restoreSpy.target = indicator;
            indicator.timerActive = true;
            tryVerify(function() { return indicator.countdown < 70; }, 5000);
            indicator.timerActive = false;
            compare(indicator.countdown, 77);
            compare(Documents.find(indicator, "countdownRing").source.toString(),
                    "qrc:/icons/timer/circle_timer-1-77.png");
            compare(restoreSpy.count, 0);
            indicator.destroy();
        }
    }
}
