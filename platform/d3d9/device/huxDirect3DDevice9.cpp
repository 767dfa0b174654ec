#include "huxDirect3DDevice9.h"

#include "huxD3D9PresentProbe.h"

#include "huxD3D9Adapter.h"
#include "huxD3D9DeviceLoss.h"
#include "huxD3D9InvalidCall.h"
#include "huxD3D9QuadRasterizer.h"
#include "huxD3D9Rect.h"
#include "huxD3D9SwapChain.h"
#include "huxDirect3DSurface9.h"
#include "huxDirect3DTexture9.h"
#include "huxDirect3DVertexBuffer9.h"
#include "huxWin32Window.h"
#include "huxd3d9Logging.h"

#include <cstring>

namespace {
// Hands a newly made object to the client, or drops it when it could not
// be completed.
template<class Interface, class Object>
HRESULT handOver(Object *object, bool complete, Interface **result)
{
    if (!complete) {
        object->Release();
        qCWarning(lcHuxD3D9) << "Out of memory for a new resource";
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    *result = object;
    return D3D_OK;
}
} // namespace

huxDirect3DDevice9::huxDirect3DDevice9(IDirect3D9 *direct3D, HWND focusWindow)
    : m_direct3D(direct3D)
    , m_focusWindow(focusWindow)
    , m_lossGeneration(huxD3D9DeviceLoss::currentGeneration())
{
    m_direct3D->AddRef();
}

huxDirect3DDevice9::~huxDirect3DDevice9()
{
    m_swapChain.reset();
    m_direct3D->Release();
}

HRESULT huxDirect3DDevice9::create(IDirect3D9 *direct3D, HWND focusWindow,
                                   D3DPRESENT_PARAMETERS *parameters, IDirect3DDevice9 **device)
{
    auto *created = new huxDirect3DDevice9(direct3D, focusWindow);
    const HRESULT result = huxD3D9SwapChain::create(focusWindow, parameters, &created->m_swapChain);
    if (FAILED(result)) {
        created->Release();
        return result;
    }
    *device = created;
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::checkUsable(const char *call) const
{
    const HRESULT level = huxD3D9DeviceLoss::cooperativeLevel(m_lossGeneration);
    if (level == D3D_OK)
        return D3D_OK;
    qCDebug(lcHuxD3D9) << call << "on a lost device";
    return D3DERR_DEVICELOST;
}

HRESULT huxDirect3DDevice9::checkNewResource(const char *call, UINT width, UINT height,
                                             D3DFORMAT format, D3DPOOL pool,
                                             HANDLE *sharedHandle) const
{
    if (sharedHandle)
        return huxD3D9InvalidCall(call, "shared resources are not supported");
    if (pool != D3DPOOL_DEFAULT)
        return huxD3D9InvalidCall(call, "only the default pool is supported");
    if (!huxD3D9PixelBuffer::isSupportedFormat(format))
        return huxD3D9InvalidCall(call, "unsupported format");
    if (!huxD3D9Adapter::isValidSize(width, height))
        return huxD3D9InvalidCall(call, "the size is zero or too large");
    return checkUsable(call);
}

HRESULT huxDirect3DDevice9::TestCooperativeLevel()
{
    QMutexLocker locker(&m_mutex);
    return huxD3D9DeviceLoss::cooperativeLevel(m_lossGeneration);
}

HRESULT huxDirect3DDevice9::Reset(D3DPRESENT_PARAMETERS *pPresentationParameters)
{
    static const char call[] = "Reset";
    QMutexLocker locker(&m_mutex);
    if (!huxWin32Window::inGuiThread(call))
        return D3DERR_INVALIDCALL;
    if (huxD3D9DeviceLoss::creationLevel() == D3DERR_DEVICELOST)
        return D3DERR_DEVICELOST;
    if (m_inScene)
        return huxD3D9InvalidCall(call, "a scene is open");
    if (!m_resources.isEmpty())
        return huxD3D9InvalidCall(call, "resources of the device are still alive");
    if (!pPresentationParameters)
        return huxD3D9InvalidCall(call, "no present parameters");

    D3DPRESENT_PARAMETERS parameters = *pPresentationParameters;
    std::unique_ptr<huxD3D9SwapChain> swapChain;
    const HRESULT result = huxD3D9SwapChain::create(m_focusWindow, &parameters, &swapChain);
    if (FAILED(result))
        return result;
    *pPresentationParameters = parameters;
    m_swapChain = std::move(swapChain);
    m_state = huxD3D9PipelineState();
    m_vertexFormat = 0;
    m_lossGeneration = huxD3D9DeviceLoss::currentGeneration();
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::Present(const RECT *pSourceRect, const RECT *pDestRect,
                                    HWND hDestWindowOverride, const RGNDATA *pDirtyRegion)
{
    static const char call[] = "Present";
    QMutexLocker locker(&m_mutex);
    if (!huxWin32Window::inGuiThread(call))
        return D3DERR_INVALIDCALL;
    if (pSourceRect || pDestRect || hDestWindowOverride || pDirtyRegion)
        return huxD3D9InvalidCall(call, "only the whole back buffer into the device window");
    if (m_inScene)
        return huxD3D9InvalidCall(call, "a scene is open");
    const HRESULT usable = checkUsable(call);
    if (FAILED(usable))
        return usable;
    huxD3D9PresentProbe::presenting();
    return m_swapChain->present();
}

HRESULT huxDirect3DDevice9::CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                          D3DFORMAT Format, D3DPOOL Pool,
                                          IDirect3DTexture9 **ppTexture, HANDLE *pSharedHandle)
{
    static const char call[] = "CreateTexture";
    QMutexLocker locker(&m_mutex);
    if (!ppTexture)
        return huxD3D9InvalidCall(call, "no texture pointer to fill");
    *ppTexture = nullptr;
    if (Levels != 1)
        return huxD3D9InvalidCall(call, "only textures of one level are supported");
    if (Usage != D3DUSAGE_RENDERTARGET && Usage != D3DUSAGE_DYNAMIC)
        return huxD3D9InvalidCall(call, "only render-target or dynamic textures are supported");
    const HRESULT valid = checkNewResource(call, Width, Height, Format, Pool, pSharedHandle);
    if (FAILED(valid))
        return valid;
    auto *texture = new huxDirect3DTexture9(this, Usage);
    const bool allocated =
        texture->level()->pixels().allocate(QSize(int(Width), int(Height)), Format);
    return handOver(texture, allocated, ppTexture);
}

HRESULT huxDirect3DDevice9::CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                               IDirect3DVertexBuffer9 **ppVertexBuffer,
                                               HANDLE *pSharedHandle)
{
    static const char call[] = "CreateVertexBuffer";
    QMutexLocker locker(&m_mutex);
    if (!ppVertexBuffer)
        return huxD3D9InvalidCall(call, "no vertex buffer pointer to fill");
    *ppVertexBuffer = nullptr;
    if (pSharedHandle)
        return huxD3D9InvalidCall(call, "shared resources are not supported");
    if (Pool != D3DPOOL_DEFAULT)
        return huxD3D9InvalidCall(call, "only the default pool is supported");
    if (Usage & ~DWORD(D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC))
        return huxD3D9InvalidCall(call, "unsupported usage");
    if (FVF != 0 && FVF != huxD3D9QuadRasterizer::vertexFormat)
        return huxD3D9InvalidCall(call, "unsupported vertex format");
    if (Length == 0 || (FVF != 0 && Length < sizeof(huxD3D9QuadVertex)))
        return huxD3D9InvalidCall(call, "the buffer is too small");
    const HRESULT usable = checkUsable(call);
    if (FAILED(usable))
        return usable;
    auto *vertexBuffer = new huxDirect3DVertexBuffer9(this, Usage);
    return handOver(vertexBuffer, vertexBuffer->allocate(Length), ppVertexBuffer);
}

HRESULT huxDirect3DDevice9::StretchRect(IDirect3DSurface9 *pSourceSurface, const RECT *pSourceRect,
                                        IDirect3DSurface9 *pDestSurface, const RECT *pDestRect,
                                        D3DTEXTUREFILTERTYPE Filter)
{
    static const char call[] = "StretchRect";
    QMutexLocker locker(&m_mutex);
    huxDirect3DSurface9 *source = m_resources.find(pSourceSurface);
    huxDirect3DSurface9 *destination = m_resources.find(pDestSurface);
    if (!source || !destination)
        return huxD3D9InvalidCall(call, "the surfaces must be live surfaces of this device");
    if (source == destination)
        return huxD3D9InvalidCall(call, "source and destination are the same surface");
    if (source->kind() == huxDirect3DSurface9::Kind::DynamicLevel)
        return huxD3D9InvalidCall(
            call, "the source must be an offscreen plain surface or a render target");
    if (destination->kind() != huxDirect3DSurface9::Kind::RenderTargetLevel)
        return huxD3D9InvalidCall(call, "the destination must be a render target");
    if (source->isLocked() || destination->isLocked())
        return huxD3D9InvalidCall(call, "a surface is locked");
    if (Filter != D3DTEXF_NONE && Filter != D3DTEXF_POINT && Filter != D3DTEXF_LINEAR)
        return huxD3D9InvalidCall(call, "unsupported filter");
    QRect sourceArea;
    QRect destinationArea;
    if (!huxD3D9Rect::resolve(pSourceRect, source->pixels().rect(), &sourceArea))
        return huxD3D9InvalidCall(call,
                                  "the source rectangle lies outside the surface or is empty");
    if (!huxD3D9Rect::resolve(pDestRect, destination->pixels().rect(), &destinationArea))
        return huxD3D9InvalidCall(call,
                                  "the destination rectangle lies outside the surface or is empty");
    const HRESULT usable = checkUsable(call);
    if (FAILED(usable))
        return usable;
    destination->pixels().stretchFrom(source->pixels(), sourceArea, destinationArea,
                                      Filter == D3DTEXF_LINEAR ? huxD3D9PixelBuffer::Filter::Linear
                                                               : huxD3D9PixelBuffer::Filter::Point);
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::ColorFill(IDirect3DSurface9 *pSurface, const RECT *pRect,
                                      D3DCOLOR color)
{
    static const char call[] = "ColorFill";
    QMutexLocker locker(&m_mutex);
    huxDirect3DSurface9 *surface = m_resources.find(pSurface);
    if (!surface)
        return huxD3D9InvalidCall(call, "the surface must be a live surface of this device");
    if (surface->kind() == huxDirect3DSurface9::Kind::DynamicLevel)
        return huxD3D9InvalidCall(
            call, "the surface must be an offscreen plain surface or a render target");
    if (surface->isLocked())
        return huxD3D9InvalidCall(call, "the surface is locked");
    QRect area;
    if (!huxD3D9Rect::resolve(pRect, surface->pixels().rect(), &area))
        return huxD3D9InvalidCall(call, "the rectangle lies outside the surface or is empty");
    const HRESULT usable = checkUsable(call);
    if (FAILED(usable))
        return usable;
    surface->pixels().fill(area, color);
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                        D3DPOOL Pool, IDirect3DSurface9 **ppSurface,
                                                        HANDLE *pSharedHandle)
{
    static const char call[] = "CreateOffscreenPlainSurface";
    QMutexLocker locker(&m_mutex);
    if (!ppSurface)
        return huxD3D9InvalidCall(call, "no surface pointer to fill");
    *ppSurface = nullptr;
    const HRESULT valid = checkNewResource(call, Width, Height, Format, Pool, pSharedHandle);
    if (FAILED(valid))
        return valid;
    auto *surface =
        new huxDirect3DSurface9(this, huxDirect3DSurface9::Kind::OffscreenPlain, nullptr);
    const bool allocated = surface->pixels().allocate(QSize(int(Width), int(Height)), Format);
    return handOver(surface, allocated, ppSurface);
}

HRESULT huxDirect3DDevice9::BeginScene()
{
    QMutexLocker locker(&m_mutex);
    if (m_inScene)
        return huxD3D9InvalidCall("BeginScene", "a scene is open already");
    const HRESULT usable = checkUsable("BeginScene");
    if (FAILED(usable))
        return usable;
    m_inScene = true;
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::EndScene()
{
    QMutexLocker locker(&m_mutex);
    if (!m_inScene)
        return huxD3D9InvalidCall("EndScene", "no scene is open");
    m_inScene = false;
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color,
                                  float Z, DWORD Stencil)
{
    static const char call[] = "Clear";
    Q_UNUSED(Z)
    Q_UNUSED(Stencil)
    QMutexLocker locker(&m_mutex);
    if (Count != 0 || pRects)
        return huxD3D9InvalidCall(call, "only the whole render target can be cleared");
    if (Flags != D3DCLEAR_TARGET)
        return huxD3D9InvalidCall(call, "there is only a render target to clear, no depth buffer");
    const HRESULT usable = checkUsable(call);
    if (FAILED(usable))
        return usable;
    huxD3D9PixelBuffer &target = m_swapChain->backBuffer();
    target.fill(target.rect(), Color);
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX *pMatrix)
{
    QMutexLocker locker(&m_mutex);
    if (!pMatrix || !m_state.setTransform(State, *pMatrix))
        return huxD3D9InvalidCall("SetTransform", "only world, view and projection matrices");
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::SetRenderState(D3DRENDERSTATETYPE State, DWORD Value)
{
    QMutexLocker locker(&m_mutex);
    if (!m_state.setRenderState(State, Value))
        return huxD3D9InvalidCall("SetRenderState", "unsupported render state or value");
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::SetTexture(DWORD Stage, IDirect3DBaseTexture9 *pTexture)
{
    static const char call[] = "SetTexture";
    QMutexLocker locker(&m_mutex);
    if (Stage != 0)
        return huxD3D9InvalidCall(call, "only texture stage 0 is supported");
    huxDirect3DTexture9 *texture = pTexture ? m_resources.find(pTexture) : nullptr;
    if (pTexture && !texture)
        return huxD3D9InvalidCall(call, "the texture must be a live texture of this device");
    m_texture = texture;
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                                 DWORD Value)
{
    static const char call[] = "SetTextureStageState";
    QMutexLocker locker(&m_mutex);
    if (Stage != 0)
        return huxD3D9InvalidCall(call, "only texture stage 0 is supported");
    if (!m_state.setTextureStageState(Type, Value))
        return huxD3D9InvalidCall(call, "unsupported texture stage state or value");
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                          UINT PrimitiveCount)
{
    static const char call[] = "DrawPrimitive";
    QMutexLocker locker(&m_mutex);
    if (!m_inScene)
        return huxD3D9InvalidCall(call, "no scene is open");
    if (PrimitiveType != D3DPT_TRIANGLEFAN || PrimitiveCount != 2)
        return huxD3D9InvalidCall(call, "only a triangle fan of two triangles is supported");
    if (m_vertexFormat != huxD3D9QuadRasterizer::vertexFormat)
        return huxD3D9InvalidCall(call, "no vertex format is set");
    if (!m_streamSource || m_streamStride != sizeof(huxD3D9QuadVertex))
        return huxD3D9InvalidCall(call, "stream 0 holds no vertices of the vertex format");
    if (m_streamSource->isLocked() || (m_texture && m_texture->level()->isLocked()))
        return huxD3D9InvalidCall(call, "a resource in use is locked");
    const quint64 end = m_streamOffset
        + (quint64(StartVertex) + huxD3D9QuadRasterizer::vertexCount) * m_streamStride;
    if (end > m_streamSource->length())
        return huxD3D9InvalidCall(call, "the vertices reach past the end of the buffer");
    const HRESULT usable = checkUsable(call);
    if (FAILED(usable))
        return usable;
    return drawQuad(StartVertex);
}

HRESULT huxDirect3DDevice9::drawQuad(UINT startVertex)
{
    huxD3D9QuadVertex fan[huxD3D9QuadRasterizer::vertexCount];
    std::memcpy(fan,
                m_streamSource->data() + m_streamOffset + quint64(startVertex) * m_streamStride,
                sizeof(fan));
    const huxD3D9QuadRasterizer rasterizer(m_state,
                                           m_texture ? &m_texture->level()->pixels() : nullptr);
    QString reason;
    if (!rasterizer.draw(fan, m_swapChain->backBuffer(), &reason))
        return huxD3D9InvalidCall("DrawPrimitive", qPrintable(reason));
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::SetFVF(DWORD FVF)
{
    QMutexLocker locker(&m_mutex);
    if (FVF != huxD3D9QuadRasterizer::vertexFormat)
        return huxD3D9InvalidCall("SetFVF", "only D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1");
    m_vertexFormat = FVF;
    return D3D_OK;
}

HRESULT huxDirect3DDevice9::SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData,
                                            UINT OffsetInBytes, UINT Stride)
{
    static const char call[] = "SetStreamSource";
    QMutexLocker locker(&m_mutex);
    if (StreamNumber != 0)
        return huxD3D9InvalidCall(call, "only stream 0 is supported");
    huxDirect3DVertexBuffer9 *vertexBuffer = pStreamData ? m_resources.find(pStreamData) : nullptr;
    if (pStreamData && !vertexBuffer)
        return huxD3D9InvalidCall(call, "the vertex buffer must be a live buffer of this device");
    m_streamSource = vertexBuffer;
    m_streamOffset = OffsetInBytes;
    m_streamStride = Stride;
    return D3D_OK;
}

void huxDirect3DDevice9::attach(huxDirect3DSurface9 *surface)
{
    QMutexLocker locker(&m_mutex);
    m_resources.add(surface);
}

void huxDirect3DDevice9::attach(huxDirect3DTexture9 *texture)
{
    QMutexLocker locker(&m_mutex);
    m_resources.add(texture);
}

void huxDirect3DDevice9::attach(huxDirect3DVertexBuffer9 *vertexBuffer)
{
    QMutexLocker locker(&m_mutex);
    m_resources.add(vertexBuffer);
}

void huxDirect3DDevice9::detach(huxDirect3DSurface9 *surface)
{
    QMutexLocker locker(&m_mutex);
    m_resources.remove(surface);
}

void huxDirect3DDevice9::detach(huxDirect3DTexture9 *texture)
{
    QMutexLocker locker(&m_mutex);
    m_resources.remove(texture);
    if (m_texture == texture)
        m_texture = nullptr;
}

void huxDirect3DDevice9::detach(huxDirect3DVertexBuffer9 *vertexBuffer)
{
    QMutexLocker locker(&m_mutex);
    m_resources.remove(vertexBuffer);
    if (m_streamSource == vertexBuffer)
        m_streamSource = nullptr;
}
