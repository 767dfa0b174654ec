import QtQuick 2.0
import QtTest 1.0
import HuxHostModels 1.0
import "documents.js" as Documents

// Which button of a finger-hover tool box is under the finger, and how the
// buttons swell around it.
Item {
    id: root
    width: 600
    height: 900

    HostRowsModel {
        id: buttons
        rows: [ { name: "one" }, { name: "two" }, { name: "three" }, { name: "four" } ]
    }

    TestCase {
        id: testCase
        name: "GenericToolbox"
        when: windowShown

        function createToolbox() {
            var toolbox = Documents.create(testCase, root, "veltaptouch/widgets/GenericToolbox.qml",
                                           { width: 400, height: 800, internalModel: buttons, scrollable: false });
            tryVerify(function() { return toolbox.buttonAt(3) !== null; });
            return toolbox;
        }

        // offset: the pointer's distance from the centre of button 1, in button heights
        function test_pointerBand_data() {
            return [
                { tag: "at the centre", offset: 0, current: 1 },
                { tag: "half a height above", offset: -0.5, current: 1 },
                { tag: "just short of half a height below", offset: 0.49, current: 1 },
                { tag: "half a height below", offset: 0.5, current: 2 },
                { tag: "just over half a height above", offset: -0.51, current: 0 }
            ];
        }

        function test_pointerBand(data) {
            var toolbox = createToolbox();
            var button = toolbox.buttonAt(1);
            var centre = button.mapToItem(toolbox, 0, button.height / 2).y;
            toolbox.updateInteraction(50, centre + data.offset * button.height, 1.0, false);
            compare(toolbox.currentItemIndex, data.current);
            for (var i = 0; i < 4; ++i) {
                var magnified = toolbox.buttonAt(i).heightScale > 1;
                compare(magnified, i === data.current, "button " + i + " height scale");
            }
            toolbox.destroy();
        }

        function test_widthScale() {
            var toolbox = createToolbox();
            var button = toolbox.buttonAt(1);
            var centre = button.mapToItem(toolbox, 0, button.height / 2).y;
            toolbox.updateInteraction(50, centre, 1.0, false);
            fuzzyCompare(button.widthScale, 1.25, 1e-9);
            compare(button.heightScale, 1 + 3 * 0.25);
            // sigma is half a height: one height away gives exp(-2), four heights is beyond 3 sigma
            fuzzyCompare(toolbox.buttonAt(2).widthScale, 1 + 0.25 * Math.exp(-2), 1e-9);
            compare(toolbox.buttonAt(3).widthScale, 1);
            toolbox.updateInteraction(50, centre, 0.0, false);
            for (var i = 0; i < 4; ++i)
                compare(toolbox.buttonAt(i).widthScale, 1, "nothing magnified at distance 0");
            toolbox.destroy();
        }
    }
}
