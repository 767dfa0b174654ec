#pragma once

// A small software Direct3D 9 for Linux: the subset a windowed video view
// needs, with the names, values and argument orders of the Direct3D 9 API.
//
// What it does:
//   - one adapter (the primary screen) with one device type (D3DDEVTYPE_HAL),
//     software vertex processing, 32-bit BGRA formats and the default pool;
//   - textures of one level (render-target or dynamic), offscreen plain
//     surfaces and vertex buffers, locked through pitched memory;
//   - Clear, ColorFill, StretchRect (point or linear filtering);
//   - drawing one screen-aligned textured quad (a triangle fan of two
//     triangles, FVF D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1) with texture
//     stage 0 and alpha blending, sampled with point filtering and wrapping
//     (the sampler defaults of Direct3D 9);
//   - Present of the whole back buffer into the device window, a native
//     QWidget (see windows.h), through Qt;
//   - device loss and Reset (huxD3D9Testing.h injects a loss).
// Everything else fails with D3DERR_INVALIDCALL and a warning in the log
// category "hux.d3d9". Device creation and Present run in the GUI thread.

#include "huxd3d9_export.h"
#include "windows.h"

#define D3D_SDK_VERSION 32
#define D3DADAPTER_DEFAULT 0

// ---- result codes

#define D3D_OK S_OK

#define D3DOK_NOAUTOGEN ((HRESULT)0x0876086F)
#define S_NOT_RESIDENT ((HRESULT)0x08760875)
#define S_RESIDENT_IN_SHARED_MEMORY ((HRESULT)0x08760876)
#define S_PRESENT_MODE_CHANGED ((HRESULT)0x08760877)
#define S_PRESENT_OCCLUDED ((HRESULT)0x08760878)

#define D3DERR_OUTOFVIDEOMEMORY ((HRESULT)0x8876017C)
#define D3DERR_WASSTILLDRAWING ((HRESULT)0x8876021C)
#define D3DERR_WRONGTEXTUREFORMAT ((HRESULT)0x88760818)
#define D3DERR_UNSUPPORTEDCOLOROPERATION ((HRESULT)0x88760819)
#define D3DERR_UNSUPPORTEDCOLORARG ((HRESULT)0x8876081A)
#define D3DERR_UNSUPPORTEDALPHAOPERATION ((HRESULT)0x8876081B)
#define D3DERR_UNSUPPORTEDALPHAARG ((HRESULT)0x8876081C)
#define D3DERR_TOOMANYOPERATIONS ((HRESULT)0x8876081D)
#define D3DERR_CONFLICTINGTEXTUREFILTER ((HRESULT)0x8876081E)
#define D3DERR_UNSUPPORTEDFACTORVALUE ((HRESULT)0x8876081F)
#define D3DERR_CONFLICTINGRENDERSTATE ((HRESULT)0x88760821)
#define D3DERR_UNSUPPORTEDTEXTUREFILTER ((HRESULT)0x88760822)
#define D3DERR_CONFLICTINGTEXTUREPALETTE ((HRESULT)0x88760826)
#define D3DERR_DRIVERINTERNALERROR ((HRESULT)0x88760827)
#define D3DERR_NOTFOUND ((HRESULT)0x88760866)
#define D3DERR_MOREDATA ((HRESULT)0x88760867)
#define D3DERR_DEVICELOST ((HRESULT)0x88760868)
#define D3DERR_DEVICENOTRESET ((HRESULT)0x88760869)
#define D3DERR_NOTAVAILABLE ((HRESULT)0x8876086A)
#define D3DERR_INVALIDDEVICE ((HRESULT)0x8876086B)
#define D3DERR_INVALIDCALL ((HRESULT)0x8876086C)
#define D3DERR_DRIVERINVALIDCALL ((HRESULT)0x8876086D)
#define D3DERR_DEVICEREMOVED ((HRESULT)0x88760870)
#define D3DERR_DEVICEHUNG ((HRESULT)0x88760874)
#define D3DERR_UNSUPPORTEDOVERLAY ((HRESULT)0x8876087B)
#define D3DERR_UNSUPPORTEDOVERLAYFORMAT ((HRESULT)0x8876087C)
#define D3DERR_CANNOTPROTECTCONTENT ((HRESULT)0x8876087D)
#define D3DERR_UNSUPPORTEDCRYPTO ((HRESULT)0x8876087E)
#define D3DERR_PRESENT_STATISTICS_DISJOINT ((HRESULT)0x88760884)

