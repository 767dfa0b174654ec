import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A framed one-line input; Return or Enter emits accepted(). The frame turns
// blue while the input has the focus.
Rectangle {
    id: field
    property alias text: input.text
    property alias validator: input.validator
    property alias maximumLength: input.maximumLength
    property alias inputFocus: input.focus

    signal accepted()

    height: screenProperties.dp(26)
    color: "white"
    border { width: 1; color: input.activeFocus ? Constants.wbqBlue3 : Constants.wbqGrey1 }

    TextInput {
        id: input
        objectName: "input"
        anchors { fill: parent; margins: 4 }
        font.pixelSize: screenProperties.sp(12)
        Keys.onReturnPressed: field.accepted()
        Keys.onEnterPressed: field.accepted()
    }
}
