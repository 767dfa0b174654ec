import QtQuick 1.1
import PresetItem 1.0
import CustomLeftMenuItem 1.0

// The left view menu: windowing presets, manual windowing and measuring.
LayoutItem {
    id: leftMenu
    property alias model: toolbox.internalModel
    property alias toolbox: toolbox
    property real heightFactor: 5.5

    signal presets(string preset)
    signal windowing()
    signal measure()

    preferredSize: Qt.size(350, 900)
    width: 350
    height: 900

    GenericToolbox {
        id: toolbox
        width: 100
        height: leftMenu.height
        itemHeight: height / leftMenu.heightFactor
        sigma: 1.0 * itemHeight * distanceFactor
        screenWidthRatio: 0.8
        scaleRatio: Math.round(2 * distanceFactor)
        dragSelectionFactor: 0.2
        maxAmplitude: 0.2 * distanceFactor
        onItemSelected: {
            var row = entryAt(index);
            if (row.type === PresetItem.Other && row.other_type === CustomLeftMenuItem.Measure)
                leftMenu.measure();
            else if (row.type === PresetItem.Other && row.other_type === CustomLeftMenuItem.ManualWindowing)
                leftMenu.windowing();
            else
                leftMenu.presets(row.name);
        }
    }
}
