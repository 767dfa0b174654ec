import QtQuick 1.1

// An arrow of the touchless icon set, scaled to the item.
Item {
    id: arrow
    property string imageFile: "qrc:/iconsVstl/Touchless_icons-02.png"

    Image {
        anchors.fill: parent
        source: arrow.imageFile
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
