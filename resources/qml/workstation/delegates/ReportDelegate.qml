import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A report row of a study: its title and date; a click opens the report.
Rectangle {
    id: report
    property string title: ""
    property string date: ""

    signal clicked()

    height: screenProperties.dp(50)
    color: rowMouse.containsMouse ? Constants.seriesPlainColorHover : Constants.seriesPlainColorDefault
    border { width: 1; color: Constants.wbqGrey4 }

    Image {
        id: icon
        anchors { left: parent.left; leftMargin: screenProperties.dp(10); verticalCenter: parent.verticalCenter }
        width: screenProperties.dp(16); height: width
        source: "qrc:/icons/page_white.png"
    }
    Text {
        objectName: "title"
        anchors { left: icon.right; leftMargin: screenProperties.dp(6); right: dateText.left; verticalCenter: parent.verticalCenter }
        text: report.title !== "" ? report.title : qsTr("Report")
        textFormat: Text.PlainText
        color: "white"
        elide: Text.ElideRight
        font.pixelSize: screenProperties.sp(11)
    }
    Text {
        id: dateText
        anchors { right: parent.right; rightMargin: screenProperties.dp(6); verticalCenter: parent.verticalCenter }
        text: report.date
        textFormat: Text.PlainText
        color: "#b0b0b0"
        font.pixelSize: screenProperties.sp(10)
    }
    MouseArea { id: rowMouse; anchors.fill: parent; hoverEnabled: true; onClicked: report.clicked() }
}
