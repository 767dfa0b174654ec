import QtQuick 2.0
import QtTest 1.0
import "documents.js" as Documents

// The letters the common on-screen keyboard shows, by layout and case.
Item {
    id: root
    width: 1200
    height: 400

    TestCase {
        id: testCase
        name: "TouchKeyboard"
        when: windowShown

        function createKeyboard(properties) {
            return Documents.create(testCase, root, "common/TouchKeyboard.qml", properties);
        }

        function find(item, objectName) {
            return Documents.find(item, objectName);
        }

        // the texts of the letter keys of one row, joined
        function rowText(keyboard, row) {
            var rowItem = find(keyboard, "row" + row);
            var texts = [];
            for (var i = 0; i < rowItem.children.length; ++i) {
                var key = rowItem.children[i];
                if (key.key !== undefined && key.key !== "" && key.objectName === "")
                    texts.push(key.text);
            }
            return texts.join("");
        }

        function countKeys(item) {
            var count = item.key !== undefined ? 1 : 0;
            for (var i = 0; i < item.children.length; ++i)
                count += countKeys(item.children[i]);
            return count;
        }

        function test_layout_data() {
            return [
                { tag: "azerty", layout: "azerty", caps: false, shift: false, rows: ["azertyuiop", "qsdfghjklm", "wxcvbn*-^"] },
                { tag: "qwerty", layout: "qwerty", caps: false, shift: false, rows: ["qwertyuiop", "asdfghjkl^", "zxcvbnm*-"] },
                { tag: "qwertz", layout: "qwertz", caps: false, shift: false, rows: ["qwertzuiop", "asdfghjkl^", "yxcvbnm*-"] },
                { tag: "unknown layout falls back to azerty", layout: "dvorak", caps: false, shift: false, rows: ["azertyuiop", "qsdfghjklm", "wxcvbn*-^"] },
                { tag: "caps lock", layout: "azerty", caps: true, shift: false, rows: ["AZERTYUIOP", "QSDFGHJKLM", "WXCVBN*-^"] },
                { tag: "shift", layout: "qwerty", caps: false, shift: true, rows: ["QWERTYUIOP", "ASDFGHJKL^", "ZXCVBNM*-"] },
                { tag: "caps lock and shift", layout: "qwertz", caps: true, shift: true, rows: ["qwertzuiop", "asdfghjkl^", "yxcvbnm*-"] }
            ];
        }

        function test_layout(data) {
            var keyboard = createKeyboard({ layout: data.layout, capsLockActive: data.caps, shiftActive: data.shift });
            for (var row = 0; row < 3; ++row)
                compare(rowText(keyboard, row), data.rows[row], "row " + row);
            compare(countKeys(keyboard), 46);
            compare(find(keyboard, "shiftKey").text, data.caps ? "\u21EA" : "\u21E7");
            keyboard.destroy();
        }

        SignalSpy { id: keySpy; signalName: "keyPressed" }

        function test_keysEmitWhatTheyShow() {
            var keyboard = createKeyboard({ layout: "qwerty", shiftActive: true });
            keySpy.clear();
            keySpy.target = keyboard;
            var rowItem = find(keyboard, "row0");
            mouseClick(rowItem.children[5]);
            mouseClick(find(keyboard, "spaceKey"));
            compare(keySpy.count, 2);
            compare(keySpy.signalArguments[0][0], "Y");
            compare(keySpy.signalArguments[1][0], " ");
            keyboard.layout = "azerty";
            compare(rowText(keyboard, 0), "AZERTYUIOP");
            keyboard.destroy();
        }
    }
}
