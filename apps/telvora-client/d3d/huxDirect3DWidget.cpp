#include "huxDirect3DWidget.h"
#include "huxDirect3DWidget_p.h"

#include "huxD3DResultName.h"
#include "huxFrameTimeLog.h"
#include "huxSharedImageBuffer.h"
#include "huxWindowSystemSync.h"
#include "telvoraClientD3DViewLogging.h"

#include <QGuiApplication>
#include <QMutexLocker>

#include <algorithm>
#include <cstring>

static_assert(sizeof(huxDirect3DWidgetPrivate::Vertex) == 24,
              "a vertex of the quad's format is 24 bytes");

namespace {
constexpr DWORD MultithreadedSoftwareVertexProcessing =
    D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
constexpr DWORD MultithreadedHardwareVertexProcessing =
    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;

void logFailure(const char *what, HRESULT result)
{
    qCWarning(lcTelvoraClientD3DView).noquote()
        << QStringLiteral("%1 failed. HRESULT code %2")
               .arg(QLatin1String(what), huxD3DResultName(result));
}

QSize rectSize(const RECT &rect)
{
    return QSize(int(rect.right - rect.left), int(rect.bottom - rect.top));
}
} // namespace

huxDirect3DWidgetPrivate::huxDirect3DWidgetPrivate(huxDirect3DWidget *q)
    : q_ptr(q)
{ }

bool huxDirect3DWidgetPrivate::succeeded(HRESULT result)
{
    if (SUCCEEDED(result))
        return true;
    qCWarning(lcTelvoraClientD3DView).noquote()
        << QStringLiteral("Bad HRESULT code %1").arg(huxD3DResultName(result));
    return false;
}

void huxDirect3DWidgetPrivate::GetPresentParams(bool windowed)
{
    UINT width = 0;
    UINT height = 0;
    if (windowed) {
        RECT client = {};
        if (GetClientRect(window, &client)) {
            width = UINT(client.right - client.left);
            height = UINT(client.bottom - client.top);
        }
    } else {
        width = UINT(GetSystemMetrics(SM_CXVIRTUALSCREEN));
        height = UINT(GetSystemMetrics(SM_CYVIRTUALSCREEN));
    }
    presentParameters = {};
    presentParameters.BackBufferWidth = width;
    presentParameters.BackBufferHeight = height;
    presentParameters.BackBufferFormat = displayMode.Format;
    presentParameters.BackBufferCount = 1;
    presentParameters.MultiSampleType = D3DMULTISAMPLE_NONE;
    presentParameters.SwapEffect = D3DSWAPEFFECT_COPY;
    presentParameters.hDeviceWindow = window;
    presentParameters.Windowed = windowed ? TRUE : FALSE;
    presentParameters.EnableAutoDepthStencil = FALSE;
    presentParameters.Flags = D3DPRESENTFLAG_VIDEO;
    presentParameters.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
}

bool huxDirect3DWidgetPrivate::initialize()
{
    Q_Q(huxDirect3DWidget);
    // a device made before would keep resources that the new one cannot use
    releaseResources();

    direct3D.reset(Direct3DCreate9(D3D_SDK_VERSION));
    if (direct3D.isEmpty()) {
        qCWarning(lcTelvoraClientD3DView) << "Unable to create Direct3D object";
        return false;
    }
    if (FAILED(direct3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &displayMode))) {
        qCWarning(lcTelvoraClientD3DView) << "GetAdapterDisplayMode failed";
        return false;
    }
    D3DCAPS9 caps = {};
    if (FAILED(direct3D->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps))) {
        qCWarning(lcTelvoraClientD3DView) << "GetDeviceCaps failed";
        return false;
    }
    const DWORD behaviour = caps.VertexProcessingCaps != 0 ? MultithreadedHardwareVertexProcessing
                                                           : MultithreadedSoftwareVertexProcessing;

    window = reinterpret_cast<HWND>(q->winId());
    if (!window) {
        qCWarning(lcTelvoraClientD3DView) << "Unable to get a valid window handle";
        return false;
    }
    GetPresentParams(true);
    if (FAILED(direct3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, behaviour,
                                      &presentParameters, device.releaseAndGetAddressOf()))) {
        qCWarning(lcTelvoraClientD3DView) << "CreateDevice failed";
        return false;
    }
    if (presentParameters.BackBufferWidth == 0 || presentParameters.BackBufferHeight == 0) {
        qCWarning(lcTelvoraClientD3DView) << "Width and/or height is zero.";
        return false;
    }

    setRenderStates();

    const UINT width = presentParameters.BackBufferWidth;
    const UINT height = presentParameters.BackBufferHeight;
    qCDebug(lcTelvoraClientD3DView) << "CreateTexture" << width << height;
    const HRESULT created =
        device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, displayMode.Format,
                              D3DPOOL_DEFAULT, texture.releaseAndGetAddressOf(), nullptr);
    if (FAILED(created)) {
        logFailure("CreateTexture", created);
        return false;
    }
    succeeded(texture->GetSurfaceLevel(0, textureSurface.releaseAndGetAddressOf()));

    if (!createQuad())
        return false;
    setTransforms();
    return true;
}

