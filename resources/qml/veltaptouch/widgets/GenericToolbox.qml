import QtQuick 1.1

// A finger-hover tool box: a list of large buttons that swell under the
// finger and are chosen by sliding them sideways. The host feeds the finger
// through updateInteraction().
LayoutItem {
    id: toolbox
    property variant internalModel
    property bool feedbackActive: true
    property real distanceFactor: 0.0
    property int itemHeight: 90
    property real sigma: 0.5 * itemHeight * distanceFactor
    property real maxAmplitude: 0.25 * distanceFactor
    property int scaleRatio: Math.round(3 * distanceFactor)
    property real dragSelectionFactor: 0.30
    property real screenWidthRatio: 0.75
    property int itemsRadius: 40
    property int currentItemIndex: -1
    property string toolboxTitle: ""
    property int toolboxHeaderHeight: 40
    property bool scrollable: true
    property int slideDirection: Qt.LeftToRight
    property int alignment: Text.AlignHCenter
    property bool enhanceButtonBorder: false
    property Component buttonContent: null
    property alias list: listView

    signal pointerVPositionChanged(int pos)
    signal pointerHPositionChanged(int pos)
    signal itemSelected(int index)

    property int lastPosX: -1

    function buttonAt(index) {
        for (var i = 0; i < listView.contentItem.children.length; ++i) {
            var child = listView.contentItem.children[i];
            if (child.itemIndex === index)
                return child;
        }
        return null;
    }

    // the values of a shown row by role, whatever kind of model gives them
    // (undefined when the row has no button)
    function entryAt(index) {
        var button = buttonAt(index);
        return button ? button.rowData : undefined;
    }

    function forEachButton(action) {
        for (var i = 0; i < listView.contentItem.children.length; ++i) {
            var child = listView.contentItem.children[i];
            if (child.itemIndex !== undefined)
                action(child);
        }
    }

    function updateInteraction(posX, posY, dist, hMove) {
        distanceFactor = dist;
        if (dist < 1)
            scrollAnimation.stop();
        var listY = posY - listView.y;
        var contentY = Math.max(1, Math.min(listView.contentHeight - 1, listY + listView.contentY));
        listY = contentY - listView.contentY;
        pointerVPositionChanged(listY + listView.y);
        if (!hMove) {
            currentItemIndex = listView.indexAt(listView.width / 2, contentY);
            var current = buttonAt(currentItemIndex);
            forEachButton(function(button) {
                if (currentItemIndex < 0) {
                    button.widthScale = 1;
                    button.heightScale = 1;
                } else {
                    button.updateScaleFactor(contentY - button.y);
                }
                button.dragStartX = button.itemIndex === currentItemIndex ? posX : -1;
            });
            if (dist >= 1)
                edgeScroll(listY);
        } else if (posX !== lastPosX) {
            var button = buttonAt(currentItemIndex);
            if (button)
                button.moveButton(posX);
            pointerHPositionChanged(posX);
        }
        lastPosX = posX;
    }

    // scrolls while the position is in the list's top or bottom tenth
    function edgeScroll(listY) {
        if (!scrollable || listView.contentHeight <= listView.height) {
            scrollAnimation.stop();
            return;
        }
        var target = -1;
        if (listY < listView.height / 10)
            target = 0;
        else if (listY > listView.height * 9 / 10)
            target = listView.contentHeight - listView.height;
        if (target < 0) {
            scrollAnimation.stop();
        } else if (!scrollAnimation.running || scrollAnimation.to !== target) {
            scrollAnimation.to = target;
            scrollAnimation.duration = Math.abs(target - listView.contentY) * 2.5;
            scrollAnimation.restart();
        }
    }

    function emitSelected(index) {
        forEachButton(function(button) { button.highlightItem(index); });
        itemSelected(index);
    }

    function resetInteraction(animated) {
        scrollAnimation.stop();
        currentItemIndex = -1;
        lastPosX = -1;
        forEachButton(function(button) { button.reset(animated); });
    }

    Text {
        id: header
        width: parent.width
        height: toolbox.toolboxTitle !== "" ? toolbox.toolboxHeaderHeight : 0
        visible: toolbox.toolboxTitle !== ""
        text: toolbox.toolboxTitle
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 22
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
    }
    ListView {
        id: listView
        anchors { top: header.bottom; left: parent.left; right: parent.right; bottom: parent.bottom }
        width: toolbox.width * toolbox.screenWidthRatio
        interactive: false
        model: toolbox.internalModel
        delegate: GenericToolboxButton {
            itemIndex: index
            width: listView.width
            height: toolbox.itemHeight
            distanceFactor: toolbox.distanceFactor
            sigma: toolbox.sigma
            maxAmplitude: toolbox.maxAmplitude
            scaleRatio: toolbox.scaleRatio
            dragSelectionFactor: toolbox.dragSelectionFactor
            itemsRadius: toolbox.itemsRadius
            feedbackActive: toolbox.feedbackActive
            slideDirection: toolbox.slideDirection
            alignment: toolbox.alignment
            enhanceButtonBorder: toolbox.enhanceButtonBorder
            buttonText: model.name !== undefined ? model.name : ""
            content: toolbox.buttonContent
            rowData: model
            onSelectionStarted: toolbox.emitSelected(currentIndex)
        }
    }
    NumberAnimation { id: scrollAnimation; target: listView; property: "contentY" }
}
