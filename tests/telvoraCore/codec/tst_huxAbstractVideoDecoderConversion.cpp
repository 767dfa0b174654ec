#include "huxTestPictures.h"
#include "messageRecorder.h"

#include "huxAbstractVideoDecoder.h"
#include "huxAbstractVideoEncoder.h"

#include <QRandomGenerator>
#include <QtTest>

#include <vector>

using namespace testSupport;

// NV12 planes of one frame, each followed by guard bytes that no conversion may touch.
struct nv12Frame
{
    static constexpr unsigned char guard = 0xA5;
    static constexpr int guardLength = 16;

    nv12Frame(const QSize &size, unsigned int pitch)
        : size(size)
        , pitch(pitch)
        , y(std::size_t(size.height()) * pitch + guardLength, guard)
        , uv(std::size_t((size.height() + 1) / 2) * pitch + guardLength, guard)
    { }
    void fill(unsigned char luma, unsigned char u, unsigned char v)
    {
        std::fill(y.begin(), y.end() - guardLength, luma);
        for (std::size_t i = 0; i + 1 < uv.size() - guardLength; i += 2) {
            uv[i] = u;
            uv[i + 1] = v;
        }
    }
    bool guardsIntact() const
    {
        return std::all_of(y.end() - guardLength, y.end(),
                           [](unsigned char b) { return b == guard; })
            && std::all_of(uv.end() - guardLength, uv.end(),
                           [](unsigned char b) { return b == guard; });
    }
    QImage toImage() const
    {
        return huxAbstractVideoDecoder::yuv420ToImage(y.data(), uv.data(), pitch, size);
    }

    QSize size;
    unsigned int pitch;
    std::vector<unsigned char> y;
    std::vector<unsigned char> uv;
};

// The picture conversions of the codec bases: huxAbstractVideoDecoder's from
// NV12 and ARGB32 buffers, huxAbstractVideoEncoder's to NV12, and both ways round.
class tst_huxAbstractVideoDecoderConversion : public QObject
{
    Q_OBJECT
private slots:
    void yuv420ToImage_data();
    void yuv420ToImage();
    void yuv420ToImageSamplesChromaPerBlock();
    void yuv420ToImageRefusesBadPitch_data();
    void yuv420ToImageRefusesBadPitch();
    void argb32ToImageWrapsBuffer();

    void imageToYuv420_data();
    void imageToYuv420();
    void imageToYuv420FollowsItsArithmeticOnEveryPixel_data();
    void imageToYuv420FollowsItsArithmeticOnEveryPixel();
    void imageToYuv420PitchZeroMeansWidth();
    void imageToYuv420RefusesBadInput_data();
    void imageToYuv420RefusesBadInput();
    void roundTripKeepsBlockFlatImages_data();
    void roundTripKeepsBlockFlatImages();
};

void tst_huxAbstractVideoDecoderConversion::yuv420ToImage_data()
{
    QTest::addColumn<int>("luma");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");
    QTest::addColumn<QRgb>("expected");

    QTest::newRow("black") << 16 << 128 << 128 << QRgb(0xFF000000);
    QTest::newRow("white truncates to 254") << 235 << 128 << 128 << QRgb(0xFFFEFEFE);
    // R 276.5 before clamping, G 6.72, B 97.78
    QTest::newRow("red clamps at 255") << 100 << 128 << 240 << QRgb(0xFFFF0661);
    // B -258.3 before clamping, G 50.05
    QTest::newRow("blue clamps at 0") << 16 << 0 << 128 << QRgb(0xFF003200);
}

