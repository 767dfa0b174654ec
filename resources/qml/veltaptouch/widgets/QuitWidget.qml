import QtQuick 1.1

// The quit confirmation: one slide button that emits quitSelected().
GenericToolbox {
    id: quitWidget
    property string hand: "DEFAULT"
    property real fingerOpacity: 0.5
    property bool fingerBorder: false
    property int customTextMargin: 40
    property int normalFontSize: 22
    property int smallFontSize: 15
    property int divider: 6

    signal quitSelected()

    scrollable: false
    internalModel: ListModel { Component.onCompleted: append({ name: qsTr("Quit") }) }
    onItemSelected: quitSelected()
}