void huxDirect3DWidgetPrivate::setRenderStates()
{
    // a video picture: no culling, depth or lighting; the texture's colour
    // as it is, its alpha modulated with the quad's opaque diffuse alpha
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_DITHERENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_SPECULAR);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

bool huxDirect3DWidgetPrivate::createQuad()
{
    const float w = float(presentParameters.BackBufferWidth);
    const float h = float(presentParameters.BackBufferHeight);
    const D3DCOLOR white = 0xffffffff;
    // pixel corners, half a pixel off so that texel centres meet pixel centres
    const Vertex quad[QuadVertexCount] = {
        { -0.5f, -0.5f, 0.f, white, 0.f, 0.f },
        { w - 0.5f, -0.5f, 0.f, white, 1.f, 0.f },
        { w - 0.5f, h - 0.5f, 0.f, white, 1.f, 1.f },
        { -0.5f, h - 0.5f, 0.f, white, 0.f, 1.f },
    };

    const HRESULT created = device->CreateVertexBuffer(
        sizeof(quad), D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC, VertexFormat, D3DPOOL_DEFAULT,
        vertexBuffer.releaseAndGetAddressOf(), nullptr);
    if (FAILED(created)) {
        logFailure("CreateVertexBuffer", created);
        return false;
    }
    void *vertices = nullptr;
    const HRESULT locked = vertexBuffer->Lock(0, 0, &vertices, D3DLOCK_DISCARD);
    if (FAILED(locked) || !vertices) {
        logFailure("vertexBuffer->Lock", locked);
        return false;
    }
    std::memcpy(vertices, quad, sizeof(quad));
    vertexBuffer->Unlock();
    return true;
}

void huxDirect3DWidgetPrivate::setTransforms()
{
    const float w = float(presentParameters.BackBufferWidth);
    const float h = float(presentParameters.BackBufferHeight);
    // left-handed off-centre orthographic projection of the back buffer's
    // pixels: left 0, right w, bottom h, top 0, depth 0 to 1
    D3DMATRIX projection = {};
    projection._11 = 2.f / w;
    projection._22 = -2.f / h;
    projection._33 = 1.f;
    projection._41 = -1.f;
    projection._42 = 1.f;
    projection._44 = 1.f;
    D3DMATRIX identity = {};
    identity._11 = identity._22 = identity._33 = identity._44 = 1.f;

    succeeded(device->SetTransform(D3DTS_PROJECTION, &projection));
    succeeded(device->SetTransform(D3DTS_WORLD, &identity));
    succeeded(device->SetTransform(D3DTS_VIEW, &identity));
}

bool huxDirect3DWidgetPrivate::CreateVideoSurface(int width, int height, D3DFORMAT format)
{
    forgetShownPicture();
    videoSurfaceSize = QSize(width, height);
    videoSurfaceFormat = format;
    videoSurface.reset();
    if (width < 1 || height < 1) {
        qCDebug(lcTelvoraClientD3DView) << "Cannot create video surface with zero-size.";
        return false;
    }
    if (device.isEmpty()) {
        qCDebug(lcTelvoraClientD3DView) << "Cannot create video surface with null device.";
        return false;
    }
    if (FAILED(
            device->CreateOffscreenPlainSurface(UINT(width), UINT(height), format, D3DPOOL_DEFAULT,
                                                videoSurface.releaseAndGetAddressOf(), nullptr))) {
        qCWarning(lcTelvoraClientD3DView) << "CreateOffscreenPlainSurface failed";
        return false;
    }
    if (FAILED(device->ColorFill(videoSurface.get(), nullptr, BlackColour))) {
        qCWarning(lcTelvoraClientD3DView) << "ColorFill failed";
        return false;
    }
    return true;
}

