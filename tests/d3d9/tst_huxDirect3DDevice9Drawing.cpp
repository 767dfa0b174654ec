#include "huxD3D9TestDevice.h"

#include <d3d9.h>
#include <huxD3D9Testing.h>

#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <cstring>
#include <functional>

// Prepares a device that is about to draw the quad in an open scene, so
// that a call must fail; may keep a vertex buffer of its own alive. False
// when the preparation itself went wrong.
using Spoiler = std::function<bool(huxD3D9TestDevice &, huxD3D9Ref<IDirect3DVertexBuffer9> *)>;
using Call = std::function<HRESULT(IDirect3DDevice9 *)>;
Q_DECLARE_METATYPE(Spoiler)
Q_DECLARE_METATYPE(Call)

class tst_huxDirect3DDevice9Drawing : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void showsPictureOnePresentLate();
    void drawsTexturedQuad_data();
    void drawsTexturedQuad();
    void culledQuadDrawsNothing();
    void shortcutsDrawTheSamePixels_data();
    void shortcutsDrawTheSamePixels();
    void unsupportedDrawingFails_data();
    void unsupportedDrawingFails();
    void presentFollowsTheWindow();
};

namespace {
constexpr D3DCOLOR clearColour = 0xff630000;

D3DCOLOR texel(int x, int y)
{
    return D3DCOLOR_XRGB(x * 30 + 10, y * 60 + 5, (x + y) * 20);
}

huxD3D9Ref<IDirect3DTexture9> patternTexture(IDirect3DDevice9 *device, const QSize &size)
{
    huxD3D9Out<IDirect3DTexture9> created;
    if (device->CreateTexture(UINT(size.width()), UINT(size.height()), 1, D3DUSAGE_DYNAMIC,
                              D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, created, nullptr)
        != D3D_OK)
        return nullptr;
    huxD3D9Ref<IDirect3DTexture9> texture = created.take();
    D3DLOCKED_RECT locked {};
    if (texture->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD) != D3D_OK)
        return nullptr;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            reinterpret_cast<D3DCOLOR *>(static_cast<char *>(locked.pBits) + y * locked.Pitch)[x] =
                texel(x, y);
    return texture->UnlockRect(0) == D3D_OK ? std::move(texture) : nullptr;
}

bool bindQuad(IDirect3DDevice9 *device, IDirect3DVertexBuffer9 *vertices,
              IDirect3DTexture9 *texture)
{
    return device->SetFVF(huxD3D9TestDevice::vertexFormat) == D3D_OK
        && device->SetStreamSource(0, vertices, 0, sizeof(huxD3D9TestVertex)) == D3D_OK
        && device->SetTexture(0, texture) == D3D_OK;
}

int blendChannel(D3DCOLOR source, D3DCOLOR destination, int alpha, int shift)
{
    const int s = int((source >> shift) & 0xff);
    const int d = int((destination >> shift) & 0xff);
    return (s * alpha + d * (255 - alpha) + 127) / 255;
}

bool sameColour(QRgb actual, D3DCOLOR expected, int tolerance)
{
    for (int shift : { 0, 8, 16 })
        if (qAbs(int((actual >> shift) & 0xff) - int((expected >> shift) & 0xff)) > tolerance)
            return false;
    return true;
}
} // namespace

void tst_huxDirect3DDevice9Drawing::cleanup()
{
    QCOMPARE(huxD3D9LiveObjectCount(), 0);
}

