import QtQuick 1.1

// A hand icon centred in the item.
Item {
    id: hand
    property string imageFile: "qrc:/iconsVstl/Touchless_icons-rightHand.png"
    property int imageWidth: 150
    property int imageHeight: 150

    Image {
        anchors.centerIn: parent
        width: hand.imageWidth
        height: hand.imageHeight
        source: hand.imageFile
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
