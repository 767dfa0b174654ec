#pragma once

#include "huxD3D9PipelineState.h"
#include "huxD3D9RefCounted.h"
#include "huxD3D9ResourceOwner.h"
#include "huxD3D9ResourceRegistry.h"

#include <memory>

class huxD3D9SwapChain;
class huxDirect3DSurface9;
class huxDirect3DTexture9;
class huxDirect3DVertexBuffer9;

/*!
 * A device: one back buffer presented into a window, the resources made
 * from it and the state it draws with. Every call is serialised by the
 * device's mutex, which its resources share; creation, Reset and Present
 * run in the GUI thread. While the device is lost, calls that would reach
 * its memory answer D3DERR_DEVICELOST.
 */
class huxDirect3DDevice9 final : public huxD3D9RefCounted<IDirect3DDevice9>,
                                 public huxD3D9ResourceOwner
{
public:
    // A device of direct3D (which it keeps a reference on).
    static HRESULT create(IDirect3D9 *direct3D, HWND focusWindow, D3DPRESENT_PARAMETERS *parameters,
                          IDirect3DDevice9 **device);

    HRESULT TestCooperativeLevel() override;
    HRESULT Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) override;
    HRESULT Present(const RECT *pSourceRect, const RECT *pDestRect, HWND hDestWindowOverride,
                    const RGNDATA *pDirtyRegion) override;
    HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                          D3DPOOL Pool, IDirect3DTexture9 **ppTexture,
                          HANDLE *pSharedHandle) override;
    HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                               IDirect3DVertexBuffer9 **ppVertexBuffer,
                               HANDLE *pSharedHandle) override;
    HRESULT StretchRect(IDirect3DSurface9 *pSourceSurface, const RECT *pSourceRect,
                        IDirect3DSurface9 *pDestSurface, const RECT *pDestRect,
                        D3DTEXTUREFILTERTYPE Filter) override;
    HRESULT ColorFill(IDirect3DSurface9 *pSurface, const RECT *pRect, D3DCOLOR color) override;
    HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                        IDirect3DSurface9 **ppSurface,
                                        HANDLE *pSharedHandle) override;
    HRESULT BeginScene() override;
    HRESULT EndScene() override;
    HRESULT Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color, float Z,
                  DWORD Stencil) override;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX *pMatrix) override;
    HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
    HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9 *pTexture) override;
    HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                          UINT PrimitiveCount) override;
    HRESULT SetFVF(DWORD FVF) override;
    HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData,
                            UINT OffsetInBytes, UINT Stride) override;

    void holdReference() override { AddRef(); }
    void dropReference() override { Release(); }
    QRecursiveMutex *mutex() override { return &m_mutex; }
    void attach(huxDirect3DSurface9 *surface) override;
    void attach(huxDirect3DTexture9 *texture) override;
    void attach(huxDirect3DVertexBuffer9 *vertexBuffer) override;
    void detach(huxDirect3DSurface9 *surface) override;
    void detach(huxDirect3DTexture9 *texture) override;
    void detach(huxDirect3DVertexBuffer9 *vertexBuffer) override;

private:
    huxDirect3DDevice9(IDirect3D9 *direct3D, HWND focusWindow);
    ~huxDirect3DDevice9() override;

    // D3D_OK, or D3DERR_DEVICELOST while the device is lost or not reset.
    HRESULT checkUsable(const char *call) const;
    // A resource must be made from a valid size, format and pool.
    HRESULT checkNewResource(const char *call, UINT width, UINT height, D3DFORMAT format,
                             D3DPOOL pool, HANDLE *sharedHandle) const;
    HRESULT drawQuad(UINT startVertex);

    IDirect3D9 *m_direct3D;
    HWND m_focusWindow; // the device window when the present parameters name none
    QRecursiveMutex m_mutex;
    quint64 m_lossGeneration = 0;
    std::unique_ptr<huxD3D9SwapChain> m_swapChain;
    huxD3D9PipelineState m_state;
    DWORD m_vertexFormat = 0;
    bool m_inScene = false;
    huxDirect3DTexture9 *m_texture = nullptr; // stage 0; no reference held
    huxDirect3DVertexBuffer9 *m_streamSource = nullptr; // stream 0; no reference held
    UINT m_streamOffset = 0;
    UINT m_streamStride = 0;
    huxD3D9ResourceRegistry m_resources;
};