// The sequence of a video view: the picture goes into an offscreen surface,
// the scene draws the render-target texture, then the picture is stretched
// into the texture, so each present shows the picture of the render before.
void tst_huxDirect3DDevice9Drawing::showsPictureOnePresentLate()
{
    const QSize size(40, 30);
    huxD3D9TestDevice test(size);
    QVERIFY(test.create());
    IDirect3DDevice9 *device = test.device();
    QVERIFY(test.setVideoStates());
    QVERIFY(test.setPixelProjection());
    huxD3D9Out<IDirect3DTexture9> createdTexture;
    QCOMPARE(device->CreateTexture(40, 30, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                   D3DPOOL_DEFAULT, createdTexture, nullptr),
             D3D_OK);
    const huxD3D9Ref<IDirect3DTexture9> texture = createdTexture.take();
    huxD3D9Out<IDirect3DSurface9> level;
    QCOMPARE(texture->GetSurfaceLevel(0, level), D3D_OK);
    const huxD3D9Ref<IDirect3DSurface9> textureSurface = level.take();
    const huxD3D9Ref<IDirect3DVertexBuffer9> vertices =
        test.quad(QRectF(QPointF(-0.5, -0.5), QSizeF(size)));
    huxD3D9Out<IDirect3DSurface9> createdVideo;
    QCOMPARE(device->CreateOffscreenPlainSurface(40, 30, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                                 createdVideo, nullptr),
             D3D_OK);
    const huxD3D9Ref<IDirect3DSurface9> video = createdVideo.take();
    QCOMPARE(device->ColorFill(video.get(), nullptr, 0xff000000), D3D_OK);
    QCOMPARE(device->ColorFill(textureSurface.get(), nullptr, 0xff00ff00), D3D_OK);

    // BGRA bytes, rows one after another, as a decoder delivers them
    QByteArray picture(size.width() * size.height() * 4, Qt::Uninitialized);
    for (int i = 0; i < size.width() * size.height(); ++i) {
        const D3DCOLOR colour = D3DCOLOR_XRGB(i % 251, (i * 7) % 253, (i * 13) % 255);
        std::memcpy(picture.data() + i * 4, &colour, 4);
    }
    const auto render = [&] {
        D3DLOCKED_RECT locked {};
        QCOMPARE(video->LockRect(&locked, nullptr, 0), D3D_OK);
        QVERIFY(locked.Pitch >= size.width() * 4);
        for (int y = 0; y < size.height(); ++y)
            std::memcpy(static_cast<char *>(locked.pBits) + y * locked.Pitch,
                        picture.constData() + y * size.width() * 4, size_t(size.width() * 4));
        QCOMPARE(video->UnlockRect(), D3D_OK);
        QCOMPARE(device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.0f, 0), D3D_OK);
        QCOMPARE(device->BeginScene(), D3D_OK);
        QVERIFY(bindQuad(device, vertices.get(), texture.get()));
        QCOMPARE(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
        QCOMPARE(device->EndScene(), D3D_OK);
        QCOMPARE(device->StretchRect(video.get(), nullptr, textureSurface.get(), nullptr,
                                     D3DTEXF_LINEAR),
                 D3D_OK);
        QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    };

    render();
    QImage shown = test.grab();
    QCOMPARE(shown.size(), size);
    QCOMPARE(shown.pixel(0, 0), qRgb(0, 255, 0));
    QCOMPARE(shown.pixel(39, 29), qRgb(0, 255, 0));

    render();
    shown = test.grab();
    const QImage expected(reinterpret_cast<const uchar *>(picture.constData()), size.width(),
                          size.height(), QImage::Format_RGB32);
    QCOMPARE(shown, expected);
}

