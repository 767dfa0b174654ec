import QtQuick 1.1

// The on-screen keyboard: three letter rows whose letters follow the layout
// ("azerty", "qwerty" or "qwertz"), space, arrows, a numeric block and a hide
// key. Letters show in upper case when exactly one of caps lock and shift is on.
LayoutItem {
    id: keyboard
    property string layout: "azerty"
    property int keyHeight: 60
    property bool capsLockActive: false
    property bool shiftActive: false
    property bool upperCase: capsLockActive !== shiftActive

    signal keyPressed(string key)
    signal enterPressed()
    signal clearPressed()
    signal backspacePressed()
    signal hidePressed()
    signal shiftClicked()
    signal shiftPressAndHold()
    signal leftKeyPressed()
    signal rightKeyPressed()

    // the letters of one row (0 to 2) in the current layout, in lower case
    function rowLetters(row) {
        var rows;
        if (layout === "qwerty" || layout === "qwertz") {
            rows = [["q", "w", "e", "r", "t", "y", "u", "i", "o", "p"],
                    ["a", "s", "d", "f", "g", "h", "j", "k", "l", "^"],
                    ["z", "x", "c", "v", "b", "n", "m", "*", "-"]];
            if (layout === "qwertz") {
                rows[0][5] = "z";
                rows[2][0] = "y";
            }
        } else {
            rows = [["a", "z", "e", "r", "t", "y", "u", "i", "o", "p"],
                    ["q", "s", "d", "f", "g", "h", "j", "k", "l", "m"],
                    ["w", "x", "c", "v", "b", "n", "*", "-", "^"]];
        }
        return rows[row];
    }

    function shown(letter) {
        return upperCase ? letter.toUpperCase() : letter;
    }

    preferredSize: Qt.size(15 * keyHeight, 4 * keyHeight)
    width: 15 * keyHeight
    height: 4 * keyHeight

    Column {
        id: letterBlock
        Row {
            objectName: "row0"
            Repeater {
                model: keyboard.rowLetters(0)
                TouchKey { width: keyboard.keyHeight; height: keyboard.keyHeight; key: keyboard.shown(modelData); onClicked: keyboard.keyPressed(key) }
            }
            TouchKey {
                objectName: "backspaceKey"
                width: 2 * keyboard.keyHeight; height: keyboard.keyHeight; text: "\u232B"
                onClicked: keyboard.backspacePressed()
                onPressAndHold: keyboard.clearPressed()
            }
        }
        Row {
            objectName: "row1"
            x: keyboard.keyHeight / 2
            Repeater {
                model: keyboard.rowLetters(1)
                TouchKey { width: keyboard.keyHeight; height: keyboard.keyHeight; key: keyboard.shown(modelData); onClicked: keyboard.keyPressed(key) }
            }
            TouchKey {
                objectName: "enterKey"
                width: 1.5 * keyboard.keyHeight; height: keyboard.keyHeight; text: qsTr("Enter"); fontSize: 18
                onClicked: keyboard.enterPressed()
            }
        }
        Row {
            objectName: "row2"
            TouchKey {
                objectName: "shiftKey"
                width: 1.5 * keyboard.keyHeight; height: keyboard.keyHeight
                text: keyboard.capsLockActive ? "\u21EA" : "\u21E7"
                onClicked: keyboard.shiftClicked()
                onPressAndHold: keyboard.shiftPressAndHold()
            }
            Repeater {
                model: keyboard.rowLetters(2)
                TouchKey { width: keyboard.keyHeight; height: keyboard.keyHeight; key: keyboard.shown(modelData); onClicked: keyboard.keyPressed(key) }
            }
        }
        Row {
            objectName: "row3"
            x: 2 * keyboard.keyHeight
            TouchKey { objectName: "leftKey"; width: keyboard.keyHeight; height: keyboard.keyHeight; text: "\u2190"; onClicked: keyboard.leftKeyPressed() }
            TouchKey { objectName: "spaceKey"; width: 6 * keyboard.keyHeight; height: keyboard.keyHeight; key: " "; text: qsTr("Space"); fontSize: 18; onClicked: keyboard.keyPressed(key) }
            TouchKey { objectName: "rightKey"; width: keyboard.keyHeight; height: keyboard.keyHeight; text: "\u2192"; onClicked: keyboard.rightKeyPressed() }
        }
    }
    Grid {
        objectName: "numericBlock"
        anchors { left: letterBlock.right; leftMargin: keyboard.keyHeight / 2 }
        columns: 3
        Repeater {
            model: ["7", "8", "9", "4", "5", "6", "1", "2", "3", "0"]
            TouchKey { width: keyboard.keyHeight; height: keyboard.keyHeight; key: modelData; onClicked: keyboard.keyPressed(key) }
        }
        TouchKey {
            objectName: "hideKey"
            width: keyboard.keyHeight; height: keyboard.keyHeight; text: "\u21D3"
            onClicked: keyboard.hidePressed()
        }
    }
}
