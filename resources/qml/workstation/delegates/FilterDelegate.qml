import QtQuick 1.1
import "../../scripts/constants.js" as Constants

// A filter of the patient's studies, as a label with its name.
Rectangle {
    id: filter
    property string name: ""

    signal clicked()

    width: filterText.width + 12
    height: screenProperties.dp(20)
    color: Constants.wbqGrey1

    Text {
        id: filterText
        anchors.centerIn: parent
        text: filter.name
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: screenProperties.sp(10)
    }
    MouseArea { anchors.fill: parent; onClicked: filter.clicked() }
}
