import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A framed one-line input; Return or Enter emits accepted(). The frame turns
// blue while the input has the focus; the placeholder shows while it is empty.
Rectangle {
    id: field
    property alias text: input.text
    property alias validator: input.validator
    property alias maximumLength: input.maximumLength
    property alias inputFocus: input.focus
    property string placeholder: ""

    signal accepted()

    height: screenProperties.dp(26)
    color: "white"
    border { width: 1; color: input.activeFocus ? Constants.wbqBlue3 : Constants.wbqGrey1 }

    Text {
        objectName: "placeholder"
        anchors { fill: parent; margins: 4 }
        visible: input.text === "" && field.placeholder !== ""
        text: field.placeholder
        textFormat: Text.PlainText
        color: "#9a9a9a"
        font { pixelSize: screenProperties.sp(12); italic: true }
        elide: Text.ElideRight
    }
    TextInput {
        id: input
        objectName: "input"
        anchors { fill: parent; margins: 4 }
        font.pixelSize: screenProperties.sp(12)
        Keys.onReturnPressed: field.accepted()
        Keys.onEnterPressed: field.accepted()
    }
}
