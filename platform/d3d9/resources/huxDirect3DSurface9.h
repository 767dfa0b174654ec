#pragma once

#include "huxD3D9PixelBuffer.h"
#include "huxD3D9RefCounted.h"
#include "huxD3D9Resource.h"

class huxDirect3DTexture9;

/*!
 * A surface: an offscreen plain surface of its own, or the level of a
 * texture, whose reference count is the texture's.
 */
class huxDirect3DSurface9 final : public huxD3D9RefCounted<IDirect3DSurface9>,
                                  public huxD3D9Resource
{
public:
    enum class Kind {
        OffscreenPlain, // lockable, a StretchRect source, ColorFill target
        RenderTargetLevel, // a StretchRect source or target, ColorFill target
        DynamicLevel // lockable
    };

    // A new surface, still to be allocated; a level is owned by its texture.
    huxDirect3DSurface9(huxD3D9ResourceOwner *owner, Kind kind, huxDirect3DTexture9 *container);
    ~huxDirect3DSurface9() override;

    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) override;
    HRESULT UnlockRect() override;

    Kind kind() const { return m_kind; }
    huxD3D9PixelBuffer &pixels() { return m_pixels; }

private:
    Kind m_kind;
    huxDirect3DTexture9 *m_container;
    huxD3D9PixelBuffer m_pixels;
};
