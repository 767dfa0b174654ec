// The exported functions of the layer: Direct3DCreate9 and the test controls.

#include "huxD3D9DeviceLoss.h"
#include "huxD3D9DrawingMode.h"
#include "huxD3D9LiveObjects.h"
#include "huxD3D9PresentProbe.h"
#include "huxDirect3D9.h"
#include "huxWin32Window.h"
#include "huxd3d9Logging.h"

#include <d3d9.h>
#include <huxD3D9Testing.h>
#include <windows.h>

IDirect3D9 *WINAPI Direct3DCreate9(UINT SDKVersion)
{
    if (SDKVersion != D3D_SDK_VERSION) {
        qCWarning(lcHuxD3D9) << "Direct3DCreate9: SDK version" << SDKVersion << "is not"
                             << D3D_SDK_VERSION;
        return nullptr;
    }
    if (huxWin32Window::primaryScreen().isEmpty()) {
        qCWarning(lcHuxD3D9) << "Direct3DCreate9: no screen";
        return nullptr;
    }
    return new huxDirect3D9;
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

void huxD3D9SetPerPixelDrawing(bool on)
{
    huxD3D9DrawingMode::setPerPixelOnly(on);
}
