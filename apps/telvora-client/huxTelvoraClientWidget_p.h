#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvora-client API. It may change without notice.
//

// The private part of huxTelvoraClientWidget.

#include "huxTelvoraClientGLWidget.h"

#include <QPointer>

class huxTelvoraClientWidgetPrivate
{
public:
    QPointer<huxTelvoraClientGLWidget> glWidget;
    bool showStatistics = false;
};
