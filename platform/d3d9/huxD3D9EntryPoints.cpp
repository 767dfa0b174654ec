// The exported functions of the layer: Direct3DCreate9, the two Win32 window
// calls and the test controls.

#include "huxD3D9DeviceLoss.h"
#include "huxD3D9LiveObjects.h"
#include "huxD3D9PresentProbe.h"
#include "huxD3D9Window.h"
#include "huxDirect3D9.h"
#include "huxd3d9Logging.h"

#include <d3d9.h>
#include <huxD3D9Testing.h>
#include <windows.h>

#include <QWidget>

IDirect3D9 *WINAPI Direct3DCreate9(UINT SDKVersion)
{
    if (SDKVersion != D3D_SDK_VERSION) {
        qCWarning(lcHuxD3D9) << "Direct3DCreate9: SDK version" << SDKVersion << "is not"
                             << D3D_SDK_VERSION;
        return nullptr;
    }
    if (huxD3D9Window::primaryScreen().isEmpty()) {
        qCWarning(lcHuxD3D9) << "Direct3DCreate9: no screen";
        return nullptr;
    }
    return new huxDirect3D9;
}

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect)
{
    if (!lpRect || !huxD3D9Window::inGuiThread("GetClientRect"))
        return FALSE;
    const QWidget *widget = huxD3D9Window::widget(hWnd);
    if (!widget)
        return FALSE;
    const QSize size = huxD3D9Window::clientSize(widget);
    *lpRect = RECT { 0, 0, size.width(), size.height() };
    return TRUE;
}

int WINAPI GetSystemMetrics(int nIndex)
{
    if (!huxD3D9Window::inGuiThread("GetSystemMetrics"))
        return 0;
    const QRect desktop = huxD3D9Window::virtualScreen();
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

void huxD3D9InjectDeviceLost()
{
    huxD3D9DeviceLoss::begin();
}

void huxD3D9EndDeviceLoss()
{
    huxD3D9DeviceLoss::end();
}

int huxD3D9LiveObjectCount()
{
    return huxD3D9LiveObjects::count();
}

int huxD3D9PresentCount()
{
    return huxD3D9PresentProbe::count();
}

void huxD3D9SetPresentObserver(void (*observer)(void *context), void *context)
{
    huxD3D9PresentProbe::setObserver(observer, context);
}
