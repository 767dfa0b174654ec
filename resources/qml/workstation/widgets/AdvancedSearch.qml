import QtQuick 1.1
import "../items"
import "../../common"
import "../../scripts/constants.js" as Constants

// The advanced patient search: patient name, patient ID, study description,
// date of birth, modalities and an exam date range ("Exam date within N days
// of" a date). Search (or Return in a field) checks the dates and hands the
// host one query:
//   { patientName, patientId, studyDescription,
//     dateOfBirth: "yyyyMMdd" or "",
//     modalities: the chosen modality texts, empty for all of them,
//     examDateFrom, examDateTo: "yyyyMMdd", both "" without a range }
// A date that is not a real dd/mm/yyyy date (or a birth date after today)
// stops the search and is named in the error line.
Rectangle {
    id: search
    property alias patientName: nameField.text
    property alias patientId: idField.text
    property alias studyDescription: descriptionField.text
    property alias examDateRangeDays: daysField.text
    // the chosen modalities; empty means "All"
    property variant modalities: []
    property string errorText: ""

    signal advancedQuery(variant query)

    function modalityNames() {
        return ["CR", "CT", "MG", "MR", "NM", "PT", "US", "XA", "Other"];
    }

    function isModalityChosen(name) {
        return name === "All" ? modalities.length === 0 : modalities.indexOf(name) >= 0;
    }

    // "All" clears the choice; another button toggles its modality, and the
    // choice falls back to all when the last one is released
    function chooseModality(name) {
        if (name === "All") {
            modalities = [];
            return;
        }
        var chosen = [];
        for (var i = 0; i < modalities.length; ++i) {
            if (modalities[i] !== name)
                chosen.push(modalities[i]);
        }
        if (chosen.length === modalities.length)
            chosen.push(name);
        // keep the buttons' order, whatever the order of the clicks
        var names = modalityNames();
        chosen.sort(function(a, b) { return names.indexOf(a) - names.indexOf(b); });
        modalities = chosen;
    }

    // the date of day/month/year texts, or null when they are not a real date;
    // the year needs four digits
    function parseDate(day, month, year) {
        if (!/^\d{1,2}$/.test(day) || !/^\d{1,2}$/.test(month) || !/^\d{4}$/.test(year))
            return null;
        var d = Number(day), m = Number(month), y = Number(year);
        var date = new Date(2000, 0, 1);
        date.setFullYear(y, m - 1, d);
        if (date.getFullYear() !== y || date.getMonth() !== m - 1 || date.getDate() !== d)
            return null;
        return date;
    }

    function twoDigits(n) {
        return n < 10 ? "0" + n : "" + n;
    }

    function dicomDate(date) {
        var year = "" + date.getFullYear();
        while (year.length < 4)
            year = "0" + year;
        return year + twoDigits(date.getMonth() + 1) + twoDigits(date.getDate());
    }

    function isEmptyDate(dialog) {
        return dialog.day === "" && dialog.month === "" && dialog.year === "";
    }

    // the query of the fields, or null (with errorText set) when a date is wrong
    function buildQuery() {
        birthDate.updateFields();
        examDate.updateFields();
        var result = { patientName: nameField.text, patientId: idField.text,
                       studyDescription: descriptionField.text, dateOfBirth: "",
                       modalities: modalities.slice(0), examDateFrom: "", examDateTo: "" };
        if (!isEmptyDate(birthDate)) {
            var born = parseDate(birthDate.day, birthDate.month, birthDate.year);
            if (born === null || born > new Date()) {
                errorText = qsTr("Invalid date of birth (dd/mm/yyyy)");
                return null;
            }
            result.dateOfBirth = dicomDate(born);
        }
        if (daysField.text !== "") {
            if (!/^\d+$/.test(daysField.text)) {
                errorText = qsTr("Invalid number of days");
                return null;
            }
            var days = Number(daysField.text);
            var around = parseDate(examDate.day, examDate.month, examDate.year);
            if (around === null) {
                errorText = qsTr("Invalid exam date (dd/mm/yyyy)");
                return null;
            }
            result.examDateFrom = dicomDate(new Date(around.getFullYear(), around.getMonth(), around.getDate() - days));
            result.examDateTo = dicomDate(new Date(around.getFullYear(), around.getMonth(), around.getDate() + days));
        }
        errorText = "";
        return result;
    }

    function submit() {
        var result = buildQuery();
        if (result !== null)
            advancedQuery(result);
    }

    // the exam date starts at today
    Component.onCompleted: {
        var today = new Date();
        examDate.day = twoDigits(today.getDate());
        examDate.month = twoDigits(today.getMonth() + 1);
        examDate.year = "" + today.getFullYear();
    }

    color: Constants.wbqGrey3
    height: content.height + screenProperties.dp(16)

    Column {
        id: content
        anchors { left: parent.left; right: parent.right; top: parent.top; margins: screenProperties.dp(8) }
        spacing: screenProperties.dp(4)

        Text { text: qsTr("Patient name"); color: "white"; font.pixelSize: screenProperties.sp(11) }
        SearchField { id: nameField; objectName: "patientName"; width: parent.width; onAccepted: search.submit() }
        Text { text: qsTr("Patient ID"); color: "white"; font.pixelSize: screenProperties.sp(11) }
        SearchField { id: idField; objectName: "patientId"; width: parent.width; onAccepted: search.submit() }
        Text { text: qsTr("Study description"); color: "white"; font.pixelSize: screenProperties.sp(11) }
        SearchField { id: descriptionField; objectName: "studyDescription"; width: parent.width; onAccepted: search.submit() }
        Text { text: qsTr("Date of birth (dd/mm/yyyy)"); color: "white"; font.pixelSize: screenProperties.sp(11) }
        DateDialog { id: birthDate; objectName: "dateOfBirth"; height: screenProperties.dp(26) }
        Text { text: qsTr("Modalities"); color: "white"; font.pixelSize: screenProperties.sp(11) }
        Flow {
            width: parent.width
            spacing: screenProperties.dp(4)
            Repeater {
                model: ["All"].concat(search.modalityNames())
                TextButton {
                    objectName: "modality_" + modelData
                    text: modelData
                    checked: search.isModalityChosen(modelData)
                    onClicked: search.chooseModality(modelData)
                }
            }
        }
        Row {
            spacing: screenProperties.dp(6)
            Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("Exam date within"); color: "white"; font.pixelSize: screenProperties.sp(11) }
            SearchField {
                id: daysField
                objectName: "examDays"
                width: screenProperties.dp(40)
                maximumLength: 5
                validator: IntValidator { bottom: 0 }
                onAccepted: search.submit()
            }
            Text { anchors.verticalCenter: parent.verticalCenter; text: qsTr("days of"); color: "white"; font.pixelSize: screenProperties.sp(11) }
            DateDialog { id: examDate; objectName: "examDate"; height: screenProperties.dp(26) }
        }
        Text {
            objectName: "error"
            width: parent.width
            visible: search.errorText !== ""
            text: search.errorText
            color: Constants.wbqOrange1
            font.pixelSize: screenProperties.sp(11)
            wrapMode: Text.Wrap
        }
        TextButton {
            objectName: "searchButton"
            text: qsTr("Search")
            onClicked: search.submit()
        }
    }
}
