import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// The header of the patient data browser: the patient's name, gender, birth
// date and identifier, and the buttons that switch the browser's width (while
// not locked), open the viewer and open the export menu. The buttons are
// published so that the browser can tell the host where they lie.
Rectangle {
    id: header
    property string patientName: ""
    property string patientGender: ""
    property string patientDob: ""
    property string patientId: ""
    property bool clickable: true
    property bool switchLocked: true
    property bool kelvoButtonVisible: false
    property bool kelvoButtonEnabled: false
    property bool exportButtonEnabled: true
    property alias kelvoButton: kelvoButtonItem
    property alias exportButton: exportButtonItem

    signal clicked()
    signal switchClicked()
    signal kelvoClicked()
    signal exportClicked()

    height: screenProperties.dp(50)
    color: Constants.wbqGrey2

    Column {
        anchors { left: parent.left; leftMargin: 8; right: buttons.left; verticalCenter: parent.verticalCenter }
        Text {
            objectName: "patientName"
            width: parent.width
            text: screenProperties.simplifiedPatientName(header.patientName)
            textFormat: Text.PlainText
            color: "white"
            elide: Text.ElideRight
            font { pixelSize: screenProperties.sp(14); bold: true }
        }
        Text {
            objectName: "patientDetails"
            width: parent.width
            text: [header.patientGender, header.patientDob, header.patientId].join("  ")
            textFormat: Text.PlainText
            color: "white"
            elide: Text.ElideRight
            font.pixelSize: screenProperties.sp(11)
        }
    }
    MouseArea { anchors.fill: parent; enabled: header.clickable; onClicked: header.clicked() }
    Row {
        id: buttons
        anchors { right: parent.right; rightMargin: 8; verticalCenter: parent.verticalCenter }
        spacing: 6
        HeaderButton {
            objectName: "switchButton"
            visible: !header.switchLocked
            icon: "qrc:/icons/layout.png"
            onClicked: header.switchClicked()
        }
        HeaderButton {
            id: kelvoButtonItem
            objectName: "kelvoButton"
            visible: header.kelvoButtonVisible
            active: header.kelvoButtonEnabled
            icon: "qrc:/iconsVstl/KELVO-05.png"
            onClicked: header.kelvoClicked()
        }
        HeaderButton {
            id: exportButtonItem
            objectName: "exportButton"
            active: header.exportButtonEnabled
            icon: "qrc:/iconsVstl/Icons2-21.png"
            onClicked: header.exportClicked()
        }
    }
}
