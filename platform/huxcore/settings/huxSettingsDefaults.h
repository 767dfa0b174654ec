#pragma once

// Default values of settings that libraries apply themselves. Each library
// that includes this header holds its own copy (internal linkage).

#include <QColor>

const QColor touchlessInteractiveColorDefault = QColor(70, 130, 180);
const QColor touchlessColorDefault = QColor(0, 0, 0);
