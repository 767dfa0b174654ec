import QtQuick 1.1
import ReformatItem 1.0
import CustomRightMenuItem 1.0

// The right view menu: reformat orientations, bookmark and back; its buttons
// slide from right to left.
LayoutItem {
    id: rightMenu
    property alias model: toolbox.internalModel
    property alias toolbox: toolbox
    property real heightFactor: 5.5

    signal reformat(int item)
    signal back()
    signal bookmark(bool book)
    signal selectionStarted(int currentIndex)
    signal selectionFinished(int currentIndex)

    preferredSize: Qt.size(350, 900)
    width: 350
    height: 900

    GenericToolbox {
        id: toolbox
        anchors.right: parent.right
        width: 100
        height: rightMenu.height
        itemHeight: height / rightMenu.heightFactor
        sigma: 1.0 * itemHeight * distanceFactor
        screenWidthRatio: 0.8
        scaleRatio: Math.round(2 * distanceFactor)
        dragSelectionFactor: 0.2
        maxAmplitude: 0.2 * distanceFactor
        scrollable: false
        slideDirection: Qt.RightToLeft
        onItemSelected: {
            rightMenu.selectionStarted(index);
            var row = entryAt(index);
            if (row.type === CustomRightMenuItem.Bookmark)
                rightMenu.bookmark(!row.active);
            else if (row.type === CustomRightMenuItem.Back)
                rightMenu.back();
            else
                rightMenu.reformat(row.type);
            rightMenu.selectionFinished(index);
        }
    }
}
