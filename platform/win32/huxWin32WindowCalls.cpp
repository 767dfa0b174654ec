// The Win32 window calls of windows.h, answered from Qt's window and screen
// geometry.

#include "huxWin32Window.h"

#include <windows.h>

#include <QWidget>

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect || !huxWin32Window::inGuiThread("GetClientRect"))
        return FALSE;
    const QWidget *widget = huxWin32Window::widget(hWnd);
    if (!widget)
        return FALSE;
    const QSize size = huxWin32Window::clientSize(widget);
    *lpRect = RECT { 0, 0, size.width(), size.height() };
    return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex)
{
    if (!huxWin32Window::inGuiThread("GetSystemMetrics"))
        return 0;
    const QRect desktop = huxWin32Window::virtualScreen();
    switch (nIndex) {
    case SM_XVIRTUALSCREEN:
        return desktop.x();
    case SM_YVIRTUALSCREEN:
        return desktop.y();
    case SM_CXVIRTUALSCREEN:
        return desktop.width();
    case SM_CYVIRTUALSCREEN:
        return desktop.height();
    default:
        return 0;
    }
}
