#include "huxD3D9TestDevice.h"

#include <d3d9.h>
#include <huxD3D9Testing.h>

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <cstring>
#include <functional>

// The surfaces a StretchRect or ColorFill case picks from.
struct huxD3D9SurfaceSet
{
    IDirect3DSurface9 *offscreen; // 16 x 16 offscreen plain
    IDirect3DSurface9 *renderTarget; // 16 x 16 render-target texture level
    IDirect3DSurface9 *dynamicLevel; // 16 x 16 dynamic texture level
    IDirect3DSurface9 *foreign; // 16 x 16 offscreen plain of another device
};
using SurfaceCall = std::function<HRESULT(IDirect3DDevice9 *, const huxD3D9SurfaceSet &)>;
Q_DECLARE_METATYPE(SurfaceCall)
Q_DECLARE_METATYPE(D3DTEXTUREFILTERTYPE)

class tst_huxDirect3DSurface9 : public QObject
{
    Q_OBJECT
private slots:
    void cleanup();
    void lockedTextureHasWidePitch();
    void colorFillWritesOpaqueColour();
    void stretchRectScales_data();
    void stretchRectScales();
    void surfaceCallsCheckTheirArguments_data();
    void surfaceCallsCheckTheirArguments();
};

namespace {
D3DCOLOR pattern(int x, int y)
{
    return D3DCOLOR_XRGB((x * y * 3 + 40) & 0xff, (x * 5 + y * 29) & 0xff,
                         (x * 37 + y * 11) & 0xff);
}

huxD3D9Ref<IDirect3DSurface9> offscreenSurface(IDirect3DDevice9 *device, const QSize &size,
                                               D3DFORMAT format = D3DFMT_X8R8G8B8)
{
    huxD3D9Out<IDirect3DSurface9> created;
    if (device->CreateOffscreenPlainSurface(UINT(size.width()), UINT(size.height()), format,
                                            D3DPOOL_DEFAULT, created, nullptr)
        != D3D_OK)
        return nullptr;
    return created.take();
}

huxD3D9Ref<IDirect3DTexture9> texture(IDirect3DDevice9 *device, const QSize &size, DWORD usage)
{
    huxD3D9Out<IDirect3DTexture9> created;
    if (device->CreateTexture(UINT(size.width()), UINT(size.height()), 1, usage, D3DFMT_X8R8G8B8,
                              D3DPOOL_DEFAULT, created, nullptr)
        != D3D_OK)
        return nullptr;
    return created.take();
}

huxD3D9Ref<IDirect3DSurface9> level(IDirect3DTexture9 *texture)
{
    huxD3D9Out<IDirect3DSurface9> surface;
    return texture->GetSurfaceLevel(0, surface) == D3D_OK ? surface.take() : nullptr;
}

// The colours of a locked surface, read row by row at its pitch.
QVector<D3DCOLOR> readBack(IDirect3DSurface9 *surface, const QSize &size)
{
    QVector<D3DCOLOR> pixels;
    D3DLOCKED_RECT locked {};
    if (surface->LockRect(&locked, nullptr, D3DLOCK_READONLY) != D3D_OK)
        return pixels;
    for (int y = 0; y < size.height(); ++y) {
        const auto *row = reinterpret_cast<const D3DCOLOR *>(static_cast<const char *>(locked.pBits)
                                                             + y * locked.Pitch);
        pixels.append(QVector<D3DCOLOR>(row, row + size.width()));
    }
    surface->UnlockRect();
    return pixels;
}

bool fillWithPattern(IDirect3DSurface9 *surface, const QSize &size)
{
    D3DLOCKED_RECT locked {};
    if (surface->LockRect(&locked, nullptr, 0) != D3D_OK)
        return false;
    for (int y = 0; y < size.height(); ++y) {
        auto *row =
            reinterpret_cast<D3DCOLOR *>(static_cast<char *>(locked.pBits) + y * locked.Pitch);
        for (int x = 0; x < size.width(); ++x)
            row[x] = pattern(x, y);
    }
    return surface->UnlockRect() == D3D_OK;
}

// The textbook filters: the centre of destination pixel i samples the
// source at (i + 0.5) * scale - 0.5 relative to the source rectangle;
// linear weighs the four pixels around it (clamped to the rectangle), point
// takes the pixel under it.
int reference(const QRect &source, const QRect &destination, int x, int y, int shift,
              D3DTEXTUREFILTERTYPE filter)
{
    const double sx =
        source.left() + (x - destination.left() + 0.5) * source.width() / destination.width();
    const double sy =
        source.top() + (y - destination.top() + 0.5) * source.height() / destination.height();
    const auto value = [&](int px, int py) {
        return double((pattern(px, py) >> shift) & 0xff);
    };
    if (filter != D3DTEXF_LINEAR)
        return int(value(int(std::floor(sx)), int(std::floor(sy))));
    const double cx = qBound(double(source.left()), sx - 0.5, double(source.right()));
    const double cy = qBound(double(source.top()), sy - 0.5, double(source.bottom()));
    const int x0 = int(std::floor(cx));
    const int y0 = int(std::floor(cy));
    const int x1 = qMin(x0 + 1, source.right());
    const int y1 = qMin(y0 + 1, source.bottom());
    const double fx = cx - x0;
    const double fy = cy - y0;
    const double top = value(x0, y0) * (1 - fx) + value(x1, y0) * fx;
    const double bottom = value(x0, y1) * (1 - fx) + value(x1, y1) * fx;
    return int(std::lround(top * (1 - fy) + bottom * fy));
}
} // namespace

