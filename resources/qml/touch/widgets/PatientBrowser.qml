import QtQuick 1.1
import "../components"
import "../../common"

// The touch-mode patient grid (four columns) with the on-screen keyboard that
// slides in from the bottom.
Rectangle {
    id: browser
    property alias keyboardState: keyboardArea.state
    property alias layout: keyboard.layout
    property variant patientRows: patientModel

    signal patientSelected(string patientId, string patientName, string gender, string dob, string institutionUid)
    signal keyPressed(string key)
    signal enterPressed()
    signal clearPressed()
    signal backspacePressed()

    color: "#212121"
    clip: true

    GridView {
        id: grid
        objectName: "patientGrid"
        anchors.fill: parent
        cellWidth: width / 4
        cellHeight: 100
        model: browser.patientRows
        delegate: PatientBrowserDelegate {
            width: grid.cellWidth
            height: grid.cellHeight
            patientName: PatientName
            onClicked: browser.patientSelected(PatientID, PatientName, Gender, DateOfBirth, InstitutionUid)
        }
    }
    Item {
        id: keyboardArea
        objectName: "keyboardArea"
        width: keyboard.width
        height: keyboard.height
        anchors.horizontalCenter: parent.horizontalCenter
        state: "HIDDEN"
        TouchKeyboard {
            id: keyboard
            onKeyPressed: browser.keyPressed(key)
            onEnterPressed: browser.enterPressed()
            onClearPressed: browser.clearPressed()
            onBackspacePressed: browser.backspacePressed()
        }
        states: [
            State { name: "VISIBLE"; PropertyChanges { target: keyboardArea; y: browser.height - keyboardArea.height - 10 } },
            State { name: "HIDDEN"; PropertyChanges { target: keyboardArea; y: browser.height } }
        ]
        transitions: Transition { NumberAnimation { property: "y"; duration: 300; easing.type: Easing.Linear } }
    }
}