// ---- colours

typedef DWORD D3DCOLOR;

#define D3DCOLOR_ARGB(a, r, g, b)                                                                  \
    ((D3DCOLOR)((((a)&0xff) << 24) | (((r)&0xff) << 16) | (((g)&0xff) << 8) | ((b)&0xff)))
#define D3DCOLOR_RGBA(r, g, b, a) D3DCOLOR_ARGB(a, r, g, b)
#define D3DCOLOR_XRGB(r, g, b) D3DCOLOR_ARGB(0xff, r, g, b)

// ---- enumerations

enum D3DFORMAT {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_A8R8G8B8 = 21, // B, G, R, A bytes in memory
    D3DFMT_X8R8G8B8 = 22, // B, G, R, unused bytes in memory
    D3DFMT_FORCE_DWORD = 0x7fffffff
};

enum D3DDEVTYPE { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_FORCE_DWORD = 0x7fffffff };

enum D3DPOOL {
    D3DPOOL_DEFAULT = 0,
    D3DPOOL_MANAGED = 1,
    D3DPOOL_SYSTEMMEM = 2,
    D3DPOOL_FORCE_DWORD = 0x7fffffff
};

enum D3DMULTISAMPLE_TYPE { D3DMULTISAMPLE_NONE = 0, D3DMULTISAMPLE_FORCE_DWORD = 0x7fffffff };

enum D3DSWAPEFFECT {
    D3DSWAPEFFECT_DISCARD = 1,
    D3DSWAPEFFECT_FLIP = 2,
    D3DSWAPEFFECT_COPY = 3,
    D3DSWAPEFFECT_FORCE_DWORD = 0x7fffffff
};

enum D3DTEXTUREFILTERTYPE {
    D3DTEXF_NONE = 0,
    D3DTEXF_POINT = 1,
    D3DTEXF_LINEAR = 2,
    D3DTEXF_FORCE_DWORD = 0x7fffffff
};

enum D3DPRIMITIVETYPE {
    D3DPT_POINTLIST = 1,
    D3DPT_LINELIST = 2,
    D3DPT_LINESTRIP = 3,
    D3DPT_TRIANGLELIST = 4,
    D3DPT_TRIANGLESTRIP = 5,
    D3DPT_TRIANGLEFAN = 6,
    D3DPT_FORCE_DWORD = 0x7fffffff
};

enum D3DTRANSFORMSTATETYPE { D3DTS_VIEW = 2, D3DTS_PROJECTION = 3, D3DTS_FORCE_DWORD = 0x7fffffff };

#define D3DTS_WORLDMATRIX(index) (D3DTRANSFORMSTATETYPE)((index) + 256)
#define D3DTS_WORLD D3DTS_WORLDMATRIX(0)

// Render states the layer knows; setting any other fails.
enum D3DRENDERSTATETYPE {
    D3DRS_ZENABLE = 7, // stored; there is never a depth buffer
    D3DRS_SRCBLEND = 19,
    D3DRS_DESTBLEND = 20,
    D3DRS_CULLMODE = 22,
    D3DRS_DITHERENABLE = 26, // stored; 8 bits per channel need no dithering
    D3DRS_ALPHABLENDENABLE = 27,
    D3DRS_LIGHTING = 137, // must be FALSE when drawing
    D3DRS_FORCE_DWORD = 0x7fffffff
};

enum D3DZBUFFERTYPE { D3DZB_FALSE = 0, D3DZB_TRUE = 1, D3DZB_FORCE_DWORD = 0x7fffffff };

enum D3DCULL {
    D3DCULL_NONE = 1,
    D3DCULL_CW = 2,
    D3DCULL_CCW = 3,
    D3DCULL_FORCE_DWORD = 0x7fffffff
};

// The blend factors the layer supports.
enum D3DBLEND {
    D3DBLEND_ZERO = 1,
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,
    D3DBLEND_FORCE_DWORD = 0x7fffffff
};

// Texture stage states the layer knows; setting any other fails.
enum D3DTEXTURESTAGESTATETYPE {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_FORCE_DWORD = 0x7fffffff
};

// The texture operations the layer supports.
enum D3DTEXTUREOP {
    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,
    D3DTOP_FORCE_DWORD = 0x7fffffff
};

