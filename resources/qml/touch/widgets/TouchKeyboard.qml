import QtQuick 1.1
import "../items"

// The keyboard of the touch mode: 70 px keys in azerty or qwerty rows, with
// "Espace", "Eff." (clear) and "Entree".
Item {
    id: keyboard
    property string layout: "azerty"
    property int keySize: 70

    signal keyPressed(string key)
    signal enterPressed()
    signal clearPressed()
    signal backspacePressed()

    function switchToAzerty() { layout = "azerty"; }
    function switchToQwerty() { layout = "qwerty"; }

    function rows() {
        if (layout === "qwerty")
            return ["qwertyuiop", "asdfghjkl", "zxcvbnm"];
        return ["azertyuiop", "qsdfghjklm", "wxcvbn"];
    }

    width: 11 * keySize
    height: 4 * keySize

    Column {
        Repeater {
            model: keyboard.rows()
            Row {
                objectName: "row" + index
                x: index * keyboard.keySize / 2
                Repeater {
                    model: modelData.split("")
                    TouchKey { width: keyboard.keySize; height: keyboard.keySize; key: modelData; onClicked: keyboard.keyPressed(key) }
                }
            }
        }
        Row {
            TouchKey { width: 2 * keyboard.keySize; height: keyboard.keySize; text: "Eff."; onClicked: keyboard.clearPressed() }
            TouchKey { width: 5 * keyboard.keySize; height: keyboard.keySize; key: " "; text: "Espace"; onClicked: keyboard.keyPressed(key) }
            TouchKey { width: keyboard.keySize; height: keyboard.keySize; text: "\u2190"; onClicked: keyboard.backspacePressed() }
            TouchKey { width: 2 * keyboard.keySize; height: keyboard.keySize; text: "Entree"; onClicked: keyboard.enterPressed() }
        }
    }
}
