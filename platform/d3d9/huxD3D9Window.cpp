#include "huxD3D9Window.h"

#include "huxd3d9Logging.h"

#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QWidget>

namespace {
qreal devicePixelRatio()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QRect toDevicePixels(const QRect &logical)
{
    const qreal ratio = devicePixelRatio();
    return QRect(qRound(logical.x() * ratio), qRound(logical.y() * ratio),
                 qRound(logical.width() * ratio), qRound(logical.height() * ratio));
}
} // namespace

QWidget *huxD3D9Window::widget(HWND window)
{
    QWidget *found = window ? QWidget::find(reinterpret_cast<WId>(window)) : nullptr;
    if (!found)
        qCWarning(lcHuxD3D9) << "No widget has the window handle" << window;
    return found;
}

QSize huxD3D9Window::clientSize(const QWidget *widget)
{
    return toDevicePixels(widget->rect()).size();
}

QRect huxD3D9Window::primaryScreen()
{
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? toDevicePixels(screen->geometry()) : QRect();
}

QRect huxD3D9Window::virtualScreen()
{
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? toDevicePixels(screen->virtualGeometry()) : QRect();
}

bool huxD3D9Window::inGuiThread(const char *call)
{
    if (qGuiApp && QThread::currentThread() == qGuiApp->thread())
        return true;
    qCWarning(lcHuxD3D9) << call << "must be called in the GUI thread";
    return false;
}
