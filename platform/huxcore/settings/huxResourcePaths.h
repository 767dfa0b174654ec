#pragma once

// Paths of the suite's compiled resources. They resolve only in a process
// that registered the resource library; elsewhere loading them gives an empty
// result. Each library that includes this header holds its own copy.

#include <QString>

const QString splashScreenPixmap = QStringLiteral(":pixmapsVstl/splashscreen_Velquist-03.png");