void huxDirect3DWidgetPrivate::releaseResources()
{
    videoSurface.reset();
    vertexBuffer.reset();
    textureSurface.reset();
    texture.reset();
    device.reset();
    direct3D.reset();
    videoSurfaceSize = QSize(-1, -1);
    forgetShownPicture();
}

huxDirect3DWidgetPrivate::DeviceCheck huxDirect3DWidgetPrivate::checkDevice(RECT *client)
{
    const HRESULT level = device->TestCooperativeLevel();
    if (level == D3DERR_DEVICENOTRESET) {
        qCWarning(lcTelvoraClientD3DView) << "D3DERR_DEVICENOTRESET detected, reseting device...";
        return DeviceCheck::Recreate;
    }
    // a lost device draws nothing until it can be reset
    if (!succeeded(level))
        return DeviceCheck::Skip;
    if (!GetClientRect(window, client)) {
        qCWarning(lcTelvoraClientD3DView) << "GetClientRect failed";
        return DeviceCheck::Skip;
    }
    const QSize backBuffer(int(presentParameters.BackBufferWidth),
                           int(presentParameters.BackBufferHeight));
    return rectSize(*client) == backBuffer ? DeviceCheck::Draw : DeviceCheck::Recreate;
}

bool huxDirect3DWidgetPrivate::recreate(const QSize &imageSize, RECT *client)
{
    releaseResources();
    if (!initialize()) {
        qCWarning(lcTelvoraClientD3DView) << "Could not reinitialize";
        return false;
    }
    if (imageSize.width() < 1 || imageSize.height() < 1) {
        // no picture yet, which is no fault: the surface comes with the first one
        videoSurfaceSize = imageSize;
        presentNoPicture();
        return false;
    }
    if (!CreateVideoSurface(imageSize.width(), imageSize.height(), D3DFMT_X8R8G8B8)) {
        qCWarning(lcTelvoraClientD3DView) << "Could not create video surface";
        return false;
    }
    if (!GetClientRect(window, client)) {
        qCWarning(lcTelvoraClientD3DView) << "GetClientRect failed";
        return false;
    }
    return true;
}

void huxDirect3DWidgetPrivate::presentNoPicture()
{
    forgetShownPicture();
    if (succeeded(device->Clear(0, nullptr, D3DCLEAR_TARGET, NoPictureColour, 1.f, 0)))
        succeeded(device->Present(nullptr, nullptr, nullptr, nullptr));
}

bool huxDirect3DWidgetPrivate::copyPicture(const huxSharedImageBuffer &buffer)
{
    const int rowBytes = buffer.imageSize.width() * 4;
    const int rows = buffer.imageSize.height();
    if (buffer.pixels.size() < qsizetype(rowBytes) * rows) {
        qCWarning(lcTelvoraClientD3DView) << "The picture holds" << buffer.pixels.size()
                                          << "bytes, too few for" << buffer.imageSize;
        return false;
    }
    D3DLOCKED_RECT locked = {};
    if (!succeeded(videoSurface->LockRect(&locked, nullptr, 0)))
        return false;
    const char *source = buffer.pixels.constData();
    auto *target = static_cast<char *>(locked.pBits);
    if (locked.Pitch == rowBytes) {
        std::memcpy(target, source, size_t(rowBytes) * size_t(rows));
    } else {
        for (int row = 0; row < rows; ++row)
            std::memcpy(target + qsizetype(row) * locked.Pitch, source + qsizetype(row) * rowBytes,
                        size_t(rowBytes));
    }
    return succeeded(videoSurface->UnlockRect());
}

bool huxDirect3DWidgetPrivate::drawQuad()
{
    if (!succeeded(device->BeginScene()))
        return false;
    const bool drawn = succeeded(device->SetFVF(VertexFormat))
        && succeeded(device->SetStreamSource(0, vertexBuffer.get(), 0, sizeof(Vertex)))
        && succeeded(device->SetTexture(0, texture.get()))
        && succeeded(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2));
    const bool ended = succeeded(device->EndScene());
    return drawn && ended;
}

