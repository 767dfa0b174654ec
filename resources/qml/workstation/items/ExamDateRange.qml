import QtQuick 1.1
import "../../common"

// "Exam date within" N "days of" a date, the date starting at today.
// range() gives { from, to } (the dates N days before and after), an empty
// object when no number of days is typed, or null when the number or the date
// is wrong (errorText then says which).
Row {
    id: examRange
    property alias days: daysField.text
    property string errorText: ""

    signal accepted()

    function range() {
        errorText = "";
        if (daysField.text === "")
            return {};
        if (!/^\d+$/.test(daysField.text)) {
            errorText = qsTr("Invalid number of days");
            return null;
        }
        var around = aroundDate.date();
        if (around === null) {
            errorText = qsTr("Invalid exam date (dd/mm/yyyy)");
            return null;
        }
        var days = Number(daysField.text);
        return { from: new Date(around.getFullYear(), around.getMonth(), around.getDate() - days),
                 to: new Date(around.getFullYear(), around.getMonth(), around.getDate() + days) };
    }

    Component.onCompleted: aroundDate.setDate(new Date())

    spacing: screenProperties.dp(6)

    Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Exam date within"); color: "white"; font.pixelSize: screenProperties.sp(11) }
    SearchField {
        id: daysField
        objectName: "examDays"
        width: screenProperties.dp(40)
        maximumLength: 5
        validator: IntValidator { bottom: 0 }
        onAccepted: examRange.accepted()
    }
    Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("days of"); color: "white"; font.pixelSize: screenProperties.sp(11) }
    DateField { id: aroundDate; objectName: "examDate" }
}