void tst_huxDirect3DSurface9::cleanup()
{
    QCOMPARE(huxD3D9LiveObjectCount(), 0);
}

void tst_huxDirect3DSurface9::lockedTextureHasWidePitch()
{
    huxD3D9TestDevice test;
    QVERIFY(test.create());
    const QSize size(13, 5);
    const huxD3D9Ref<IDirect3DTexture9> dynamic = texture(test.device(), size, D3DUSAGE_DYNAMIC);
    QVERIFY(dynamic);

    D3DLOCKED_RECT locked {};
    QCOMPARE(dynamic->LockRect(0, &locked, nullptr, D3DLOCK_DISCARD), D3D_OK);
    QVERIFY(locked.Pitch > size.width() * 4);
    QCOMPARE(locked.Pitch % 4, 0);
    // fill every row up to the pitch: the padding belongs to the row too
    for (int y = 0; y < size.height(); ++y) {
        auto *row = static_cast<unsigned char *>(locked.pBits) + y * locked.Pitch;
        std::memset(row + size.width() * 4, 0xee, size_t(locked.Pitch - size.width() * 4));
        for (int x = 0; x < size.width(); ++x)
            reinterpret_cast<D3DCOLOR *>(row)[x] = pattern(x, y);
    }
    QCOMPARE(dynamic->UnlockRect(0), D3D_OK);

    const huxD3D9Ref<IDirect3DSurface9> surface = level(dynamic.get());
    const QVector<D3DCOLOR> pixels = readBack(surface.get(), size);
    QCOMPARE(pixels.size(), size.width() * size.height());
    for (int i = 0; i < pixels.size(); ++i)
        QCOMPARE(pixels[i], pattern(i % size.width(), i / size.width()));

    // a part locks at its top-left pixel with the same pitch
    const RECT part { 3, 2, 9, 4 };
    D3DLOCKED_RECT partLock {};
    QCOMPARE(dynamic->LockRect(0, &partLock, &part, D3DLOCK_READONLY), D3D_OK);
    QCOMPARE(partLock.Pitch, locked.Pitch);
    QCOMPARE(*static_cast<const D3DCOLOR *>(partLock.pBits), pattern(3, 2));
    QCOMPARE(dynamic->UnlockRect(0), D3D_OK);
}

