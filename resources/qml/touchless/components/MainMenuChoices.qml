import QtQuick 1.1

// The buttons of the swipe menu's main level; identifier names the level that
// a button opens.
ListModel {
    ListElement { identifier: "studies"; text: "Browse studies \n & series" }
    ListElement { identifier: "reformat"; text: "Reformat" }
    ListElement { identifier: "presets"; text: "Presets" }
}
