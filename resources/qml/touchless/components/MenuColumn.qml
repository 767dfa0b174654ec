import QtQuick 1.1

// The left column of the touchless menu: studies and series, reformat (its
// icon follows the current orientation), presets and exit, a quarter of the
// height each. The item of the open part is highlighted.
Item {
    id: column
    property string openPart: "INITIAL"
    property string reformatOrientation: "axial"
    property real itemHeight: height / 4
    property real exitTop: 3 * itemHeight

    signal itemClicked(string part)

    // the part whose item lies at y; a point on a boundary belongs to the
    // item below it
    function partAt(y) {
        if (y < itemHeight)
            return "STUDIES";
        if (y < 2 * itemHeight)
            return "REFORMAT";
        if (y < 3 * itemHeight)
            return "PRESETS";
        return "EXIT";
    }

    ReformatIcon { id: reformatIcon; orientation: column.reformatOrientation; visible: false }

    Column {
        MenuColumnItem {
            width: column.width; height: column.itemHeight
            caption: qsTr("Studies"); icon: "qrc:/iconsVstl/Touchless_icons-05.png"
            open: column.openPart === "STUDIES"
            onClicked: column.itemClicked("STUDIES")
        }
        MenuColumnItem {
            objectName: "reformatItem"
            width: column.width; height: column.itemHeight
            caption: qsTr("Reformat"); icon: reformatIcon.source
            open: column.openPart === "REFORMAT"
            onClicked: column.itemClicked("REFORMAT")
        }
        MenuColumnItem {
            width: column.width; height: column.itemHeight
            caption: qsTr("Presets"); icon: "qrc:/iconsVstl/Touchless_icons-06.png"
            open: column.openPart === "PRESETS"
            onClicked: column.itemClicked("PRESETS")
        }
        MenuColumnItem {
            width: column.width; height: column.itemHeight
            caption: qsTr("Exit"); icon: "qrc:/iconsVstl/Touchless_icons-22.png"
            open: column.openPart === "EXIT"
            onClicked: column.itemClicked("EXIT")
        }
    }
}
