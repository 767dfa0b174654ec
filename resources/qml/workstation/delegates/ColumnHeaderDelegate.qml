import QtQuick 1.1

// The title of a list column; a click on it emits clicked().
Item {
    id: header
    property string title: ""

    signal clicked()

    Text {
        anchors { fill: parent; leftMargin: 4 }
        text: header.title
        color: "white"
        font { pixelSize: screenProperties.sp(11); bold: true }
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    MouseArea { anchors.fill: parent; onClicked: header.clicked() }
}
