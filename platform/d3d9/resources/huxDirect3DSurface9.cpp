#include "huxDirect3DSurface9.h"

#include "huxD3D9InvalidCall.h"
#include "huxD3D9Rect.h"
#include "huxD3D9ResourceOwner.h"
#include "huxDirect3DTexture9.h"
#include "huxd3d9Logging.h"

huxDirect3DSurface9::huxDirect3DSurface9(huxD3D9ResourceOwner *owner, Kind kind,
                                         huxDirect3DTexture9 *container)
    : huxD3D9Resource(owner, kind == Kind::DynamicLevel)
    , m_kind(kind)
    , m_container(container)
{
    owner->attach(this);
}

huxDirect3DSurface9::~huxDirect3DSurface9()
{
    owner()->detach(this);
}

ULONG huxDirect3DSurface9::AddRef()
{
    return m_container ? m_container->AddRef() : huxD3D9RefCounted::AddRef();
}

ULONG huxDirect3DSurface9::Release()
{
    return m_container ? m_container->Release() : huxD3D9RefCounted::Release();
}

HRESULT huxDirect3DSurface9::LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags)
{
    static const char call[] = "LockRect";
    QMutexLocker locker(owner()->mutex());
    if (!pLockedRect)
        return huxD3D9InvalidCall(call, "no locked rectangle to fill");
    if (m_kind == Kind::RenderTargetLevel)
        return huxD3D9InvalidCall(call, "render targets cannot be locked");
    QRect area;
    if (!huxD3D9Rect::resolve(pRect, m_pixels.rect(), &area))
        return huxD3D9InvalidCall(call, "the rectangle lies outside the surface or is empty");
    const HRESULT locked = beginLock(call, Flags);
    if (FAILED(locked))
        return locked;
    pLockedRect->Pitch = m_pixels.pitch();
    pLockedRect->pBits = m_pixels.pixelAddress(area.topLeft());
    return D3D_OK;
}

HRESULT huxDirect3DSurface9::UnlockRect()
{
    QMutexLocker locker(owner()->mutex());
    return endLock("UnlockRect");
}
