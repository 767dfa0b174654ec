#include "huxD3D9SwapChain.h"

#include "huxD3D9Adapter.h"
#include "huxD3D9InvalidCall.h"
#include "huxWin32Window.h"
#include "huxd3d9Logging.h"

namespace {
const char *const call = "present parameters";

HRESULT checkSupported(const D3DPRESENT_PARAMETERS &parameters)
{
    if (!parameters.Windowed)
        return huxD3D9InvalidCall(call, "only windowed devices are supported");
    if (parameters.BackBufferCount > 1)
        return huxD3D9InvalidCall(call, "only one back buffer is supported");
    if (parameters.BackBufferFormat != D3DFMT_UNKNOWN
        && !huxD3D9PixelBuffer::isSupportedFormat(parameters.BackBufferFormat))
        return huxD3D9InvalidCall(call, "unsupported back buffer format");
    if (parameters.MultiSampleType != D3DMULTISAMPLE_NONE || parameters.MultiSampleQuality != 0)
        return huxD3D9InvalidCall(call, "multisampling is not supported");
    if (parameters.SwapEffect != D3DSWAPEFFECT_COPY
        && parameters.SwapEffect != D3DSWAPEFFECT_DISCARD)
        return huxD3D9InvalidCall(call, "only the copy and discard swap effects are supported");
    if (parameters.EnableAutoDepthStencil)
        return huxD3D9InvalidCall(call, "depth buffers are not supported");
    if (parameters.Flags & ~DWORD(D3DPRESENTFLAG_VIDEO))
        return huxD3D9InvalidCall(call, "unsupported presentation flags");
    if (parameters.FullScreen_RefreshRateInHz != 0)
        return huxD3D9InvalidCall(call, "a windowed device has no refresh rate");
    switch (parameters.PresentationInterval) {
    case D3DPRESENT_INTERVAL_DEFAULT:
    case D3DPRESENT_INTERVAL_ONE:
    case D3DPRESENT_INTERVAL_IMMEDIATE:
        return D3D_OK;
    default:
        return huxD3D9InvalidCall(call, "unsupported presentation interval");
    }
}
} // namespace

huxD3D9SwapChain::huxD3D9SwapChain(QWidget *window)
    : m_presenter(window)
{ }

HRESULT huxD3D9SwapChain::create(HWND focusWindow, D3DPRESENT_PARAMETERS *parameters,
                                 std::unique_ptr<huxD3D9SwapChain> *swapChain)
{
    if (!parameters)
        return huxD3D9InvalidCall(call, "no present parameters");
    const HRESULT supported = checkSupported(*parameters);
    if (FAILED(supported))
        return supported;
    QWidget *window =
        huxWin32Window::widget(parameters->hDeviceWindow ? parameters->hDeviceWindow : focusWindow);
    if (!window)
        return huxD3D9InvalidCall(call, "no device window");

    const QSize client = huxWin32Window::clientSize(window);
    const UINT width =
        parameters->BackBufferWidth ? parameters->BackBufferWidth : UINT(client.width());
    const UINT height =
        parameters->BackBufferHeight ? parameters->BackBufferHeight : UINT(client.height());
    if (!huxD3D9Adapter::isValidSize(width, height))
        return huxD3D9InvalidCall(call, "the back buffer size is zero or too large");
    const D3DFORMAT format = parameters->BackBufferFormat == D3DFMT_UNKNOWN
        ? huxD3D9Adapter::displayFormat
        : parameters->BackBufferFormat;

    std::unique_ptr<huxD3D9SwapChain> created(new huxD3D9SwapChain(window));
    if (!created->m_backBuffer.allocate(QSize(int(width), int(height)), format)) {
        qCWarning(lcHuxD3D9) << "No memory for a back buffer of" << width << "x" << height;
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    parameters->BackBufferWidth = width;
    parameters->BackBufferHeight = height;
    parameters->BackBufferFormat = format;
    parameters->BackBufferCount = 1;
    *swapChain = std::move(created);
    return D3D_OK;
}

HRESULT huxD3D9SwapChain::present()
{
    return m_presenter.present(m_backBuffer.image()) ? D3D_OK : D3DERR_INVALIDCALL;
}
