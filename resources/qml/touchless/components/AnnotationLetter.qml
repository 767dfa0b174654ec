import QtQuick 1.1

// A letter of the orientation annotations: white and bold, outlined in the
// dark grey of the corner marks so it reads on any image.
Text {
    color: "white"
    font.bold: true
    style: Text.Outline
    styleColor: "#222222"
    textFormat: Text.PlainText
}
