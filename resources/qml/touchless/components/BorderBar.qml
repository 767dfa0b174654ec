import QtQuick 1.1

// One bar of the view border, share times the length of its side and centred
// on it. A horizontal bar is lineWidth high, a vertical one lineWidth wide.
Rectangle {
    id: bar
    property bool horizontal: true
    property real sideLength: 0
    property real share: 1
    property int lineWidth: 4

    width: horizontal ? sideLength * share : lineWidth
    height: horizontal ? lineWidth : sideLength * share
}
