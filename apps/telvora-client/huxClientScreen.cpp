#include "huxClientScreen.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QScreen>

huxClientScreen huxClientScreen::primary()
{
    huxClientScreen screen;
    if (const QScreen *primary = QGuiApplication::primaryScreen())
        screen.geometry = primary->geometry();
    screen.devicePixelRatio = qApp->devicePixelRatio();
    screen.logicalDpiX = QApplication::desktop()->logicalDpiX();
    return screen;
}