void tst_huxDirect3DSurface9::colorFillWritesOpaqueColour()
{
    huxD3D9TestDevice test;
    QVERIFY(test.create());
    const QSize size(10, 6);
    const huxD3D9Ref<IDirect3DSurface9> opaque = offscreenSurface(test.device(), size);
    const huxD3D9Ref<IDirect3DSurface9> withAlpha =
        offscreenSurface(test.device(), size, D3DFMT_A8R8G8B8);
    QVERIFY(opaque && withAlpha);

    const RECT part { 2, 1, 5, 4 };
    for (IDirect3DSurface9 *surface : { opaque.get(), withAlpha.get() }) {
        QCOMPARE(test.device()->ColorFill(surface, nullptr, 0x00123456), D3D_OK);
        QCOMPARE(test.device()->ColorFill(surface, &part, 0x80abcdef), D3D_OK);
    }
    const QVector<D3DCOLOR> opaquePixels = readBack(opaque.get(), size);
    const QVector<D3DCOLOR> alphaPixels = readBack(withAlpha.get(), size);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            const bool inPart = x >= 2 && x < 5 && y >= 1 && y < 4;
            QCOMPARE(alphaPixels[y * size.width() + x], inPart ? 0x80abcdefu : 0x00123456u);
            // an X8R8G8B8 surface has no alpha: it reads as opaque
            QCOMPARE(opaquePixels[y * size.width() + x], inPart ? 0xffabcdefu : 0xff123456u);
        }
    }
}

void tst_huxDirect3DSurface9::stretchRectScales_data()
{
    QTest::addColumn<QSize>("sourceSize");
    QTest::addColumn<QRect>("sourceRect");
    QTest::addColumn<QSize>("targetSize");
    QTest::addColumn<QRect>("destinationRect");
    QTest::addColumn<D3DTEXTUREFILTERTYPE>("filter");

    const QSize target(40, 30);
    QTest::newRow("same size") << target << QRect() << target << QRect() << D3DTEXF_LINEAR;
    QTest::newRow("enlarged twice")
        << QSize(20, 15) << QRect() << target << QRect() << D3DTEXF_LINEAR;
    QTest::newRow("reduced") << QSize(97, 61) << QRect() << target << QRect() << D3DTEXF_LINEAR;
    QTest::newRow("uneven factors")
        << QSize(7, 23) << QRect() << target << QRect() << D3DTEXF_LINEAR;
    // a video view takes the bottom rows of a picture taller than its window
    QTest::newRow("bottom of a taller picture")
        << QSize(64, 48) << QRect(0, 48 - 36, 40, 36) << target << QRect() << D3DTEXF_LINEAR;
    QTest::newRow("into part of the target")
        << QSize(16, 16) << QRect(4, 2, 8, 9) << target << QRect(5, 3, 21, 17) << D3DTEXF_LINEAR;
    QTest::newRow("point filter") << QSize(17, 11) << QRect() << target << QRect() << D3DTEXF_POINT;
    QTest::newRow("no filter") << QSize(64, 48) << QRect(10, 4, 31, 19) << target
                               << QRect(2, 2, 36, 26) << D3DTEXF_NONE;
}

void tst_huxDirect3DSurface9::stretchRectScales()
{
    QFETCH(QSize, sourceSize);
    QFETCH(QRect, sourceRect);
    QFETCH(QSize, targetSize);
    QFETCH(QRect, destinationRect);
    QFETCH(D3DTEXTUREFILTERTYPE, filter);

    huxD3D9TestDevice test(targetSize);
    QVERIFY(test.create());
    IDirect3DDevice9 *device = test.device();
    const huxD3D9Ref<IDirect3DSurface9> source = offscreenSurface(device, sourceSize);
    QVERIFY(source);
    QVERIFY(fillWithPattern(source.get(), sourceSize));
    const huxD3D9Ref<IDirect3DTexture9> target = texture(device, targetSize, D3DUSAGE_RENDERTARGET);
    QVERIFY(target);
    const huxD3D9Ref<IDirect3DSurface9> targetSurface = level(target.get());
    const D3DCOLOR background = 0xff102030;
    QCOMPARE(device->ColorFill(targetSurface.get(), nullptr, background), D3D_OK);

    const auto toRect = [](const QRect &r) {
        return RECT { r.left(), r.top(), r.right() + 1, r.bottom() + 1 };
    };
    const RECT sourceArea = toRect(sourceRect);
    const RECT destinationArea = toRect(destinationRect);
    QCOMPARE(device->StretchRect(source.get(), sourceRect.isNull() ? nullptr : &sourceArea,
                                 targetSurface.get(),
                                 destinationRect.isNull() ? nullptr : &destinationArea, filter),
             D3D_OK);

    // a render target cannot be locked: show it through the back buffer
    QVERIFY(test.drawTexture(target.get()));
    QCOMPARE(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    const QImage shown = test.grab();
    QCOMPARE(shown.size(), targetSize);

    const QRect from = sourceRect.isNull() ? QRect(QPoint(0, 0), sourceSize) : sourceRect;
    const QRect to = destinationRect.isNull() ? QRect(QPoint(0, 0), targetSize) : destinationRect;
    for (int y = 0; y < targetSize.height(); ++y) {
        for (int x = 0; x < targetSize.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            if (!to.contains(x, y)) {
                QCOMPARE(pixel, QRgb(background));
                continue;
            }
            for (int shift : { 0, 8, 16 }) {
                const int expected = reference(from, to, x, y, shift, filter);
                const int actual = int((pixel >> shift) & 0xff);
                if (qAbs(actual - expected) > 1)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) channel %3: %4, expected %5")
                                         .arg(x)
                                         .arg(y)
                                         .arg(shift)
                                         .arg(actual)
                                         .arg(expected)));
            }
        }
    }
}

