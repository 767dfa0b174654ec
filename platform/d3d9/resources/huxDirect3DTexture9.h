#pragma once

#include "huxD3D9RefCounted.h"
#include "huxD3D9Resource.h"

#include <memory>

class huxDirect3DSurface9;

/*!
 * A texture of one level: a render target (D3DUSAGE_RENDERTARGET) that
 * StretchRect and ColorFill write, or a dynamic texture (D3DUSAGE_DYNAMIC)
 * that the client locks.
 */
class huxDirect3DTexture9 final : public huxD3D9RefCounted<IDirect3DTexture9>,
                                  public huxD3D9Resource
{
public:
    huxDirect3DTexture9(huxD3D9ResourceOwner *owner, DWORD usage);
    ~huxDirect3DTexture9() override;

    HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9 **ppSurfaceLevel) override;
    HRESULT LockRect(UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
                     DWORD Flags) override;
    HRESULT UnlockRect(UINT Level) override;

    huxDirect3DSurface9 *level() const { return m_level.get(); }

private:
    std::unique_ptr<huxDirect3DSurface9> m_level;
};
