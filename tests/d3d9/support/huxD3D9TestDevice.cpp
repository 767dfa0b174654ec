#include "huxD3D9TestDevice.h"

#include <QScreen>
#include <QTest>

#include <cstring>

huxD3D9TestWidget::huxD3D9TestWidget()
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_PaintOnScreen);
}

huxD3D9TestDevice::huxD3D9TestDevice(const QSize &clientSize)
{
    m_widget.resize(clientSize);
    m_widget.show();
}

huxD3D9TestDevice::~huxD3D9TestDevice() = default;

HWND huxD3D9TestDevice::window() const
{
    return reinterpret_cast<HWND>(m_widget.winId());
}

D3DPRESENT_PARAMETERS huxD3D9TestDevice::presentParameters() const
{
    D3DPRESENT_PARAMETERS parameters {};
    parameters.BackBufferWidth = UINT(m_widget.width());
    parameters.BackBufferHeight = UINT(m_widget.height());
    parameters.BackBufferFormat = D3DFMT_X8R8G8B8;
    parameters.BackBufferCount = 1;
    parameters.SwapEffect = D3DSWAPEFFECT_COPY;
    parameters.hDeviceWindow = window();
    parameters.Windowed = TRUE;
    parameters.Flags = D3DPRESENTFLAG_VIDEO;
    return parameters;
}

bool huxD3D9TestDevice::create()
{
    [&] {
        QVERIFY(QTest::qWaitForWindowExposed(&m_widget));
        m_direct3D.reset(Direct3DCreate9(D3D_SDK_VERSION));
        QVERIFY(m_direct3D);
        D3DPRESENT_PARAMETERS parameters = presentParameters();
        huxD3D9Out<IDirect3DDevice9> device;
        QCOMPARE(
            m_direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window(),
                                     D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED,
                                     &parameters, device),
            D3D_OK);
        m_device = device.take();
    }();
    return m_device != nullptr;
}

void huxD3D9TestDevice::releaseDevice()
{
    m_device.reset();
    m_direct3D.reset();
}

bool huxD3D9TestDevice::setVideoStates() const
{
    IDirect3DDevice9 *d = m_device.get();
    return d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE) == D3D_OK
        && d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE) == D3D_OK
        && d->SetRenderState(D3DRS_LIGHTING, FALSE) == D3D_OK
        && d->SetRenderState(D3DRS_DITHERENABLE, TRUE) == D3D_OK
        && d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE) == D3D_OK
        && d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA) == D3D_OK
        && d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA) == D3D_OK
        && d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1) == D3D_OK
        && d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE) == D3D_OK
        && d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_SPECULAR) == D3D_OK
        && d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE) == D3D_OK
        && d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE) == D3D_OK
        && d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE) == D3D_OK;
}

huxD3D9Ref<IDirect3DVertexBuffer9> huxD3D9TestDevice::quad(const QRectF &area,
                                                           D3DCOLOR diffuse) const
{
    const float left = float(area.left());
    const float top = float(area.top());
    const float right = float(area.right());
    const float bottom = float(area.bottom());
    const huxD3D9TestVertex vertices[4] = {
        { left, top, 0, diffuse, 0, 0 },
        { right, top, 0, diffuse, 1, 0 },
        { right, bottom, 0, diffuse, 1, 1 },
        { left, bottom, 0, diffuse, 0, 1 },
    };
    return vertexBuffer(vertices);
}

huxD3D9Ref<IDirect3DVertexBuffer9>
huxD3D9TestDevice::vertexBuffer(const huxD3D9TestVertex (&fan)[4]) const
{
    huxD3D9Out<IDirect3DVertexBuffer9> created;
    if (m_device->CreateVertexBuffer(sizeof(fan), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC,
                                     vertexFormat, D3DPOOL_DEFAULT, created, nullptr)
        != D3D_OK)
        return nullptr;
    huxD3D9Ref<IDirect3DVertexBuffer9> buffer = created.take();
    void *data = nullptr;
    if (buffer->Lock(0, 0, &data, D3DLOCK_DISCARD) != D3D_OK)
        return nullptr;
    std::memcpy(data, fan, sizeof(fan));
    return buffer->Unlock() == D3D_OK ? std::move(buffer) : nullptr;
}

bool huxD3D9TestDevice::setPixelProjection() const
{
    const float w = float(m_widget.width());
    const float h = float(m_widget.height());
    D3DMATRIX projection {};
    projection._11 = 2 / w;
    projection._22 = -2 / h;
    projection._33 = 1;
    projection._41 = -1;
    projection._42 = 1;
    projection._44 = 1;
    D3DMATRIX identity {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1;
    return m_device->SetTransform(D3DTS_PROJECTION, &projection) == D3D_OK
        && m_device->SetTransform(D3DTS_WORLD, &identity) == D3D_OK
        && m_device->SetTransform(D3DTS_VIEW, &identity) == D3D_OK;
}

bool huxD3D9TestDevice::drawTexture(IDirect3DTexture9 *texture) const
{
    const huxD3D9Ref<IDirect3DVertexBuffer9> vertices =
        quad(QRectF(QPointF(-0.5, -0.5), QSizeF(m_widget.width(), m_widget.height())));
    IDirect3DDevice9 *d = m_device.get();
    const bool drawn = vertices && setVideoStates() && setPixelProjection()
        && d->BeginScene() == D3D_OK && d->SetFVF(vertexFormat) == D3D_OK
        && d->SetStreamSource(0, vertices.get(), 0, sizeof(huxD3D9TestVertex)) == D3D_OK
        && d->SetTexture(0, texture) == D3D_OK
        && d->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2) == D3D_OK;
    return d->EndScene() == D3D_OK && drawn;
}

QImage huxD3D9TestDevice::grab()
{
    return m_widget.screen()
        ->grabWindow(m_widget.winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}
