#include "huxWin32Window.h"

#include "win32Logging.h"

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

QWidget *huxWin32Window::widget(HWND window)
{
    QWidget *found = window ? QWidget::find(reinterpret_cast<WId>(window)) : nullptr;
    if (!found)
        qCWarning(lcHuxWin32) << "No widget has the window handle" << window;
    return found;
}

QSize huxWin32Window::clientSize(const QWidget *widget)
{
    return toDevicePixels(widget->rect()).size();
}

QRect huxWin32Window::primaryScreen()
{
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? toDevicePixels(screen->geometry()) : QRect();
}

QRect huxWin32Window::virtualScreen()
{
    const QScreen *screen = qGuiApp ? QGuiApplication::primaryScreen() : nullptr;
    return screen ? toDevicePixels(screen->virtualGeometry()) : QRect();
}

bool huxWin32Window::inGuiThread(const char *call)
{
    if (qGuiApp && QThread::currentThread() == qGuiApp->thread())
        return true;
    qCWarning(lcHuxWin32) << call << "must be called in the GUI thread";
    return false;
}