void tst_huxDirect3DDevice9Drawing::drawsTexturedQuad_data()
{
    QTest::addColumn<QRectF>("area"); // pixel corners of the quad
    QTest::addColumn<QRectF>("coordinates"); // (u, v) at the top-left and bottom-right corners
    QTest::addColumn<int>("alpha"); // of the diffuse colour

    QTest::newRow("texel per pixel") << QRectF(-0.5, -0.5, 8, 4) << QRectF(0, 0, 1, 1) << 255;
    QTest::newRow("enlarged") << QRectF(-0.5, -0.5, 40, 30) << QRectF(0, 0, 1, 1) << 255;
    QTest::newRow("repeated") << QRectF(-0.5, -0.5, 40, 30) << QRectF(0, 0, 3, 2) << 255;
    QTest::newRow("mirrored") << QRectF(-0.5, -0.5, 40, 30) << QRectF(1, 0, -1, 1) << 255;
    QTest::newRow("half transparent part")
        << QRectF(9.5, 4.5, 20, 15) << QRectF(0, 0, 1, 1) << 0x80;
    QTest::newRow("reaching past the target")
        << QRectF(-10.5, 20.5, 80, 30) << QRectF(0, 0, 1, 1) << 255;
    QTest::newRow("edges between pixel centres")
        << QRectF(3.2, 2.7, 10.6, 9.9) << QRectF(0, 0, 1, 1) << 0xc0;
}

void tst_huxDirect3DDevice9Drawing::drawsTexturedQuad()
{
    QFETCH(QRectF, area);
    QFETCH(QRectF, coordinates);
    QFETCH(int, alpha);

    const QSize size(40, 30);
    const QSize textureSize(8, 4);
    huxD3D9TestDevice test(size);
    QVERIFY(test.create());
    IDirect3DDevice9 *device = test.device();
    QVERIFY(test.setVideoStates());
    QVERIFY(test.setPixelProjection());
    const huxD3D9Ref<IDirect3DTexture9> texture = patternTexture(device, textureSize);
    QVERIFY(texture);
    const D3DCOLOR diffuse = D3DCOLOR_ARGB(alpha, 255, 255, 255);
    const float l = float(area.left()), t = float(area.top()), r = float(area.right()),
                b = float(area.bottom());
    const float u0 = float(coordinates.left()), v0 = float(coordinates.top());
    const float u1 = float(coordinates.right()), v1 = float(coordinates.bottom());
    const huxD3D9TestVertex fan[4] = { { l, t, 0, diffuse, u0, v0 },
                                       { r, t, 0, diffuse, u1, v0 },
                                       { r, b, 0, diffuse, u1, v1 },
                                       { l, b, 0, diffuse, u0, v1 } };
    const huxD3D9Ref<IDirect3DVertexBuffer9> vertices = test.vertexBuffer(fan);
    QVERIFY(vertices);

    QCOMPARE(device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.0f, 0), D3D_OK);
    QCOMPARE(device->BeginScene(), D3D_OK);
    QVERIFY(bindQuad(device, vertices.get(), texture.get()));
    QCOMPARE(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
    QCOMPARE(device->EndScene(), D3D_OK);
    QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const QImage shown = test.grab();

    // pixel centres sit on integer positions; a centre on the left or top
    // edge is inside, on the right or bottom edge outside; the texel under
    // the centre's texture coordinate (point sampling, wrapping), either of
    // two where the coordinate falls on the border between them
    const auto texels = [](double coordinate, int size) {
        const auto wrap = [size](double position) {
            return (int(std::floor(position)) % size + size) % size;
        };
        return std::make_pair(wrap(coordinate * size - 1e-4), wrap(coordinate * size + 1e-4));
    };
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool inside =
                x >= area.left() && x < area.right() && y >= area.top() && y < area.bottom();
            const double u = u0 + (x - area.left()) / area.width() * (u1 - u0);
            const double v = v0 + (y - area.top()) / area.height() * (v1 - v0);
            const auto columns = texels(u, textureSize.width());
            const auto rows = texels(v, textureSize.height());
            bool matches = false;
            D3DCOLOR expected = clearColour;
            for (const int tx : { columns.first, columns.second }) {
                for (const int ty : { rows.first, rows.second }) {
                    if (inside) {
                        expected = 0xff000000;
                        for (int shift : { 0, 8, 16 })
                            expected |=
                                D3DCOLOR(blendChannel(texel(tx, ty), clearColour, alpha, shift))
                                << shift;
                    }
                    matches = matches || sameColour(shown.pixel(x, y), expected, 1);
                }
            }
            if (!matches)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(shown.pixel(x, y), 8, 16, QLatin1Char('0'))
                                     .arg(expected, 8, 16, QLatin1Char('0'))));
        }
    }
}

