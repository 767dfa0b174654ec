import QtQuick 1.1

// The icon of a reformat orientation: "sagittal", "coronal" and "3d" have
// their own, any other orientation shows the axial one.
Image {
    id: icon
    property string orientation: "axial"

    function iconFor(name) {
        if (name === "sagittal")
            return "qrc:/iconsVstl/Touchless_icons-16.png";
        if (name === "coronal")
            return "qrc:/iconsVstl/Touchless_icons-17.png";
        if (name === "3d")
            return "qrc:/iconsVstl/Touchless_icons-18.png";
        return "qrc:/iconsVstl/Touchless_icons-15.png";
    }

    source: iconFor(orientation)
    fillMode: Image.PreserveAspectFit
    smooth: true
}
