import QtQuick 1.1

// A padlock shown while the screen is locked.
Item {
    width: 60
    height: 60
    Image { anchors.fill: parent; source: "qrc:/icons/lock.png"; fillMode: Image.PreserveAspectFit }
}