void tst_huxAbstractVideoDecoderConversion::yuv420ToImage()
{
    QFETCH(int, luma);
    QFETCH(int, u);
    QFETCH(int, v);
    QFETCH(QRgb, expected);

    nv12Frame frame(QSize(2, 2), 2);
    frame.fill(luma, u, v);
    const QImage image = frame.toImage();
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(2, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            QCOMPARE(QString::number(image.pixel(x, y), 16), QString::number(expected, 16));
}

void tst_huxAbstractVideoDecoderConversion::yuv420ToImageSamplesChromaPerBlock()
{
    // 5 x 3 with pitch 8: rows use UV rows 0, 0, 1; columns use pairs 0, 0, 1, 1, 2.
    nv12Frame frame(QSize(5, 3), 8);
    frame.fill(128, 0, 0);
    for (int row = 0; row < 2; ++row)
        for (int pair = 0; pair < 4; ++pair) {
            frame.uv[row * 8 + 2 * pair] = 40 + 30 * pair + 100 * row;
            frame.uv[row * 8 + 2 * pair + 1] = 200 - 30 * pair - 100 * row;
        }
    const QImage image = frame.toImage();
    QVERIFY(frame.guardsIntact());

    const int expectedRow[] = { 0, 0, 1 };
    const int expectedPair[] = { 0, 0, 1, 1, 2 };
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            nv12Frame flat(QSize(1, 1), 2);
            flat.fill(128, frame.uv[expectedRow[y] * 8 + 2 * expectedPair[x]],
                      frame.uv[expectedRow[y] * 8 + 2 * expectedPair[x] + 1]);
            QCOMPARE(image.pixel(x, y), flat.toImage().pixel(0, 0));
        }
    }
}

void tst_huxAbstractVideoDecoderConversion::yuv420ToImageRefusesBadPitch_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<uint>("pitch");

    QTest::newRow("pitch 0") << QSize(4, 2) << 0u;
    QTest::newRow("pitch below width") << QSize(8, 2) << 6u;
    QTest::newRow("odd width without room for the last pair") << QSize(5, 3) << 5u;
}

void tst_huxAbstractVideoDecoderConversion::yuv420ToImageRefusesBadPitch()
{
    QFETCH(QSize, size);
    QFETCH(uint, pitch);

    nv12Frame frame(size, pitch);
    const messageRecorder recorder;
    QVERIFY(frame.toImage().isNull());
    QCOMPARE(recorder.matching(QtWarningMsg, QStringLiteral("Bad pitch")).size(), 1);
}

void tst_huxAbstractVideoDecoderConversion::argb32ToImageWrapsBuffer()
{
    std::vector<QRgb> pixels = { 0xFF102030, 0x80405060, 0xFF708090,
                                 0x00A0B0C0, 0xFFFFFFFF, 0xFF000000 };
    const QImage image = huxAbstractVideoDecoder::argb32ToImage(
        reinterpret_cast<const unsigned char *>(pixels.data()), QSize(3, 2));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.size(), QSize(3, 2));
    QCOMPARE(image.constBits(), reinterpret_cast<const uchar *>(pixels.data()));
    QCOMPARE(image.pixel(1, 0), QRgb(0x80405060));
    QCOMPARE(image.pixel(2, 1), QRgb(0xFF000000));
}

void tst_huxAbstractVideoDecoderConversion::imageToYuv420_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<uint>("pitch");
    QTest::addColumn<QByteArray>("expectedY");
    QTest::addColumn<QByteArray>("expectedUV");

    const auto filled = [](const QSize &size, QRgb colour) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(colour);
        return image;
    };
    QTest::newRow("white: Y 235.045, U and V just below 128")
        << filled(QSize(2, 2), 0xFFFFFFFF) << 2u << QByteArray("\xEB\xEB\xEB\xEB", 4)
        << QByteArray("\x7F\x7F", 2);
    QTest::newRow("black") << filled(QSize(2, 2), 0xFF000000) << 2u
                           << QByteArray("\x10\x10\x10\x10", 4) << QByteArray("\x80\x80", 2);
    QTest::newRow("red: Y 81.535, U 90.26, V 239.945")
        << filled(QSize(2, 2), 0xFFFF0000) << 2u << QByteArray("\x51\x51\x51\x51", 4)
        << QByteArray("\x5A\xEF", 2);
    QTest::newRow("alpha is ignored")
        << filled(QSize(2, 2), 0x00FF0000) << 2u << QByteArray("\x51\x51\x51\x51", 4)
        << QByteArray("\x5A\xEF", 2);
    QTest::newRow("odd width, one row: sums scaled by 0.25")
        << filled(QSize(3, 1), 0xFF000000) << 4u << QByteArray("\x10\x10\x10\xA5", 4)
        << QByteArray("\x40\x40\x20\x20", 4);
    QImage premultiplied = filled(QSize(2, 2), 0xFF000000);
    premultiplied = premultiplied.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("premultiplied")
        << premultiplied << 2u << QByteArray("\x10\x10\x10\x10", 4) << QByteArray("\x80\x80", 2);
    // the grab's pictures come as R, G, B, A bytes where the driver keeps them so
    QTest::newRow("red in R, G, B, A bytes")
        << filled(QSize(2, 2), 0xFFFF0000).convertToFormat(QImage::Format_RGBA8888) << 2u
        << QByteArray("\x51\x51\x51\x51", 4) << QByteArray("\x5A\xEF", 2);
    QTest::newRow("blue in R, G, B, X bytes: Y 40.99, U 239.945, V 109.895")
        << filled(QSize(2, 2), 0xFF0000FF).convertToFormat(QImage::Format_RGBX8888) << 2u
        << QByteArray("\x28\x28\x28\x28", 4) << QByteArray("\xEF\x6D", 2);
}