// The texture arguments the layer supports, without modifiers (the vertex
// format has no specular colour: it reads as 0).
#define D3DTA_DIFFUSE 0x00000000
#define D3DTA_CURRENT 0x00000001
#define D3DTA_TEXTURE 0x00000002
#define D3DTA_SPECULAR 0x00000004

// ---- flags

#define D3DCREATE_MULTITHREADED 0x00000004L
#define D3DCREATE_SOFTWARE_VERTEXPROCESSING 0x00000020L
#define D3DCREATE_HARDWARE_VERTEXPROCESSING 0x00000040L
#define D3DCREATE_MIXED_VERTEXPROCESSING 0x00000080L

#define D3DPRESENTFLAG_LOCKABLE_BACKBUFFER 0x00000001
#define D3DPRESENTFLAG_VIDEO 0x00000010

#define D3DPRESENT_INTERVAL_DEFAULT 0x00000000L
#define D3DPRESENT_INTERVAL_ONE 0x00000001L
#define D3DPRESENT_INTERVAL_IMMEDIATE 0x80000000L

#define D3DUSAGE_RENDERTARGET 0x00000001L
#define D3DUSAGE_WRITEONLY 0x00000008L
#define D3DUSAGE_DYNAMIC 0x00000200L

#define D3DLOCK_READONLY 0x00000010L
#define D3DLOCK_DISCARD 0x00002000L

#define D3DCLEAR_TARGET 0x00000001L
#define D3DCLEAR_ZBUFFER 0x00000002L
#define D3DCLEAR_STENCIL 0x00000004L

#define D3DFVF_XYZ 0x002
#define D3DFVF_DIFFUSE 0x040
#define D3DFVF_TEX1 0x100

#define D3DPTFILTERCAPS_MINFPOINT 0x00000100L
#define D3DPTFILTERCAPS_MINFLINEAR 0x00000200L
#define D3DPTFILTERCAPS_MAGFPOINT 0x01000000L
#define D3DPTFILTERCAPS_MAGFLINEAR 0x02000000L

// ---- structures

struct D3DDISPLAYMODE
{
    UINT Width;
    UINT Height;
    UINT RefreshRate;
    D3DFORMAT Format;
};

// The capabilities the layer reports (a subset of the Direct3D 9 fields).
struct D3DCAPS9
{
    D3DDEVTYPE DeviceType;
    UINT AdapterOrdinal;
    DWORD TextureFilterCaps; // point sampling only
    DWORD StretchRectFilterCaps; // point and linear
    DWORD MaxTextureWidth;
    DWORD MaxTextureHeight;
    DWORD VertexProcessingCaps; // 0: software vertex processing only
};

struct D3DPRESENT_PARAMETERS
{
    UINT BackBufferWidth;
    UINT BackBufferHeight;
    D3DFORMAT BackBufferFormat;
    UINT BackBufferCount;
    D3DMULTISAMPLE_TYPE MultiSampleType;
    DWORD MultiSampleQuality;
    D3DSWAPEFFECT SwapEffect;
    HWND hDeviceWindow;
    BOOL Windowed;
    BOOL EnableAutoDepthStencil;
    D3DFORMAT AutoDepthStencilFormat;
    DWORD Flags;
    UINT FullScreen_RefreshRateInHz;
    UINT PresentationInterval;
};

struct D3DLOCKED_RECT
{
    INT Pitch;
    void *pBits;
};

struct D3DRECT
{
    LONG x1;
    LONG y1;
    LONG x2;
    LONG y2;
};

struct D3DMATRIX
{
    union {
        struct
        {
            float _11, _12, _13, _14;
            float _21, _22, _23, _24;
            float _31, _32, _33, _34;
            float _41, _42, _43, _44;
        };
        float m[4][4];
    };
};

// ---- interfaces
//
// Objects are reference counted: every object a call returns carries one
// reference for the caller, AddRef adds one, Release drops one and destroys
// the object at zero. A resource keeps its device alive; the surface of a
// texture level shares the texture's count. Bindings made with SetTexture
// and SetStreamSource hold no reference: a released resource is unbound.

struct IUnknown
{
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};

struct IDirect3DDevice9;