void tst_huxDirect3DSurface9::surfaceCallsCheckTheirArguments_data()
{
    QTest::addColumn<SurfaceCall>("call");

    QTest::newRow("lock: locked twice") << SurfaceCall([](auto, const huxD3D9SurfaceSet &s) {
        D3DLOCKED_RECT locked {};
        s.offscreen->LockRect(&locked, nullptr, 0);
        const HRESULT second = s.offscreen->LockRect(&locked, nullptr, 0);
        s.offscreen->UnlockRect();
        return second;
    });
    QTest::newRow("lock: unlocked without lock")
        << SurfaceCall([](auto, const huxD3D9SurfaceSet &s) { return s.offscreen->UnlockRect(); });
    QTest::newRow("lock: render target") << SurfaceCall([](auto, const huxD3D9SurfaceSet &s) {
        D3DLOCKED_RECT locked {};
        return s.renderTarget->LockRect(&locked, nullptr, D3DLOCK_READONLY);
    });
    QTest::newRow("lock: rectangle past the right edge")
        << SurfaceCall([](auto, const huxD3D9SurfaceSet &s) {
               D3DLOCKED_RECT locked {};
               const RECT rect { 8, 0, 17, 4 };
               return s.dynamicLevel->LockRect(&locked, &rect, 0);
           });
    QTest::newRow("lock: empty rectangle") << SurfaceCall([](auto, const huxD3D9SurfaceSet &s) {
        D3DLOCKED_RECT locked {};
        const RECT rect { 4, 4, 4, 8 };
        return s.offscreen->LockRect(&locked, &rect, 0);
    });
    QTest::newRow("lock: discarding a static surface")
        << SurfaceCall([](auto, const huxD3D9SurfaceSet &s) {
               D3DLOCKED_RECT locked {};
               return s.offscreen->LockRect(&locked, nullptr, D3DLOCK_DISCARD);
           });

    const auto stretch =
        [](const char *name, std::function<IDirect3DSurface9 *(const huxD3D9SurfaceSet &)> from,
           std::function<IDirect3DSurface9 *(const huxD3D9SurfaceSet &)> to, RECT sourceRect,
           RECT destinationRect, D3DTEXTUREFILTERTYPE filter = D3DTEXF_LINEAR) {
            QTest::newRow(name) << SurfaceCall([=](IDirect3DDevice9 *device,
                                                   const huxD3D9SurfaceSet &s) {
                const bool wholeSource = sourceRect.right == 0;
                const bool wholeDestination = destinationRect.right == 0;
                return device->StretchRect(from(s), wholeSource ? nullptr : &sourceRect, to(s),
                                           wholeDestination ? nullptr : &destinationRect, filter);
            });
        };
    const auto offscreen = [](const huxD3D9SurfaceSet &s) {
        return s.offscreen;
    };
    const auto renderTarget = [](const huxD3D9SurfaceSet &s) {
        return s.renderTarget;
    };
    const auto dynamicLevel = [](const huxD3D9SurfaceSet &s) {
        return s.dynamicLevel;
    };
    const auto foreign = [](const huxD3D9SurfaceSet &s) {
        return s.foreign;
    };
    const RECT whole {};

    // a picture narrower than the window: the rectangle reaches past it
    stretch("source wider than the surface", offscreen, renderTarget, RECT { 0, 0, 17, 16 }, whole);
    stretch("source above the surface", offscreen, renderTarget, RECT { 0, -4, 16, 12 }, whole);
    stretch("empty source", offscreen, renderTarget, RECT { 3, 3, 3, 9 }, whole);
    stretch("inverted source", offscreen, renderTarget, RECT { 9, 3, 3, 9 }, whole);
    stretch("destination below the surface", offscreen, renderTarget, whole, RECT { 0, 8, 16, 17 });
    stretch("destination left of the surface", offscreen, renderTarget, whole,
            RECT { -1, 0, 8, 8 });
    stretch("into an offscreen surface", renderTarget, offscreen, whole, whole);
    stretch("from a dynamic texture", dynamicLevel, renderTarget, whole, whole);
    stretch("onto itself", renderTarget, renderTarget, RECT { 0, 0, 4, 4 }, RECT { 8, 8, 12, 12 });
    stretch("from another device", foreign, renderTarget, whole, whole);
    stretch("anisotropic filter", offscreen, renderTarget, whole, whole, D3DTEXTUREFILTERTYPE(3));
    QTest::newRow("stretch from a locked surface")
        << SurfaceCall([](IDirect3DDevice9 *device, const huxD3D9SurfaceSet &s) {
               D3DLOCKED_RECT locked {};
               s.offscreen->LockRect(&locked, nullptr, 0);
               const HRESULT result = device->StretchRect(s.offscreen, nullptr, s.renderTarget,
                                                          nullptr, D3DTEXF_LINEAR);
               s.offscreen->UnlockRect();
               return result;
           });
    QTest::newRow("fill past the surface")
        << SurfaceCall([](IDirect3DDevice9 *device, const huxD3D9SurfaceSet &s) {
               const RECT rect { 0, 0, 16, 20 };
               return device->ColorFill(s.offscreen, &rect, 0xff000000);
           });
    QTest::newRow("fill a dynamic texture")
        << SurfaceCall([](IDirect3DDevice9 *device, const huxD3D9SurfaceSet &s) {
               return device->ColorFill(s.dynamicLevel, nullptr, 0xff000000);
           });
    QTest::newRow("fill another device's surface")
        << SurfaceCall([](IDirect3DDevice9 *device, const huxD3D9SurfaceSet &s) {
               return device->ColorFill(s.foreign, nullptr, 0xff000000);
           });
}

