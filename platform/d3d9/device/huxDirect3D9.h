#pragma once

#include "huxD3D9RefCounted.h"

/*!
 * The Direct3D object: describes the one adapter and makes devices on it.
 */
class huxDirect3D9 final : public huxD3D9RefCounted<IDirect3D9>
{
public:
    huxDirect3D9() = default;

    HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE *pMode) override;
    HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 *pCaps) override;
    HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                         DWORD BehaviorFlags, D3DPRESENT_PARAMETERS *pPresentationParameters,
                         IDirect3DDevice9 **ppReturnedDeviceInterface) override;
};