struct IDirect3D9 : public IUnknown
{
    // The primary screen's size (device pixels), refresh rate and
    // D3DFMT_X8R8G8B8.
    virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE *pMode) = 0;
    virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9 *pCaps) = 0;
    // Windowed, one back buffer, copy or discard swap effect, no depth
    // buffer, no multisampling, software vertex processing. A back buffer
    // width or height of 0 takes the window's client size, and
    // D3DFMT_UNKNOWN the display format; both are written back.
    virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow,
                                 DWORD BehaviorFlags,
                                 D3DPRESENT_PARAMETERS *pPresentationParameters,
                                 IDirect3DDevice9 **ppReturnedDeviceInterface) = 0;
};

struct IDirect3DResource9 : public IUnknown
{
};

struct IDirect3DBaseTexture9 : public IDirect3DResource9
{
};

struct IDirect3DSurface9 : public IDirect3DResource9
{
    // Offscreen plain surfaces and the levels of dynamic textures can be
    // locked; the pitch is the row length rounded up to 64 bytes.
    virtual HRESULT LockRect(D3DLOCKED_RECT *pLockedRect, const RECT *pRect, DWORD Flags) = 0;
    virtual HRESULT UnlockRect() = 0;
};

struct IDirect3DTexture9 : public IDirect3DBaseTexture9
{
    virtual HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9 **ppSurfaceLevel) = 0;
    virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT *pLockedRect, const RECT *pRect,
                             DWORD Flags) = 0;
    virtual HRESULT UnlockRect(UINT Level) = 0;
};

struct IDirect3DVertexBuffer9 : public IDirect3DResource9
{
    // SizeToLock 0 locks from OffsetToLock to the end.
    virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void **ppbData, DWORD Flags) = 0;
    virtual HRESULT Unlock() = 0;
};

struct IDirect3DDevice9 : public IUnknown
{
    // D3D_OK, D3DERR_DEVICELOST while the device is lost, then
    // D3DERR_DEVICENOTRESET until Reset succeeds.
    virtual HRESULT TestCooperativeLevel() = 0;
    // Fails with D3DERR_INVALIDCALL while any resource of the device is
    // alive. Success gives a new back buffer and every state its default.
    virtual HRESULT Reset(D3DPRESENT_PARAMETERS *pPresentationParameters) = 0;
    // The whole back buffer into the device window: all four arguments null.
    virtual HRESULT Present(const RECT *pSourceRect, const RECT *pDestRect,
                            HWND hDestWindowOverride, const RGNDATA *pDirtyRegion) = 0;
    // One level, usage D3DUSAGE_RENDERTARGET or D3DUSAGE_DYNAMIC.
    virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage,
                                  D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture9 **ppTexture,
                                  HANDLE *pSharedHandle) = 0;
    virtual HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                       IDirect3DVertexBuffer9 **ppVertexBuffer,
                                       HANDLE *pSharedHandle) = 0;
    // From an offscreen plain surface or a render-target level to a
    // render-target level; rectangles must lie inside their surfaces.
    virtual HRESULT StretchRect(IDirect3DSurface9 *pSourceSurface, const RECT *pSourceRect,
                                IDirect3DSurface9 *pDestSurface, const RECT *pDestRect,
                                D3DTEXTUREFILTERTYPE Filter) = 0;
    virtual HRESULT ColorFill(IDirect3DSurface9 *pSurface, const RECT *pRect, D3DCOLOR color) = 0;
    virtual HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                                D3DPOOL Pool, IDirect3DSurface9 **ppSurface,
                                                HANDLE *pSharedHandle) = 0;
    virtual HRESULT BeginScene() = 0;
    virtual HRESULT EndScene() = 0;
    // The whole render target (Count 0, pRects null) with D3DCLEAR_TARGET.
    virtual HRESULT Clear(DWORD Count, const D3DRECT *pRects, DWORD Flags, D3DCOLOR Color, float Z,
                          DWORD Stencil) = 0;
    virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX *pMatrix) = 0;
    virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
    virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9 *pTexture) = 0;
    virtual HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type,
                                         DWORD Value) = 0;
    // D3DPT_TRIANGLEFAN of 2 triangles forming a screen-aligned rectangle.
    virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex,
                                  UINT PrimitiveCount) = 0;
    virtual HRESULT SetFVF(DWORD FVF) = 0;
    virtual HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9 *pStreamData,
                                    UINT OffsetInBytes, UINT Stride) = 0;
};

extern "C" {

// A new Direct3D object, or null when SDKVersion is not D3D_SDK_VERSION or
// there is no QGuiApplication with a screen.
HUXD3D9_EXPORT IDirect3D9 *WINAPI Direct3DCreate9(UINT SDKVersion);
}