void tst_huxAbstractVideoDecoderConversion::imageToYuv420()
{
    QFETCH(QImage, image);
    QFETCH(uint, pitch);
    QFETCH(QByteArray, expectedY);
    QFETCH(QByteArray, expectedUV);

    nv12Frame frame(image.size(), pitch);
    QVERIFY(huxAbstractVideoEncoder::imageToYuv420(image, frame.y.data(), frame.uv.data(), pitch));
    QVERIFY(frame.guardsIntact());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame.y.data()), expectedY.size()).toHex(),
             expectedY.toHex());
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(frame.uv.data()), expectedUV.size()).toHex(),
             expectedUV.toHex());
}

// The same pixels as 32-bit ARGB words, premultiplied or not as they were.
static QImage asArgbWords(const QImage &image)
{
    switch (image.format()) {
    case QImage::Format_RGBA8888:
        return image.convertToFormat(QImage::Format_ARGB32);
    case QImage::Format_RGBA8888_Premultiplied:
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    case QImage::Format_RGBX8888:
        return image.convertToFormat(QImage::Format_RGB32);
    default:
        return image;
    }
}

// The conversion's arithmetic written out pixel by pixel, as plainly as it
// reads: single precision, the blue term of V and the V sum in double
// precision, each block's sums scaled by 0.25 and truncated.
static void convertPixelByPixel(const QImage &picture, nv12Frame *frame)
{
    const QImage image = asArgbWords(picture);
    const auto clamped = [](float value) {
        return static_cast<unsigned char>(std::min(std::max(value, 0.f), 255.f));
    };
    for (int top = 0; top < image.height(); top += 2) {
        for (int left = 0; left < image.width(); left += 2) {
            float u = 0.f;
            float v = 0.f;
            for (int y = top; y < top + 2 && y < image.height(); ++y) {
                for (int x = left; x < left + 2 && x < image.width(); ++x) {
                    const QRgb pixel = reinterpret_cast<const QRgb *>(image.constScanLine(y))[x];
                    const float r = float(qRed(pixel)), g = float(qGreen(pixel)),
                                b = float(qBlue(pixel));
                    const float luma = 0.257f * r + 0.504f * g + 0.098f * b + 16.f;
                    frame->y[std::size_t(y) * frame->pitch + std::size_t(x)] = clamped(luma);
                    u += -0.148f * r - 0.291f * g + 0.439f * b + 128.f;
                    v = float(double(v) + (0.439f * r - 0.368f * g - 0.071 * b + 128.0));
                }
            }
            unsigned char *pair = frame->uv.data() + std::size_t(top / 2) * frame->pitch + left;
            pair[0] = clamped(u * 0.25f);
            pair[1] = clamped(v * 0.25f);
        }
    }
}

