#include "huxD3D9Adapter.h"

#include "huxWin32Window.h"

#include <QGuiApplication>
#include <QScreen>

bool huxD3D9Adapter::displayMode(D3DDISPLAYMODE *mode)
{
    const QRect screen = huxWin32Window::primaryScreen();
    if (screen.isEmpty())
        return false;
    mode->Width = UINT(screen.width());
    mode->Height = UINT(screen.height());
    mode->RefreshRate = UINT(qRound(QGuiApplication::primaryScreen()->refreshRate()));
    mode->Format = displayFormat;
    return true;
}

void huxD3D9Adapter::capabilities(D3DCAPS9 *caps)
{
    *caps = D3DCAPS9();
    caps->DeviceType = D3DDEVTYPE_HAL;
    caps->AdapterOrdinal = D3DADAPTER_DEFAULT;
    caps->TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT;
    caps->StretchRectFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MAGFPOINT
        | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFLINEAR;
    caps->MaxTextureWidth = maximumSize;
    caps->MaxTextureHeight = maximumSize;
    caps->VertexProcessingCaps = 0;
}

bool huxD3D9Adapter::isValidSize(UINT width, UINT height)
{
    return width >= 1 && height >= 1 && width <= UINT(maximumSize) && height <= UINT(maximumSize);
}
