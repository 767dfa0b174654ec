import QtQuick 1.1

// The modality buttons "All", "CR", "CT", "MG", "MR", "NM", "PT", "US", "XA"
// and "Other". "All" clears the choice; another button toggles its modality,
// and the choice falls back to all when the last one is released. chosen
// lists the chosen modalities in the buttons' order, empty for all.
Flow {
    id: selector
    property variant chosen: []

    function modalityNames() {
        return ["CR", "CT", "MG", "MR", "NM", "PT", "US", "XA", "Other"];
    }

    function isChosen(name) {
        return name === "All" ? chosen.length === 0 : chosen.indexOf(name) >= 0;
    }

    function choose(name) {
        if (name === "All") {
            chosen = [];
            return;
        }
        var names = modalityNames();
        var result = [];
        for (var i = 0; i < names.length; ++i) {
            // the clicked modality flips, the others stay
            if ((names[i] === name) !== isChosen(names[i]))
                result.push(names[i]);
        }
        chosen = result;
    }

    spacing: screenProperties.dp(4)

    Repeater {
        model: ["All"].concat(selector.modalityNames())
        TextButton {
            objectName: "modality_" + modelData
            text: modelData === "All" ? qsTr("All") : modelData === "Other" ? qsTr("Other") : modelData
            checked: selector.isChosen(modelData)
            onClicked: selector.choose(modelData)
        }
    }
}
