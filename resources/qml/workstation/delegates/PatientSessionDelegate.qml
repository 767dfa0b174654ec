import QtQuick 1.1

// A saved session of the patient: its name and date; a click reopens it, the
// bin deletes it.
ToolBoxRow {
    id: session
    property string date: ""

    signal deleteClicked()

    height: screenProperties.dp(70)
    subtitle: date
    actionIcon: "qrc:/icons/delete.png"
    onActionClicked: deleteClicked()
}
