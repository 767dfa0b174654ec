import QtQuick 1.1

// The buttons of the swipe menu's main level; identifier names the level that
// a button opens. The texts are marked for translation in this component's
// context, in which the level translates them (a list element holds no
// translated text).
ListModel {
    ListElement { identifier: "studies"; text: QT_TR_NOOP("Browse studies \n & series") }
    ListElement { identifier: "reformat"; text: QT_TR_NOOP("Reformat") }
    ListElement { identifier: "presets"; text: QT_TR_NOOP("Presets") }
}
