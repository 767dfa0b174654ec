import QtQuick 1.1

// Day, month and year inputs separated by "/"; a field's frame turns
// steel-blue while it has the focus.
Item {
    id: dateDialog
    property string day: ""
    property string month: ""
    property string year: ""

    // takes the texts typed into the three inputs
    function updateFields() {
        day = dayInput.text;
        month = monthInput.text;
        year = yearInput.text;
    }

    width: 170
    height: 30

    Row {
        anchors.fill: parent
        spacing: 4
        Rectangle {
            width: 40; height: dateDialog.height; color: "#212121"
            border { width: 1; color: dayInput.activeFocus ? "steelblue" : "#515151" }
            TextInput { id: dayInput; anchors { fill: parent; margins: 4 } color: "white"; maximumLength: 2; text: dateDialog.day }
        }
        Text { text: "/"; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        Rectangle {
            width: 40; height: dateDialog.height; color: "#212121"
            border { width: 1; color: monthInput.activeFocus ? "steelblue" : "#515151" }
            TextInput { id: monthInput; anchors { fill: parent; margins: 4 } color: "white"; maximumLength: 2; text: dateDialog.month }
        }
        Text { text: "/"; color: "white"; anchors.verticalCenter: parent.verticalCenter }
        Rectangle {
            width: 60; height: dateDialog.height; color: "#212121"
            border { width: 1; color: yearInput.activeFocus ? "steelblue" : "#515151" }
            TextInput { id: yearInput; anchors { fill: parent; margins: 4 } color: "white"; maximumLength: 4; text: dateDialog.year }
        }
    }
}
