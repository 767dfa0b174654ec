#include "huxBenchOffscreenGl.h"

#include <QtGlobal>

void huxBenchOffscreenGl::useOffscreenPlatformWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

huxBenchOffscreenGl::huxBenchOffscreenGl()
{
    m_surface.create();
    m_ready = m_context.create() && m_context.makeCurrent(&m_surface);
}