huxDirect3DWidgetPrivate::StretchAreas
huxDirect3DWidgetPrivate::stretchAreas(const QSize &pictureSize, const QSize &windowSize,
                                       const RECT &client, double scale)
{
    if (scale <= 0.)
        scale = 1.;
    // the served window fills the bottom rows of the picture; rows above it
    // are padding of the encoder
    LONG top = LONG(pictureSize.height() - windowSize.height());
    if (top < 0 || top >= pictureSize.height())
        top = 0;
    const LONG rows = LONG(pictureSize.height()) - top;
    // As the OpenGL view draws it, and as the base maps the input: the
    // served window at the scale from the top-left corner, cut where the
    // client area ends; the client area's rest shows black. Stretched to
    // the client area, a click would land elsewhere than where it was drawn.
    const auto scaled = [](double length) {
        return LONG(qRound(length));
    };
    const LONG width =
        std::min(LONG(client.right - client.left), scaled(pictureSize.width() * scale));
    const LONG height = std::min(LONG(client.bottom - client.top), scaled(rows * scale));
    StretchAreas areas;
    areas.source = { 0, top, std::min(LONG(pictureSize.width()), scaled(width / scale)),
                     std::min(LONG(pictureSize.height()), top + scaled(height / scale)) };
    areas.destination = { client.left, client.top, client.left + width, client.top + height };
    return areas;
}

bool huxDirect3DWidgetPrivate::stretchPicture(const QSize &windowSize, const RECT &client,
                                              double scale)
{
    const StretchAreas areas = stretchAreas(videoSurfaceSize, windowSize, client, scale);
    const RECT &drawn = areas.destination;
    // right of the drawn picture, then below it
    const RECT uncovered[] = { { drawn.right, client.top, client.right, client.bottom },
                               { client.left, drawn.bottom, drawn.right, client.bottom } };
    for (const RECT &band : uncovered) {
        if (band.right > band.left && band.bottom > band.top
            && !succeeded(device->ColorFill(textureSurface.get(), &band, BlackColour)))
            return false;
    }
    if (drawn.right <= drawn.left || drawn.bottom <= drawn.top)
        return true;
    return succeeded(device->StretchRect(videoSurface.get(), &areas.source, textureSurface.get(),
                                         &drawn, D3DTEXF_LINEAR));
}

bool huxDirect3DWidgetPrivate::takePicture(huxSharedImageBuffer &buffer, QSize *windowSize,
                                           quint32 *frameId, quint64 *pictureNumber)
{
    // the decoder waits for this mutex: it is held for the copy only
    const QMutexLocker locker(&buffer.mutex);
    // a picture of another size came since the surface was made; its
    // own render makes the surface anew
    if (buffer.imageSize != videoSurfaceSize)
        return false;
    if (!copyPicture(buffer))
        return false;
    *windowSize = buffer.windowSize;
    *frameId = buffer.frameId;
    *pictureNumber = buffer.pictureNumber;
    return true;
}

bool huxDirect3DWidgetPrivate::showsPicture(quint64 pictureNumber, double scale) const
{
    return showsKnownPicture && shownPictureNumber == pictureNumber
        && qFuzzyCompare(shownScale, scale);
}

void huxDirect3DWidgetPrivate::forgetShownPicture()
{
    showsKnownPicture = false;
}

bool huxDirect3DWidgetPrivate::presentPicture(const QSize &windowSize, const RECT &client,
                                              double scale)
{
    // The picture goes into the texture before the scene draws it: with the
    // stretch after the scene, each presentation would show the picture of
    // the render before, and a picture that stands still would never appear.
    return stretchPicture(windowSize, client, scale)
        && succeeded(device->Clear(0, nullptr, D3DCLEAR_TARGET, BackgroundColour, 1.f, 0))
        && drawQuad() && succeeded(device->Present(nullptr, nullptr, nullptr, nullptr));
}

huxDirect3DWidget::huxDirect3DWidget(QWidget *parent)
    : huxTelvoraClientWidgetBase(parent)
    , d_ptr(new huxDirect3DWidgetPrivate(this))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NativeWindow);
    connect(this, &huxTelvoraClientWidgetBase::visibilityChanged, this,
            &huxDirect3DWidget::onVisibilityChanged);
}

huxDirect3DWidget::~huxDirect3DWidget()
{
    Q_D(huxDirect3DWidget);
    d->releaseResources();
}

void huxDirect3DWidget::setSharedImageBuffer(huxSharedImageBuffer *buffer)
{
    Q_D(huxDirect3DWidget);
    d->sharedImageBuffer = buffer;
}

