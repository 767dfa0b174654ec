import QtQuick 1.1
import "../items"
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
    property alias examDateRangeDays: examRange.days
    // the chosen modalities; empty means "All"
    property alias modalities: modalitySelector.chosen
    property string errorText: ""

    signal advancedQuery(variant query)

    function dicomDate(date) {
        var year = "" + date.getFullYear();
        while (year.length < 4)
            year = "0" + year;
        var month = date.getMonth() + 1;
        var day = date.getDate();
        return year + (month < 10 ? "0" : "") + month + (day < 10 ? "0" : "") + day;
    }

    // the query of the fields, or null (with errorText set) when a date is wrong
    function buildQuery() {
        var result = { patientName: nameField.text, patientId: idField.text,
                       studyDescription: descriptionField.text, dateOfBirth: "",
                       modalities: modalitySelector.chosen.slice(0), examDateFrom: "", examDateTo: "" };
        if (!birthDate.isEmpty()) {
            var born = birthDate.date();
            if (born === null || born > new Date()) {
                errorText = qsTr("Invalid date of birth (dd/mm/yyyy)");
                return null;
            }
            result.dateOfBirth = dicomDate(born);
        }
        var exams = examRange.range();
        if (exams === null) {
            errorText = examRange.errorText;
            return null;
        }
        if (exams.from !== undefined) {
            result.examDateFrom = dicomDate(exams.from);
            result.examDateTo = dicomDate(exams.to);
        }
        errorText = "";
        return result;
    }

    function submit() {
        var result = buildQuery();
        if (result !== null)
            advancedQuery(result);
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
        DateField { id: birthDate; objectName: "dateOfBirth" }
        Text { text: qsTr("Modalities"); color: "white"; font.pixelSize: screenProperties.sp(11) }
        ModalitySelector { id: modalitySelector; width: parent.width }
        ExamDateRange { id: examRange; onAccepted: search.submit() }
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
