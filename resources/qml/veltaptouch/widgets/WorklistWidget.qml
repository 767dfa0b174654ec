import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// The surgical worklist: one slide button per scheduled patient, with the
// patient's PACS status as a traffic light. Choosing a row emits
// patientSelected with its identifier, name, gender, birth date and institution.
GenericToolbox {
    id: worklist
    property bool testing: false
    property int customTextMargin: 40
    property int normalFontSize: 22
    property int smallFontSize: 15
    property int divider: 6

    signal patientSelected(string id, string name, string gender, string dob, string institutionUid)

    // the status line and its light for a row's PACS findings
    function statusText(foundOnPacs, idIsTrusted) {
        if (foundOnPacs && idIsTrusted)
            return qsTr("All OK");
        if (foundOnPacs)
            return qsTr("PATIENT VERIFICATION NEEDED");
        return qsTr("NO DATA FOUND ON PACS");
    }

    function statusColor(foundOnPacs, idIsTrusted) {
        if (foundOnPacs && idIsTrusted)
            return "#3aaa35";
        if (foundOnPacs)
            return "#f39200";
        return Constants.wbqOrange2;
    }

    itemHeight: 130
    internalModel: testing ? sampleRows : worklistModel
    onItemSelected: {
        var row = entryAt(index);
        patientSelected(row.PatientId, row.PatientName, row.Gender, row.DateOfBirth, row.InstitutionUid);
    }

    ListModel {
        id: sampleRows
        Component.onCompleted: {
            var names = ["DOE^JOHN", "MARTIN^ALICE", "", "BERNARD^LUC", "DURAND^EMMA", "PETIT^HUGO"];
            var rooms = ["1", "2", "3", "4"];
            for (var i = 0; i < 34; ++i) {
                append({ PatientName: names[i % names.length], PatientId: i % 7 === 3 ? "" : "WL" + (1000 + i),
                         Time: (8 + i % 10) + ":00", Duration: (30 + 15 * (i % 4)) + " min", Date: "2014-06-0" + (1 + i % 9),
                         Description: "Procedure " + (i + 1), Room: rooms[i % rooms.length], Surgeon: "Dr. Sample " + (i % 5),
                         PatientFoundOnPacs: i % 3 !== 2, PatientIdIsTrusted: i % 3 === 0,
                         Gender: i % 2 ? "F" : "M", DateOfBirth: "19" + (50 + i) + "0101", InstitutionUid: "1.2.3" });
            }
        }
    }

    buttonContent: Component {
        Item {
            id: row
            property variant entry: parent.rowData
            Column {
                anchors { fill: parent; leftMargin: worklist.customTextMargin; topMargin: 8 }
                spacing: 2
                Text {
                    objectName: "patientName"
                    width: parent.width
                    text: row.entry.PatientName !== "" ? screenProperties.simplifiedPatientName(row.entry.PatientName) : qsTr("(UNKNOWN)")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: worklist.normalFontSize
                    font.bold: true
                    elide: Text.ElideRight
                }
                Text {
                    width: parent.width
                    text: row.entry.PatientId !== "" ? row.entry.PatientId : qsTr("No patient ID")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: worklist.smallFontSize
                }
                Text {
                    width: parent.width
                    text: row.entry.Description
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: worklist.smallFontSize
                    elide: Text.ElideRight
                }
                Row {
                    spacing: worklist.customTextMargin / 2
                    Text { text: qsTr("Time: ") + row.entry.Time; textFormat: Text.PlainText; color: "white"; font.pixelSize: worklist.smallFontSize }
                    Text { text: qsTr("Duration: ") + row.entry.Duration; textFormat: Text.PlainText; color: "white"; font.pixelSize: worklist.smallFontSize }
                    Text { text: qsTr("Room: ") + row.entry.Room; textFormat: Text.PlainText; color: "white"; font.pixelSize: worklist.smallFontSize }
                    Text { text: qsTr("Surgeon: ") + row.entry.Surgeon; textFormat: Text.PlainText; color: "white"; font.pixelSize: worklist.smallFontSize }
                }
                Row {
                    spacing: 6
                    Text { text: qsTr("Status:"); color: "white"; font.pixelSize: worklist.smallFontSize }
                    Rectangle {
                        objectName: "statusLight"
                        width: worklist.smallFontSize; height: width; radius: width / 2
                        color: worklist.statusColor(row.entry.PatientFoundOnPacs, row.entry.PatientIdIsTrusted)
                    }
                    Text {
                        objectName: "status"
                        text: worklist.statusText(row.entry.PatientFoundOnPacs, row.entry.PatientIdIsTrusted)
                        color: "white"
                        font.pixelSize: worklist.smallFontSize
                    }
                }
            }
        }
    }
}
