import QtQuick 2.0

// Qt Quick 1's item for graphics layouts: only its size hints matter here.
Item {
    property size preferredSize
    property size minimumSize
    property size maximumSize
}
