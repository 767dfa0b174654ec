import QtQuick 1.1
import "../items"

// The query tool bar of the touch mode. "browser": the search box and
// "Search"; "import": the same with "Search" disabled; "viewer": "Browse..."
// and the selected patient's information.
Rectangle {
    id: toolbar
    property string dob: ""
    property string patientId: ""
    property string gender: ""
    property alias patientName: searchBox.searchText
    property alias cursorPosition: searchBox.cursorPosition

    signal clicked()
    signal queryTextChanged(string query)
    signal query(string name, int column)
    signal clear()
    signal switchToBrowserArea()
    signal quit()

    // deletes the character before the cursor
    function backspace() {
        var position = searchBox.cursorPosition;
        if (position <= 0)
            return;
        var text = searchBox.searchText;
        searchBox.searchText = text.substring(0, position - 1) + text.substring(position);
        searchBox.cursorPosition = position - 1;
    }

    function search() {
        if (searchBox.searchText !== "")
            query(searchBox.searchText, 0);
    }

    function clearSearch() {
        dob = "";
        patientId = "";
        clear();
    }

    width: 1280
    height: 70
    color: "#313131"
    state: "browser"

    MouseArea { anchors.fill: parent; onClicked: toolbar.clicked() }

    SearchBox {
        id: searchBox
        objectName: "searchBox"
        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
        onAccepted: toolbar.search()
        onClear: toolbar.clearSearch()
        onSearchTextChanged: toolbar.queryTextChanged(searchText)
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
    Rectangle {
        id: searchButton
        objectName: "searchButton"
        anchors { left: searchBox.right; leftMargin: 10; verticalCenter: parent.verticalCenter }
        width: 140; height: 50; radius: 6
        color: searchMouse.enabled ? "#007BA1" : "#515151"
        Text { anchors.centerIn: parent; text: qsTr("Search"); color: "white"; font.pixelSize: 22 }
        MouseArea { id: searchMouse; anchors.fill: parent; onClicked: toolbar.search() }
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
    Rectangle {
        id: browseButton
        objectName: "browseButton"
        anchors { left: parent.left; leftMargin: 10; verticalCenter: parent.verticalCenter }
        width: 160; height: 50; radius: 6
        color: "#007BA1"
        Text { anchors.centerIn: parent; text: qsTr("Browse..."); color: "white"; font.pixelSize: 22 }
        MouseArea { anchors.fill: parent; enabled: browseButton.opacity > 0; onClicked: toolbar.switchToBrowserArea() }
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }
    Row {
        id: patientInfo
        objectName: "patientInfo"
        anchors { left: browseButton.right; leftMargin: 20; verticalCenter: parent.verticalCenter }
        spacing: 20
        Behavior on opacity { NumberAnimation { duration: 300 } }
        Row {
            Text { text: qsTr("Name: "); color: "white"; font { pixelSize: 20; bold: true } }
            Text {
                text: toolbar.patientName !== "" ? screenProperties.simplifiedPatientName(toolbar.patientName) : qsTr("(UNKNOWN)")
                textFormat: Text.PlainText; color: "white"; font { pixelSize: 20; italic: true }
            }
        }
        Row {
            Text { text: qsTr("Born: "); color: "white"; font { pixelSize: 20; bold: true } }
            Text { text: toolbar.dob; textFormat: Text.PlainText; color: "white"; font { pixelSize: 20; italic: true } }
        }
        Row {
            Text { text: qsTr("ID: "); color: "white"; font { pixelSize: 20; bold: true } }
            Text { text: toolbar.patientId; textFormat: Text.PlainText; color: "white"; font { pixelSize: 20; italic: true } }
        }
    }

    states: [
        State {
            name: "browser"
            PropertyChanges { target: browseButton; opacity: 0 }
            PropertyChanges { target: patientInfo; opacity: 0 }
        },
        State {
            name: "import"
            extend: "browser"
            PropertyChanges { target: searchMouse; enabled: false }
        },
        State {
            name: "viewer"
            PropertyChanges { target: searchBox; opacity: 0 }
            PropertyChanges { target: searchButton; opacity: 0 }
            PropertyChanges { target: searchMouse; enabled: false }
        }
    ]
}
