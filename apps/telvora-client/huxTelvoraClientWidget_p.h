#pragma once

// Not part of the API: the private part of huxTelvoraClientWidget.

#include "huxTelvoraClientGLWidget.h"

#include <QPointer>

class huxTelvoraClientWidgetPrivate
{
public:
    QPointer<huxTelvoraClientGLWidget> glWidget;
    bool showStatistics = false;
};
