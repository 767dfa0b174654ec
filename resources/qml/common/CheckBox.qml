import QtQuick 1.1

// A check box that a click flips while it is active.
Item {
    id: checkBox
    property bool checked: false
    property bool active: true

    width: 30
    height: 30

    Image {
        anchors.fill: parent
        source: !checkBox.active ? "qrc:/iconsVstl/Icons2-14.png"
                                 : checkBox.checked ? "qrc:/iconsVstl/Icons2-15.png"
                                                    : "qrc:/iconsVstl/Icons2-16.png"
    }
    MouseArea {
        anchors.fill: parent
        enabled: checkBox.active
        onClicked: checkBox.checked = !checkBox.checked
    }
}