void tst_huxAbstractVideoDecoderConversion::imageToYuv420FollowsItsArithmeticOnEveryPixel_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<uint>("pitch");

    // noise over every value of every channel, alpha included, at widths that
    // leave every remainder after whole vectors of pixels
    const auto noise = [](const QSize &size, QImage::Format format) {
        QImage image(size, format);
        QRandomGenerator random(quint32(size.width() * 7919 + size.height()));
        for (int y = 0; y < size.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
            for (int x = 0; x < size.width(); ++x)
                line[x] = random.generate();
        }
        return image;
    };
    QTest::newRow("1 x 1") << noise(QSize(1, 1), QImage::Format_ARGB32) << 2u;
    for (int width = 2; width <= 35; ++width)
        QTest::addRow("%d x 5", width)
            << noise(QSize(width, 5), QImage::Format_ARGB32)
            << 2u * ((uint(width) + 1u) / 2u) + 3u; // a few bytes of padding
    QTest::newRow("1280 x 720") << noise(QSize(1280, 720), QImage::Format_ARGB32) << 1280u;
    QTest::newRow("premultiplied, 333 x 77")
        << noise(QSize(333, 77), QImage::Format_ARGB32_Premultiplied) << 334u;
    // R, G, B, A bytes, as the grab gives them where the driver keeps them so
    for (int width = 2; width <= 19; ++width)
        QTest::addRow("R, G, B, A bytes, %d x 3", width)
            << noise(QSize(width, 3), QImage::Format_RGBA8888) << 2u * ((uint(width) + 1u) / 2u);
    QTest::newRow("R, G, B, A bytes, 1280 x 720")
        << noise(QSize(1280, 720), QImage::Format_RGBA8888) << 1280u;
    QTest::newRow("R, G, B, A bytes premultiplied, 101 x 9")
        << noise(QSize(101, 9), QImage::Format_RGBA8888_Premultiplied) << 102u;
    QTest::newRow("R, G, B, X bytes, 333 x 77")
        << noise(QSize(333, 77), QImage::Format_RGBX8888) << 334u;
    // every red and green level beside every blue level, row by row
    QImage sweep(256, 256, QImage::Format_ARGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            sweep.setPixel(x, y, qRgb(x, y, (x * 7 + y * 13) & 0xFF));
    QTest::newRow("sweep 256 x 256") << sweep << 256u;
}

void tst_huxAbstractVideoDecoderConversion::imageToYuv420FollowsItsArithmeticOnEveryPixel()
{
    QFETCH(QImage, image);
    QFETCH(uint, pitch);

    nv12Frame expected(image.size(), pitch);
    nv12Frame converted(image.size(), pitch);
    convertPixelByPixel(image, &expected);
    QVERIFY(huxAbstractVideoEncoder::imageToYuv420(image, converted.y.data(), converted.uv.data(),
                                                   pitch));
    QVERIFY(converted.guardsIntact());
    const auto firstDifference = [](const std::vector<unsigned char> &a,
                                    const std::vector<unsigned char> &b) {
        return int(std::mismatch(a.begin(), a.end(), b.begin()).first - a.begin());
    };
    QCOMPARE(firstDifference(converted.y, expected.y), int(converted.y.size()));
    QCOMPARE(firstDifference(converted.uv, expected.uv), int(converted.uv.size()));
}

void tst_huxAbstractVideoDecoderConversion::imageToYuv420PitchZeroMeansWidth()
{
    const QImage image = testSupport::testPattern(QSize(640, 6));
    nv12Frame withZero(image.size(), 640);
    nv12Frame withWidth(image.size(), 640);
    QVERIFY(
        huxAbstractVideoEncoder::imageToYuv420(image, withZero.y.data(), withZero.uv.data(), 0));
    QVERIFY(huxAbstractVideoEncoder::imageToYuv420(image, withWidth.y.data(), withWidth.uv.data(),
                                                   640));
    QVERIFY(withZero.guardsIntact());
    QVERIFY(withZero.y == withWidth.y);
    QVERIFY(withZero.uv == withWidth.uv);
}

