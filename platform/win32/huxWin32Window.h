#pragma once

#include "win32_export.h"

#include <windows.h>

#include <QRect>

class QWidget;

/*!
 * Window handles and screen geometry for the Win32 window calls and the
 * Direct3D 9 layer. A handle is a native widget's winId(); sizes are in
 * device pixels: Qt's logical size times the application's device pixel
 * ratio, rounded. GUI thread only: every function checks that and fails
 * outside it.
 */
class WIN32_EXPORT huxWin32Window
{
public:
    // The widget of a handle, or null (logged) when there is none.
    static QWidget *widget(HWND window);
    // The widget's client size in device pixels.
    static QSize clientSize(const QWidget *widget);
    // The primary screen in device pixels; null when there is no screen.
    static QRect primaryScreen();
    // The rectangle bounding every screen of the desktop in device pixels.
    static QRect virtualScreen();
    // Whether the caller runs in the GUI thread (logged when not).
    static bool inGuiThread(const char *call);
};