void tst_huxDirect3DDevice9Drawing::shortcutsDrawTheSamePixels_data()
{
    QTest::addColumn<int>("pictureFormat"); // of the offscreen surface a video picture goes into
    QTest::addColumn<QSize>("pictureSize");
    QTest::addColumn<QRect>("stretchedInto"); // the picture's place in the render-target texture
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("textureFormat"); // 0: the quad draws the render-target texture
    QTest::addColumn<QRectF>("area"); // pixel corners of the quad
    QTest::addColumn<QRectF>("coordinates"); // (u, v) at the top-left and bottom-right corners
    QTest::addColumn<int>("alpha"); // of the diffuse colour
    QTest::addColumn<D3DCOLOR>("tint"); // the diffuse colour's red, green and blue
    QTest::addColumn<int>("colourOperation"); // of texture stage 0, with the diffuse colour

    const QRectF view(-0.5, -0.5, 64, 48);
    const QRectF whole(0, 0, 1, 1);
    const D3DCOLOR white = 0xffffff;
    const int select = D3DTOP_SELECTARG1;
    const int x8 = D3DFMT_X8R8G8B8;
    const int a8 = D3DFMT_A8R8G8B8;
    // a video view's drawing: the picture copied into the texture at its
    // size, the texture drawn over the whole back buffer
    QTest::newRow("video picture")
        << x8 << QSize(64, 48) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR) << 0 << view << whole
        << 255 << white << select;
    QTest::newRow("picture smaller than the window")
        << x8 << QSize(50, 37) << QRect(0, 0, 50, 37) << int(D3DTEXF_LINEAR) << 0 << view << whole
        << 255 << white << select;
    QTest::newRow("picture with alpha")
        << a8 << QSize(64, 48) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR) << 0 << view << whole
        << 255 << white << select;
    QTest::newRow("picture moved, point filter")
        << a8 << QSize(40, 30) << QRect(13, 9, 40, 30) << int(D3DTEXF_POINT) << 0 << view << whole
        << 255 << white << select;
    QTest::newRow("picture enlarged")
        << x8 << QSize(23, 17) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR) << 0 << view << whole
        << 255 << white << select;
    // quads over a texture whose texels carry alpha, blended over the back buffer
    QTest::newRow("half transparent texels")
        << x8 << QSize(64, 48) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR) << a8 << view << whole
        << 255 << white << select;
    QTest::newRow("half transparent quad")
        << x8 << QSize(64, 48) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR) << a8 << view << whole
        << 0x80 << white << select;
    QTest::newRow("repeated") << x8 << QSize(64, 48) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR)
                              << a8 << view << QRectF(0, 0, 3, 2) << 0xc0 << white << select;
    QTest::newRow("mirrored") << x8 << QSize(64, 48) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR)
                              << x8 << view << QRectF(1, 0, -1, 1) << 255 << white << select;
    QTest::newRow("edges between pixel centres")
        << x8 << QSize(64, 48) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR) << a8
        << QRectF(3.2, 2.7, 40.6, 29.9) << QRectF(0.25, 0.1, 0.5, 0.7) << 0xc0 << white << select;
    QTest::newRow("reaching past the target")
        << x8 << QSize(64, 48) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR) << x8
        << QRectF(-10.5, 20.5, 90, 40) << whole << 255 << white << select;
    // the texel's colour modulated with a diffuse colour: each channel on its own
    QTest::newRow("tinted") << x8 << QSize(64, 48) << QRect(0, 0, 64, 48) << int(D3DTEXF_LINEAR)
                            << a8 << view << whole << 0xa0 << D3DCOLOR(0x40c0e0)
                            << int(D3DTOP_MODULATE);
}

