#include "huxDirect3DTexture9.h"

#include "huxD3D9InvalidCall.h"
#include "huxD3D9ResourceOwner.h"
#include "huxDirect3DSurface9.h"
#include "huxd3d9Logging.h"

huxDirect3DTexture9::huxDirect3DTexture9(huxD3D9ResourceOwner *owner, DWORD usage)
    : huxD3D9Resource(owner, usage & D3DUSAGE_DYNAMIC)
{
    owner->attach(this);
    m_level = std::make_unique<huxDirect3DSurface9>(
        owner,
        usage & D3DUSAGE_RENDERTARGET ? huxDirect3DSurface9::Kind::RenderTargetLevel
                                      : huxDirect3DSurface9::Kind::DynamicLevel,
        this);
}

huxDirect3DTexture9::~huxDirect3DTexture9()
{
    m_level.reset();
    owner()->detach(this);
}

HRESULT huxDirect3DTexture9::GetSurfaceLevel(UINT Level, IDirect3DSurface9 **ppSurfaceLevel)
{
    if (!ppSurfaceLevel)
        return huxD3D9InvalidCall("GetSurfaceLevel", "no surface pointer to fill");
    *ppSurfaceLevel = nullptr;
    if (Level != 0)
        return huxD3D9InvalidCall("GetSurfaceLevel", "the texture has one level");
    m_level->AddRef();
    *ppSurfaceLevel = m_level.get();
    return D3D_OK;
}

HRESULT huxDirect3DTexture9::LockRect(UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
                                      DWORD Flags)
{
    if (Level != 0)
        return huxD3D9InvalidCall("LockRect", "the texture has one level");
    return m_level->LockRect(pLockedRect, pRect, Flags);
}

HRESULT huxDirect3DTexture9::UnlockRect(UINT Level)
{
    if (Level != 0)
        return huxD3D9InvalidCall("UnlockRect", "the texture has one level");
    return m_level->UnlockRect();
}