void tst_huxDirect3DSurface9::surfaceCallsCheckTheirArguments()
{
    QFETCH(SurfaceCall, call);

    huxD3D9TestDevice test(QSize(16, 16));
    huxD3D9TestDevice other(QSize(16, 16));
    QVERIFY(test.create() && other.create());
    IDirect3DDevice9 *device = test.device();
    const QSize size(16, 16);
    const huxD3D9Ref<IDirect3DSurface9> offscreen = offscreenSurface(device, size);
    const huxD3D9Ref<IDirect3DTexture9> renderTarget = texture(device, size, D3DUSAGE_RENDERTARGET);
    const huxD3D9Ref<IDirect3DTexture9> dynamic = texture(device, size, D3DUSAGE_DYNAMIC);
    const huxD3D9Ref<IDirect3DSurface9> foreign = offscreenSurface(other.device(), size);
    QVERIFY(offscreen && renderTarget && dynamic && foreign);
    const huxD3D9Ref<IDirect3DSurface9> renderTargetLevel = level(renderTarget.get());
    const huxD3D9Ref<IDirect3DSurface9> dynamicLevel = level(dynamic.get());
    const huxD3D9SurfaceSet surfaces { offscreen.get(), renderTargetLevel.get(), dynamicLevel.get(),
                                       foreign.get() };

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^(LockRect|UnlockRect|StretchRect|ColorFill): "));
    QCOMPARE(call(device, surfaces), D3DERR_INVALIDCALL);
    // the failed call changed nothing: the surfaces still work
    QCOMPARE(device->StretchRect(offscreen.get(), nullptr, renderTargetLevel.get(), nullptr,
                                 D3DTEXF_LINEAR),
             D3D_OK);
    D3DLOCKED_RECT locked {};
    QCOMPARE(offscreen->LockRect(&locked, nullptr, 0), D3D_OK);
    QCOMPARE(offscreen->UnlockRect(), D3D_OK);
}

QTEST_MAIN(tst_huxDirect3DSurface9)
#include "tst_huxDirect3DSurface9.moc"