// The layer's shortcuts (a copy where a stretch keeps the size, texels found
// per row and column) against working out every pixel on its own: the same
// pixels, to the bit.
void tst_huxDirect3DDevice9Drawing::shortcutsDrawTheSamePixels()
{
    QFETCH(int, pictureFormat);
    QFETCH(QSize, pictureSize);
    QFETCH(QRect, stretchedInto);
    QFETCH(int, filter);
    QFETCH(int, textureFormat);
    QFETCH(QRectF, area);
    QFETCH(QRectF, coordinates);
    QFETCH(int, alpha);
    QFETCH(D3DCOLOR, tint);
    QFETCH(int, colourOperation);

    const QSize size(64, 48);
    huxD3D9TestDevice test(size);
    QVERIFY(test.create());
    IDirect3DDevice9 *device = test.device();
    QVERIFY(test.setVideoStates());
    QCOMPARE(device->SetTextureStageState(0, D3DTSS_COLOROP, DWORD(colourOperation)), D3D_OK);
    QCOMPARE(device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE), D3D_OK);
    QVERIFY(test.setPixelProjection());
    huxD3D9Out<IDirect3DTexture9> createdTarget;
    QCOMPARE(device->CreateTexture(UINT(size.width()), UINT(size.height()), 1,
                                   D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT,
                                   createdTarget, nullptr),
             D3D_OK);
    const huxD3D9Ref<IDirect3DTexture9> target = createdTarget.take();
    huxD3D9Out<IDirect3DSurface9> level;
    QCOMPARE(target->GetSurfaceLevel(0, level), D3D_OK);
    const huxD3D9Ref<IDirect3DSurface9> targetSurface = level.take();
    huxD3D9Out<IDirect3DSurface9> createdPicture;
    QCOMPARE(device->CreateOffscreenPlainSurface(
                 UINT(pictureSize.width()), UINT(pictureSize.height()), D3DFORMAT(pictureFormat),
                 D3DPOOL_DEFAULT, createdPicture, nullptr),
             D3D_OK);
    const huxD3D9Ref<IDirect3DSurface9> picture = createdPicture.take();

    // every byte of the pictures differs from its neighbours, alpha too
    quint32 seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return D3DCOLOR(seed);
    };
    const auto fillRandomly = [&next](void *bits, int pitch, const QSize &pixels) {
        for (int y = 0; y < pixels.height(); ++y)
            for (int x = 0; x < pixels.width(); ++x)
                reinterpret_cast<D3DCOLOR *>(static_cast<char *>(bits) + y * pitch)[x] = next();
    };
    D3DLOCKED_RECT locked {};
    QCOMPARE(picture->LockRect(&locked, nullptr, 0), D3D_OK);
    fillRandomly(locked.pBits, locked.Pitch, pictureSize);
    QCOMPARE(picture->UnlockRect(), D3D_OK);
    huxD3D9Ref<IDirect3DTexture9> texels;
    if (textureFormat != 0) {
        huxD3D9Out<IDirect3DTexture9> createdTexels;
        QCOMPARE(device->CreateTexture(UINT(size.width()), UINT(size.height()), 1, D3DUSAGE_DYNAMIC,
                                       D3DFORMAT(textureFormat), D3DPOOL_DEFAULT, createdTexels,
                                       nullptr),
                 D3D_OK);
        texels = createdTexels.take();
        QCOMPARE(texels->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
        fillRandomly(locked.pBits, locked.Pitch, size);
        QCOMPARE(texels->UnlockRect(0), D3D_OK);
    }
    const float l = float(area.left()), t = float(area.top()), r = float(area.right()),
                b = float(area.bottom());
    const float u0 = float(coordinates.left()), v0 = float(coordinates.top());
    const float u1 = float(coordinates.right()), v1 = float(coordinates.bottom());
    const D3DCOLOR diffuse = D3DCOLOR(alpha) << 24 | tint;
    const huxD3D9TestVertex fan[4] = { { l, t, 0, diffuse, u0, v0 },
                                       { r, t, 0, diffuse, u1, v0 },
                                       { r, b, 0, diffuse, u1, v1 },
                                       { l, b, 0, diffuse, u0, v1 } };
    const huxD3D9Ref<IDirect3DVertexBuffer9> vertices = test.vertexBuffer(fan);
    QVERIFY(vertices);

    const auto draw = [&](bool perPixel) {
        huxD3D9SetPerPixelDrawing(perPixel);
        const RECT into = { stretchedInto.left(), stretchedInto.top(), stretchedInto.right() + 1,
                            stretchedInto.bottom() + 1 };
        const bool drawn = device->ColorFill(targetSurface.get(), nullptr, 0xff203040) == D3D_OK
            && device->StretchRect(picture.get(), nullptr, targetSurface.get(), &into,
                                   D3DTEXTUREFILTERTYPE(filter))
                == D3D_OK
            && device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.0f, 0) == D3D_OK
            && device->BeginScene() == D3D_OK
            && bindQuad(device, vertices.get(), texels ? texels.get() : target.get())
            && device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2) == D3D_OK
            && device->EndScene() == D3D_OK
            && device->Present(nullptr, nullptr, nullptr, nullptr) == D3D_OK;
        huxD3D9SetPerPixelDrawing(false);
        return drawn ? test.grab() : QImage();
    };
    const QImage perPixel = draw(true);
    QVERIFY(!perPixel.isNull());
    const QImage withShortcuts = draw(false);
    QVERIFY(!withShortcuts.isNull());
    QCOMPARE(withShortcuts, perPixel);
    // the picture is there at all: not only the colours the drawing starts from
    QVERIFY(perPixel.pixel(size.width() / 2, size.height() / 2) != QRgb(clearColour));
}

