// Colours and gradient pictures shared by the QML documents of every mode.

var wbqGrey1 = "#515151";
var wbqGrey2 = "#414141";
var wbqGrey3 = "#313131";
var wbqGrey4 = "#212121";

var wbqOrange1 = "#E94E1B";
var wbqOrange2 = "#BE1622";

var wbqBlue1 = "#EEF8FE";
var wbqBlue2 = "#9DD8F3";
var wbqBlue3 = "#00B0D7";
var wbqBlue4 = "#007BA1";

var normalGradient = "qrc:/pixmapsVstl/60x60-67.png";
var hoverGradient = "qrc:/pixmapsVstl/60x60-68.png";
var pressedGradient = "qrc:/pixmapsVstl/60x60-69.png";
var selectedNormalGradient = "qrc:/pixmapsVstl/60x60-70.png";
var selectedHoverGradient = "qrc:/pixmapsVstl/60x60-71.png";
var selectedPressedGradient = "qrc:/pixmapsVstl/60x60-72.png";

var seriesStartColorDefault = "#717171";
var seriesPlainColorDefault = "#515151";
var seriesEndColorDefault = "#212121";
var seriesStartColorHover = "#888888";
var seriesPlainColorHover = "#616161";
var seriesEndColorHover = "#212121";

var studiesStartColorDefault = "#36a9e1";
var studiesPlainColorDefault = "#007ba1";
var studiesEndColorDefault = "#003f53";
var studiesStartColorHover = "#9dd8f3";
var studiesPlainColorHover = "#36a9e1";
var studiesEndColorHover = "#003f53";

// the study identifier that the presentation-state list uses in place of a real study UID
var wbqPresentationStatesStudyUid = "WBQ_PRESENTATION_STATES_UID";
