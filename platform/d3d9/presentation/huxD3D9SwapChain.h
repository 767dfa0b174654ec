#pragma once

#include "huxD3D9PixelBuffer.h"
#include "huxD3D9Presenter.h"

#include <d3d9.h>

#include <memory>

/*!
 * The back buffer of a device and the window it is presented into, made
 * from present parameters: windowed, one back buffer, copy or discard swap
 * effect, no depth buffer, no multisampling. GUI thread only.
 */
class huxD3D9SwapChain
{
public:
    // Checks the parameters, fills in the defaults (a zero back buffer size
    // takes the window's client size, D3DFMT_UNKNOWN the display format) and
    // writes them back; D3DERR_INVALIDCALL (logged) for what the layer does
    // not support, D3DERR_OUTOFVIDEOMEMORY when the back buffer cannot be had.
    static HRESULT create(HWND focusWindow, D3DPRESENT_PARAMETERS *parameters,
                          std::unique_ptr<huxD3D9SwapChain> *swapChain);

    huxD3D9PixelBuffer &backBuffer() { return m_backBuffer; }
    // The whole back buffer into the window; D3DERR_INVALIDCALL when the
    // window is gone.
    HRESULT present();

private:
    explicit huxD3D9SwapChain(QWidget *window);

    huxD3D9PixelBuffer m_backBuffer;
    huxD3D9Presenter m_presenter;
};
