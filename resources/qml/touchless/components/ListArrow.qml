import QtQuick 1.1
import "../../common"

// The arrow at the top or bottom of a menu column that tells more rows lie
// beyond it: the touchless right arrow turned up or down.
Arrow {
    id: listArrow
    property bool down: false

    width: 40
    height: 40
    rotation: down ? 90 : -90
}
