import QtQuick 1.1

// One level of the swipe menu: a column of buttons, buttonHeight high, over a
// model whose textRole the buttons show. The cursor's height activates the
// button under it, with a hysteresis of a share of the button height at both
// edges; a forbidden row never activates. The active button grows with the
// cursor's nearness to its centre. The level scrolls while the cursor is in
// the top or bottom tenth of the screen.
// The id is not "level": a windowing preset has a "level" role, and a role
// would hide the id inside the delegate.
ListView {
    id: levelView
    property int levelIndex: 0
    property bool current: false
    property string textRole: "name"
    // the context in which the texts of textRole are translated; empty: shown as they are
    property string textContext: ""
    property real buttonHeight: 100
    property real hysteresis: 0.05
    property real enhancementScaleFactor: 1.3
    property real screenHeight: height
    property int activeButton: -1
    // the cursor's height in the content, which scrolls
    property real cursorContentY: -1
    property bool scrolling: scroller.scrolling

    // the values of a shown row by role (undefined when it is not shown)
    function entryAt(row) {
        for (var i = 0; i < contentItem.children.length; ++i) {
            var item = contentItem.children[i];
            if (item.row === row && item.entry !== undefined)
                return item.entry;
        }
        return undefined;
    }

    function isForbidden(row) {
        var entry = entryAt(row);
        return entry !== undefined && entry.forbidden === true;
    }

    // d, the cursor's distance from the active button's centre, is remapped:
    // 0 below 0.2 c, 0 to 0.3 c from 0.2 c to 0.6 c, 0.3 c to c from 0.6 c
    // to c; c is half the button less the hysteresis
    function enhancedScale(d) {
        var c = buttonHeight / 2 - hysteresis * buttonHeight;
        var remapped;
        if (d > 0.6 * c)
            remapped = 0.3 * c + (d - 0.6 * c) * (0.7 / 0.4);
        else if (d >= 0.2 * c)
            remapped = (d - 0.2 * c) * (0.3 / 0.4);
        else
            remapped = 0;
        return Math.max(1, 1 + (1 - remapped / c) * (enhancementScaleFactor - 1));
    }

    // cursorY in screen coordinates
    function pointAt(cursorY) {
        edgeScroll(cursorY);
        var y = cursorY + contentY;
        var h = buttonHeight;
        if (activeButton >= 0) {
            var top = activeButton * h;
            if (y < top - hysteresis * h || y > top + h + hysteresis * h)
                activeButton = -1;
        }
        if (activeButton < 0) {
            var row = Math.floor(y / h);
            if (row >= 0 && row < count && !isForbidden(row))
                activeButton = row;
        }
        cursorContentY = y;
    }

    function edgeScroll(cursorY) {
        var destination = -1;
        if (contentHeight > height) {
            if (cursorY < screenHeight / 10)
                destination = 0;
            else if (cursorY > screenHeight * 9 / 10)
                destination = contentHeight - height;
        }
        scroller.scrollTo(destination);
    }

    // back to the top with no active button
    function reset() {
        scroller.stop();
        activeButton = -1;
        cursorContentY = -1;
        contentY = 0;
    }

    interactive: false

    delegate: SwipeMenuButton {
        width: levelView.width
        height: levelView.buttonHeight
        row: index
        entry: model
        text: model[levelView.textRole] === undefined ? ""
              : levelView.textContext !== "" ? qsTranslate(levelView.textContext, model[levelView.textRole])
              : model[levelView.textRole]
        forbidden: model.forbidden === true
        active: levelView.current && index === levelView.activeButton
        targetScale: active ? levelView.enhancedScale(Math.abs(levelView.cursorContentY - (index + 0.5) * levelView.buttonHeight)) : 1
    }

    EdgeScroller { id: scroller; objectName: "scroller"; flickable: levelView; delay: 0 }
}