void tst_huxDirect3DDevice9Drawing::culledQuadDrawsNothing()
{
    huxD3D9TestDevice test(QSize(20, 20));
    QVERIFY(test.create());
    IDirect3DDevice9 *device = test.device();
    QVERIFY(test.setVideoStates());
    QVERIFY(test.setPixelProjection());
    // the fan runs clockwise on the screen: culled by D3DCULL_CW only
    const huxD3D9Ref<IDirect3DVertexBuffer9> vertices = test.quad(QRectF(-0.5, -0.5, 20, 20));
    for (const D3DCULL mode : { D3DCULL_CCW, D3DCULL_CW }) {
        QCOMPARE(device->SetRenderState(D3DRS_CULLMODE, mode), D3D_OK);
        QCOMPARE(device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.0f, 0), D3D_OK);
        QCOMPARE(device->BeginScene(), D3D_OK);
        QVERIFY(bindQuad(device, vertices.get(), nullptr));
        QCOMPARE(device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2), D3D_OK);
        QCOMPARE(device->EndScene(), D3D_OK);
        QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
        // no texture samples opaque black
        QCOMPARE(test.grab().pixel(10, 10), mode == D3DCULL_CW ? QRgb(clearColour) : qRgb(0, 0, 0));
    }
}

void tst_huxDirect3DDevice9Drawing::unsupportedDrawingFails_data()
{
    QTest::addColumn<Spoiler>("spoil");
    QTest::addColumn<Call>("call");

    const Call drawFan = [](IDirect3DDevice9 *device) {
        return device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
    };
    const Spoiler nothing = [](huxD3D9TestDevice &, huxD3D9Ref<IDirect3DVertexBuffer9> *) {
        return true;
    };
    const auto row = [&](const char *name, Spoiler spoil, Call call) {
        QTest::newRow(name) << spoil << call;
    };
    // binds a buffer holding the given fan instead of the rectangle
    const auto withFan = [](huxD3D9TestVertex first, huxD3D9TestVertex second,
                            huxD3D9TestVertex third, huxD3D9TestVertex fourth) {
        return Spoiler([=](huxD3D9TestDevice &test, huxD3D9Ref<IDirect3DVertexBuffer9> *kept) {
            const huxD3D9TestVertex fan[4] = { first, second, third, fourth };
            *kept = test.vertexBuffer(fan);
            return *kept && bindQuad(test.device(), kept->get(), nullptr);
        });
    };
    const D3DCOLOR white = 0xffffffff;
    row("rotated rectangle",
        withFan({ 10, 0, 0, white, 0, 0 }, { 20, 10, 0, white, 1, 0 }, { 10, 20, 0, white, 1, 1 },
                { 0, 10, 0, white, 0, 1 }),
        drawFan);
    row("corners in the wrong order",
        withFan({ 0, 0, 0, white, 0, 0 }, { 10, 10, 0, white, 1, 1 }, { 10, 0, 0, white, 1, 0 },
                { 0, 10, 0, white, 0, 1 }),
        drawFan);
    row("vertex colours differ",
        withFan({ 0, 0, 0, white, 0, 0 }, { 10, 0, 0, white, 1, 0 },
                { 10, 10, 0, 0xff000000, 1, 1 }, { 0, 10, 0, white, 0, 1 }),
        drawFan);
    row("texture coordinates not linear",
        withFan({ 0, 0, 0, white, 0, 0 }, { 10, 0, 0, white, 1, 0 },
                { 10, 10, 0, white, 0.5f, 0.5f }, { 0, 10, 0, white, 0, 1 }),
        drawFan);
    row("crossing the depth range",
        withFan({ 0, 0, -1, white, 0, 0 }, { 10, 0, -1, white, 1, 0 },
                { 10, 10, 0.5f, white, 1, 1 }, { 0, 10, 0.5f, white, 0, 1 }),
        drawFan);
    row(
        "perspective projection",
        [](huxD3D9TestDevice &test, auto) {
            D3DMATRIX perspective {};
            perspective._11 = perspective._22 = perspective._33 = 1;
            perspective._34 = 1; // w = z
            return test.device()->SetTransform(D3DTS_PROJECTION, &perspective) == D3D_OK;
        },
        drawFan);
    row(
        "lighting",
        [](huxD3D9TestDevice &test, auto) {
            return test.device()->SetRenderState(D3DRS_LIGHTING, TRUE) == D3D_OK;
        },
        drawFan);
    row(
        "no vertex buffer",
        [](huxD3D9TestDevice &test, auto) {
            return test.device()->SetStreamSource(0, nullptr, 0, 0) == D3D_OK;
        },
        drawFan);
    row(
        "wrong stride",
        [](huxD3D9TestDevice &test, huxD3D9Ref<IDirect3DVertexBuffer9> *kept) {
            *kept = test.quad(QRectF(0, 0, 10, 10));
            return *kept && test.device()->SetStreamSource(0, kept->get(), 0, 20) == D3D_OK;
        },
        drawFan);
    row(
        "locked vertex buffer",
        [](huxD3D9TestDevice &test, huxD3D9Ref<IDirect3DVertexBuffer9> *kept) {
            void *data = nullptr;
            *kept = test.quad(QRectF(0, 0, 10, 10));
            return *kept && (*kept)->Lock(0, 0, &data, 0) == D3D_OK
                && bindQuad(test.device(), kept->get(), nullptr);
        },
        drawFan);
    row("triangle list", nothing,
        [](IDirect3DDevice9 *device) { return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2); });
    row("three triangles", nothing,
        [](IDirect3DDevice9 *device) { return device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 3); });
    row("vertices past the buffer", nothing,
        [](IDirect3DDevice9 *device) { return device->DrawPrimitive(D3DPT_TRIANGLEFAN, 1, 2); });
    row("outside a scene", nothing, [](IDirect3DDevice9 *device) {
        device->EndScene();
        const HRESULT result = device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
        device->BeginScene();
        return result;
    });
    row("depth clear", nothing, [](IDirect3DDevice9 *device) {
        return device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    });
    row("clear of rectangles", nothing, [](IDirect3DDevice9 *device) {
        const D3DRECT rect { 0, 0, 10, 10 };
        return device->Clear(1, &rect, D3DCLEAR_TARGET, 0, 1.0f, 0);
    });
    row("present in a scene", nothing, [](IDirect3DDevice9 *device) {
        return device->Present(nullptr, nullptr, nullptr, nullptr);
    });
    row("present part of the back buffer", nothing, [](IDirect3DDevice9 *device) {
        const RECT part { 0, 0, 10, 10 };
        device->EndScene();
        const HRESULT result = device->Present(&part, nullptr, nullptr, nullptr);
        device->BeginScene();
        return result;
    });
}