void tst_huxAbstractVideoDecoderConversion::imageToYuv420RefusesBadInput_data()
{
    QTest::addColumn<QImage>("image");
    QTest::addColumn<uint>("pitch");
    QTest::addColumn<QString>("warning");

    QImage wide(640, 2, QImage::Format_ARGB32);
    wide.fill(Qt::gray);
    QTest::newRow("pitch below width") << wide << 600u << "Bad pitch";
    QImage odd(5, 3, QImage::Format_ARGB32);
    odd.fill(Qt::gray);
    QTest::newRow("odd width, pitch 0") << odd << 0u << "Bad pitch";
    QTest::newRow("odd width, pitch of the width") << odd << 5u << "Bad pitch";
    QTest::newRow("RGB32 has no alpha channel")
        << wide.convertToFormat(QImage::Format_RGB32) << 640u << "Bad image format";
    QTest::newRow("grey-scale") << wide.convertToFormat(QImage::Format_Grayscale8) << 640u
                                << "Bad image format";
}

void tst_huxAbstractVideoDecoderConversion::imageToYuv420RefusesBadInput()
{
    QFETCH(QImage, image);
    QFETCH(uint, pitch);
    QFETCH(QString, warning);

    // room for the widest of the rows above, so a wrong refusal cannot overrun
    nv12Frame frame(image.size(), qMax<uint>(pitch, 2 * ((image.width() + 1) / 2)));
    const messageRecorder recorder;
    QVERIFY(!huxAbstractVideoEncoder::imageToYuv420(image, frame.y.data(), frame.uv.data(), pitch));
    QCOMPARE(recorder.matching(QtWarningMsg, warning).size(), 1);
    QVERIFY(frame.guardsIntact());
    QVERIFY(std::all_of(frame.y.begin(), frame.y.end(),
                        [](unsigned char b) { return b == nv12Frame::guard; }));
}

void tst_huxAbstractVideoDecoderConversion::roundTripKeepsBlockFlatImages_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<uint>("pitch");

    QTest::newRow("even, tight") << QSize(64, 48) << 64u;
    QTest::newRow("even, padded") << QSize(62, 30) << 70u;
    QTest::newRow("odd width and height") << QSize(33, 17) << 34u;
}

void tst_huxAbstractVideoDecoderConversion::roundTripKeepsBlockFlatImages()
{
    QFETCH(QSize, size);
    QFETCH(uint, pitch);

    // each 2 x 2 block one colour, so chroma subsampling loses nothing; colours
    // stay inside what limited-range YUV can hold
    QImage image(size, QImage::Format_ARGB32);
    QRandomGenerator random(size.width() * 1000 + size.height());
    for (int y = 0; y < size.height(); y += 2)
        for (int x = 0; x < size.width(); x += 2) {
            const QRgb colour =
                qRgb(random.bounded(40, 216), random.bounded(40, 216), random.bounded(40, 216));
            for (int dy = 0; dy < 2 && y + dy < size.height(); ++dy)
                for (int dx = 0; dx < 2 && x + dx < size.width(); ++dx)
                    image.setPixel(x + dx, y + dy, colour);
        }
    // blocks cut by an odd edge sum fewer pixels but still scale by 0.25
    const QSize fullBlocks(size.width() & ~1, size.height() & ~1);

    nv12Frame frame(size, pitch);
    QVERIFY(huxAbstractVideoEncoder::imageToYuv420(image, frame.y.data(), frame.uv.data(), pitch));
    QVERIFY(frame.guardsIntact());
    for (int row = 0; row < size.height(); ++row)
        for (uint x = size.width(); x < pitch; ++x)
            QCOMPARE(int(frame.y[row * pitch + x]), int(nv12Frame::guard));

    const QImage back = frame.toImage();
    QCOMPARE(back.size(), size);
    int worst = 0;
    for (int y = 0; y < fullBlocks.height(); ++y)
        for (int x = 0; x < fullBlocks.width(); ++x) {
            const QRgb a = image.pixel(x, y);
            const QRgb b = back.pixel(x, y);
            worst = qMax(worst, qAbs(qRed(a) - qRed(b)));
            worst = qMax(worst, qAbs(qGreen(a) - qGreen(b)));
            worst = qMax(worst, qAbs(qBlue(a) - qBlue(b)));
        }
    QVERIFY2(worst <= 4, qPrintable(QStringLiteral("largest channel error %1").arg(worst)));
}

QTEST_MAIN(tst_huxAbstractVideoDecoderConversion)
#include "tst_huxAbstractVideoDecoderConversion.moc"
