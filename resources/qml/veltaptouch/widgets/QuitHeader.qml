import QtQuick 1.1

// The header over the quit confirmation.
ToolboxHeader {
    title: qsTr("Quit Kelvo?")
}
