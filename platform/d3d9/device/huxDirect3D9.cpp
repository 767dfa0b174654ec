#include "huxDirect3D9.h"

#include "huxD3D9Adapter.h"
#include "huxD3D9DeviceLoss.h"
#include "huxD3D9InvalidCall.h"
#include "huxDirect3DDevice9.h"
#include "huxWin32Window.h"
#include "huxd3d9Logging.h"

namespace {
constexpr DWORD vertexProcessingFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING
    | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;
}

HRESULT huxDirect3D9::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE *pMode)
{
    static const char call[] = "GetAdapterDisplayMode";
    if (Adapter != D3DADAPTER_DEFAULT || !pMode)
        return huxD3D9InvalidCall(call, "only the default adapter, with a mode to fill");
    if (!huxD3D9Adapter::displayMode(pMode)) {
        qCWarning(lcHuxD3D9) << call << "found no screen";
        return D3DERR_NOTAVAILABLE;
    }
    return D3D_OK;
}

HRESULT huxDirect3D9::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 *pCaps)
{
    static const char call[] = "GetDeviceCaps";
    if (Adapter != D3DADAPTER_DEFAULT || !pCaps)
        return huxD3D9InvalidCall(call, "only the default adapter, with capabilities to fill");
    if (DeviceType != D3DDEVTYPE_HAL) {
        qCWarning(lcHuxD3D9) << call << "knows only the D3DDEVTYPE_HAL device type";
        return D3DERR_NOTAVAILABLE;
    }
    huxD3D9Adapter::capabilities(pCaps);
    return D3D_OK;
}

HRESULT huxDirect3D9::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                   DWORD BehaviorFlags,
                                   D3DPRESENT_PARAMETERS *pPresentationParameters,
                                   IDirect3DDevice9 **ppReturnedDeviceInterface)
{
    static const char call[] = "CreateDevice";
    if (!ppReturnedDeviceInterface)
        return huxD3D9InvalidCall(call, "no device pointer to fill");
    *ppReturnedDeviceInterface = nullptr;
    if (!huxWin32Window::inGuiThread(call))
        return D3DERR_INVALIDCALL;
    if (Adapter != D3DADAPTER_DEFAULT)
        return huxD3D9InvalidCall(call, "only the default adapter");
    if (DeviceType != D3DDEVTYPE_HAL) {
        qCWarning(lcHuxD3D9) << call << "knows only the D3DDEVTYPE_HAL device type";
        return D3DERR_NOTAVAILABLE;
    }
    if (BehaviorFlags & ~(vertexProcessingFlags | D3DCREATE_MULTITHREADED))
        return huxD3D9InvalidCall(call, "unsupported behaviour flags");
    if ((BehaviorFlags & vertexProcessingFlags) != D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        return huxD3D9InvalidCall(call, "only software vertex processing is supported");
    if (FAILED(huxD3D9DeviceLoss::creationLevel())) {
        qCWarning(lcHuxD3D9) << call << "during a device loss";
        return D3DERR_DEVICELOST;
    }
    return huxDirect3DDevice9::create(this, hFocusWindow, pPresentationParameters,
                                      ppReturnedDeviceInterface);
}