bool huxDirect3DWidget::initialize()
{
    Q_D(huxDirect3DWidget);
    return d->initialize();
}

QPaintEngine *huxDirect3DWidget::paintEngine() const
{
    return nullptr;
}

void huxDirect3DWidget::customRender()
{
    Q_D(huxDirect3DWidget);
    // a hidden or minimised window shows nothing and keeps no device
    if (!isVisible() || isMinimized())
        return;
    if (!d->sharedImageBuffer) {
        qCDebug(lcTelvoraClientD3DView) << "No image data";
        return;
    }
    const qint64 drawStartUs = huxFrameTimeLog::nowUs();

    QSize imageSize;
    quint64 newestPicture = 0;
    {
        const QMutexLocker locker(&d->sharedImageBuffer->mutex);
        imageSize = d->sharedImageBuffer->imageSize;
        newestPicture = d->sharedImageBuffer->pictureNumber;
    }
    RECT client = {};
    bool needsDevice = d->device.isEmpty();
    if (!needsDevice) {
        if (d->videoSurfaceSize != imageSize)
            d->CreateVideoSurface(imageSize.width(), imageSize.height(), D3DFMT_X8R8G8B8);
        if (d->videoSurface.isEmpty()) {
            d->presentNoPicture();
            return;
        }
        switch (d->checkDevice(&client)) {
        case huxDirect3DWidgetPrivate::DeviceCheck::Skip:
            return;
        case huxDirect3DWidgetPrivate::DeviceCheck::Recreate:
            needsDevice = true;
            break;
        case huxDirect3DWidgetPrivate::DeviceCheck::Draw:
            // A picture drawn already (a frame that changed no pixel, or the
            // update of a picture an earlier render took) is not drawn again:
            // a 1080p drawing keeps the GUI thread, and the input, for tens of ms.
            if (d->showsPicture(newestPicture, contentScale()))
                return;
            break;
        }
    }
    if (needsDevice && !d->recreate(imageSize, &client))
        return;

    QSize windowSize;
    quint32 frameId = 0;
    quint64 pictureNumber = 0;
    if (!d->takePicture(*d->sharedImageBuffer, &windowSize, &frameId, &pictureNumber))
        return;
    // the served window in logical pixels, as the OpenGL view reports it
    const qreal ratio = qApp->devicePixelRatio();
    updateContentSize(
        QSize(qRound(windowSize.width() / ratio), qRound(windowSize.height() / ratio)));
    const double scale = contentScale();
    if (!d->presentPicture(windowSize, client, scale))
        return;
    d->showsKnownPicture = true;
    d->shownPictureNumber = pictureNumber;
    d->shownScale = scale;
    // the picture is shown once the X server has taken what the presentation sent it
    huxWaitForWindowSystem();
    pictureShown(frameId, drawStartUs);
    if (!d->firstFrameDrawn && imageSize.width() >= 0 && imageSize.height() >= 0) {
        qCDebug(lcTelvoraClientD3DView) << "First frame drawn";
        d->firstFrameDrawn = true;
        emit renderedFirstFrame();
    }
}

void huxDirect3DWidget::toggleStatistics() { }

void huxDirect3DWidget::onVisibilityChanged(bool vis)
{
    Q_D(huxDirect3DWidget);
    if (vis)
        return;
    qCDebug(lcTelvoraClientD3DView) << "Hidden / Minimized";
    d->releaseResources();
}

void huxDirect3DWidget::paintEvent(QPaintEvent *event)
{
    Q_D(huxDirect3DWidget);
    // exposed or resized: the window may have lost what was presented
    d->forgetShownPicture();
    huxTelvoraClientWidgetBase::paintEvent(event);
}

bool huxDirect3DWidget::hasNewPicture()
{
    Q_D(huxDirect3DWidget);
    if (!d->sharedImageBuffer)
        return false;
    quint64 newest = 0;
    {
        const QMutexLocker locker(&d->sharedImageBuffer->mutex);
        newest = d->sharedImageBuffer->pictureNumber;
    }
    const bool isNew = newest != d->arrivedPictureNumber;
    d->arrivedPictureNumber = newest;
    return isNew;
}

void huxDirect3DWidget::hideEvent(QHideEvent *event)
{
    huxTelvoraClientWidgetBase::hideEvent(event);
    // Qt sends a hide event when the window is hidden and when it is
    // minimised; the window-state change the base reports covers neither
    // while the window stays visible
    onVisibilityChanged(false);
}
