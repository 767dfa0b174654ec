import QtQuick 1.1

// A framed button with a text and an optional icon.
Item {
    id: button
    property string text: ""
    property int fontSize: 44
    property string icon: ""
    property int textAlignment: Text.AlignHCenter
    property int buttonHeight: 50
    property int iconWidth: buttonHeight - 10
    property int iconHeight: buttonHeight - 10

    signal clicked()

    height: buttonHeight

    BorderImage {
        anchors.fill: parent
        border { left: 16; top: 16; right: 16; bottom: 16 }
        source: mouseArea.pressed ? "qrc:/iconsVstl/Visteral_interface-03.png"
                                  : mouseArea.containsMouse ? "qrc:/iconsVstl/Visteral_interface-02.png"
                                                            : "qrc:/iconsVstl/Visteral_interface-04.png"
    }
    Image {
        id: iconImage
        anchors { left: parent.left; leftMargin: 5; verticalCenter: parent.verticalCenter }
        width: button.iconWidth
        height: button.iconHeight
        source: button.icon
        visible: button.icon !== ""
        fillMode: Image.PreserveAspectFit
    }
    Text {
        anchors { fill: parent; leftMargin: iconImage.visible ? button.iconWidth + 10 : 5; rightMargin: 5 }
        text: button.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: button.fontSize
        horizontalAlignment: button.textAlignment
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    MouseArea {
        id: mouseArea
        anchors.fill: parent
        hoverEnabled: true
        onClicked: button.clicked()
    }
}