void tst_huxDirect3DDevice9Drawing::unsupportedDrawingFails()
{
    QFETCH(Spoiler, spoil);
    QFETCH(Call, call);

    huxD3D9TestDevice test(QSize(20, 20));
    QVERIFY(test.create());
    IDirect3DDevice9 *device = test.device();
    QVERIFY(test.setVideoStates());
    QVERIFY(test.setPixelProjection());
    const huxD3D9Ref<IDirect3DVertexBuffer9> vertices = test.quad(QRectF(-0.5, -0.5, 20, 20));
    QCOMPARE(device->Clear(0, nullptr, D3DCLEAR_TARGET, clearColour, 1.0f, 0), D3D_OK);
    QCOMPARE(device->BeginScene(), D3D_OK);
    QVERIFY(bindQuad(device, vertices.get(), nullptr));
    huxD3D9Ref<IDirect3DVertexBuffer9> kept;
    QVERIFY(spoil(test, &kept));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^(DrawPrimitive|Clear|Present): "));
    QCOMPARE(call(device), D3DERR_INVALIDCALL);
    QCOMPARE(device->EndScene(), D3D_OK);

    // nothing was drawn
    QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    QCOMPARE(test.grab().pixel(10, 10), QRgb(clearColour));
}

void tst_huxDirect3DDevice9Drawing::presentFollowsTheWindow()
{
    huxD3D9TestDevice test(QSize(30, 20));
    QVERIFY(test.create());
    IDirect3DDevice9 *device = test.device();
    QCOMPARE(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff3366cc, 1.0f, 0), D3D_OK);
    QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    QCOMPARE(test.grab().pixel(29, 19), qRgb(0x33, 0x66, 0xcc));

    // a window of another size shows the back buffer scaled to it until
    // the device is made for the new size
    test.widget()->resize(60, 50);
    QTRY_COMPARE(test.widget()->windowHandle()->size(), QSize(60, 50));
    QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const QImage shown = test.grab();
    QCOMPARE(shown.size(), QSize(60, 50));
    QCOMPARE(shown.pixel(0, 0), qRgb(0x33, 0x66, 0xcc));
    QCOMPARE(shown.pixel(59, 49), qRgb(0x33, 0x66, 0xcc));

    // presenting into a window that went away fails
    auto *gone = new QWidget;
    gone->resize(10, 10);
    D3DPRESENT_PARAMETERS parameters = test.presentParameters();
    parameters.hDeviceWindow = reinterpret_cast<HWND>(gone->winId());
    parameters.BackBufferWidth = parameters.BackBufferHeight = 0;
    huxD3D9Out<IDirect3DDevice9> created;
    QCOMPARE(test.direct3D()->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, test.window(),
                                           D3DCREATE_SOFTWARE_VERTEXPROCESSING, &parameters,
                                           created),
             D3D_OK);
    const huxD3D9Ref<IDirect3DDevice9> orphan = created.take();
    delete gone;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("device window is gone"));
    QCOMPARE(orphan->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_INVALIDCALL);
}

QTEST_MAIN(tst_huxDirect3DDevice9Drawing)
#include "tst_huxDirect3DDevice9Drawing.moc"
