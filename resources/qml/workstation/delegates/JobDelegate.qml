import QtQuick 1.1
import "../../common"

// A running job: its name and progress (0 to 100), and a cancel button.
ToolBoxRow {
    id: job
    property int progress: 0

    signal cancelClicked()

    height: screenProperties.dp(35)
    subtitle: progress + "%"
    actionIcon: "qrc:/icons/cancel.png"
    onActionClicked: cancelClicked()

    ProgressBar {
        objectName: "progressBar"
        anchors { right: parent.right; rightMargin: screenProperties.dp(32); verticalCenter: parent.verticalCenter }
        width: parent.width / 3
        height: screenProperties.dp(8)
        value: Math.max(0, Math.min(100, job.progress))
    }
}
