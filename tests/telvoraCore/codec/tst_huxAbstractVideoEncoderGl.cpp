#include "huxGlTestContext.h"
#include "huxTestPictures.h"
#include "huxTestProgram.h"
#include "messageRecorder.h"

#include "huxGlErrorCheck.h"
#include "nullVideoDecoder.h"
#include "qtImageVideoDecoder.h"
#include "qtImageVideoEncoder.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <memory>
#include <vector>

using namespace testSupport;

namespace {

// Exposes the decoder base's drawing functions; decodes nothing itself.
class drawingDecoder : public nullVideoDecoder
{
public:
    using huxAbstractVideoDecoder::renderImageToTexture;
    using huxAbstractVideoDecoder::renderYuv420ToTexture;
};

// Exposes the encoder base's flip flag and whether it holds a grab.
class grabbingEncoder : public qtImageVideoEncoder
{
public:
    using qtImageVideoEncoder::hasGrab;
    using qtImageVideoEncoder::setFlipVerticalWhenGrapping;
};

QImage opaque(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// A grabbed picture's pixels as ARGB32, whichever layout the driver reads.
QImage asArgb32(const QImage &picture)
{
    return picture.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The OpenGL side of the codec bases: huxAbstractVideoEncoder's grab (the
// texture read back into the picture its encoders take; its two ways are
// tested with huxTextureReadBack), huxAbstractVideoDecoder's drawing into
// textures and the OpenGL error check both use.
class tst_huxAbstractVideoEncoderGl : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void glErrorName_data();
    void glErrorName();
    void checkReportsErrorAtCallersLine();
    void checkWithoutContext();

    void renderImageToTexture_data();
    void renderImageToTexture();
    void renderYuv420MatchesProcessor_data();
    void renderYuv420MatchesProcessor();
    void renderYuv420RefusesBadPitch();

    void grab_data();
    void grab();
    void grabFailure_data();
    void grabFailure();
    void grabClearsWhatTheWindowLeavesAndKeepsHeldPictures();
    void jpegRoundTripThroughLibjpegTools_data();
    void jpegRoundTripThroughLibjpegTools();
    void jpegFramesShowTheLatestGrab_data();
    void jpegFramesShowTheLatestGrab();

private:
    GLuint uploadTexture(const QImage &image) { return m_gl.uploadTexture(image); }
    QImage readTexture(GLuint texture, const QSize &size)
    {
        return m_gl.readTexture(texture, size);
    }

    huxGlTestContext m_gl;
    QOpenGLFunctions *m_functions = nullptr;
};

void tst_huxAbstractVideoEncoderGl::initTestCase()
{
    QVERIFY(m_gl.create());
    m_functions = m_gl.functions();
    // the codecs need a desktop compatibility context
    const QOpenGLContext &context = m_gl.context();
    QVERIFY(!context.isOpenGLES());
    QVERIFY(context.format().profile() != QSurfaceFormat::CoreProfile);
    QVERIFY(context.hasExtension("GL_ARB_texture_rectangle")
            || context.format().version() >= qMakePair(3, 1));
}

void tst_huxAbstractVideoEncoderGl::cleanupTestCase()
{
    m_gl.doneCurrent();
}

void tst_huxAbstractVideoEncoderGl::init()
{
    QVERIFY(m_gl.makeCurrent());
    m_gl.clearErrors();
}

void tst_huxAbstractVideoEncoderGl::glErrorName_data()
{
    QTest::addColumn<uint>("code");
    QTest::addColumn<QString>("name");

    QTest::newRow("0") << 0u << "GL_NO_ERROR";
    QTest::newRow("0x500") << 0x500u << "GL_INVALID_ENUM";
    QTest::newRow("0x501") << 0x501u << "GL_INVALID_VALUE";
    QTest::newRow("0x502") << 0x502u << "GL_INVALID_OPERATION";
    QTest::newRow("0x503") << 0x503u << "GL_STACK_OVERFLOW";
    QTest::newRow("0x504") << 0x504u << "GL_STACK_UNDERFLOW";
    QTest::newRow("0x505") << 0x505u << "GL_OUT_OF_MEMORY";
    QTest::newRow("0x506") << 0x506u << "GL_INVALID_FRAMEBUFFER_OPERATION";
    QTest::newRow("0x8031") << 0x8031u << "GL_TABLE_TOO_LARGE";
    QTest::newRow("0x8065") << 0x8065u << "GL_TEXTURE_TOO_LARGE_EXT";
    QTest::newRow("0x1234") << 0x1234u << "Unknown";
    QTest::newRow("0x507") << 0x507u << "Unknown";
}

void tst_huxAbstractVideoEncoderGl::glErrorName()
{
    QFETCH(uint, code);
    QFETCH(QString, name);
    QCOMPARE(QString::fromLatin1(::glErrorName(code)), name);
}

void tst_huxAbstractVideoEncoderGl::checkReportsErrorAtCallersLine()
{
    const messageRecorder recorder;
    QVERIFY(huxCheckGlError(__FILE__, __LINE__));
    QCOMPARE(recorder.messages().size(), 0);

    m_functions->glEnable(0x1234);
    const int line = __LINE__ + 1;
    QVERIFY(!huxCheckGlError(__FILE__, line));
    const QList<messageRecorder::message> messages = recorder.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().type, QtWarningMsg);
    QCOMPARE(messages.first().text, QStringLiteral("Gl error status 0x500 (GL_INVALID_ENUM)"));
    QCOMPARE(messages.first().file, QStringLiteral(__FILE__));
    QCOMPARE(messages.first().line, line);

    // only the first pending error is taken, and there was one
    QVERIFY(huxCheckGlError(__FILE__, __LINE__));
}

void tst_huxAbstractVideoEncoderGl::checkWithoutContext()
{
    m_gl.doneCurrent();
    const messageRecorder recorder;
    QVERIFY(!huxCheckGlError("caller.cpp", 7));
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().text, QStringLiteral("OpenGL context not valid."));
    QCOMPARE(recorder.messages().first().file, QStringLiteral("caller.cpp"));
    QCOMPARE(recorder.messages().first().line, 7);
}

void tst_huxAbstractVideoEncoderGl::renderImageToTexture_data()
{
    QTest::addColumn<QImage>("source");

    // 32-bit pictures go up as their bytes lie, the rest converted first:
    // the texels are those of the picture converted to R, G, B, A bytes
    const QImage pattern = testSupport::testPattern(QSize(64, 48));
    QTest::newRow("ARGB32, 64 x 48") << pattern;
    QTest::newRow("RGB32, 33 x 17")
        << testSupport::testPattern(QSize(33, 17)).convertToFormat(QImage::Format_RGB32);
    QImage translucent = pattern;
    for (int y = 0; y < translucent.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(translucent.scanLine(y));
        for (int x = 0; x < translucent.width(); ++x)
            line[x] = (line[x] & 0xFFFFFFu) | uint((x * 5 + y) & 0xFF) << 24;
    }
    QTest::newRow("translucent ARGB32") << translucent;
    QTest::newRow("premultiplied ARGB32")
        << translucent.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QTest::newRow("grey-scale") << pattern.convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("RGBA8888") << pattern.convertToFormat(QImage::Format_RGBA8888);
    // rows further apart than their pixels
    static std::vector<uchar> padded(std::size_t(48) * 70 * 4);
    QImage spaced(padded.data(), 64, 48, 70 * 4, QImage::Format_RGB32);
    for (int y = 0; y < 48; ++y)
        std::memcpy(spaced.scanLine(y), pattern.constScanLine(y), 64 * 4);
    QTest::newRow("RGB32 rows with padding") << spaced;
}

void tst_huxAbstractVideoEncoderGl::renderImageToTexture()
{
    QFETCH(QImage, source);
    drawingDecoder decoder;
    GLuint texture = uploadTexture(QImage(QSize(4, 4), QImage::Format_ARGB32));
    const messageRecorder recorder;
    QVERIFY(decoder.renderImageToTexture(texture, source));
    QCOMPARE(recorder.messages().size(), 0);
    // the texture is resized to the image and holds its rows from row 0 on
    QCOMPARE(
        readTexture(texture, source.size()),
        source.convertToFormat(QImage::Format_RGBA8888).convertToFormat(QImage::Format_ARGB32));
}

void tst_huxAbstractVideoEncoderGl::renderYuv420MatchesProcessor_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<uint>("pitch");
    QTest::addColumn<int>("u");
    QTest::addColumn<int>("v");

    QTest::newRow("64 x 48, grey chroma") << QSize(64, 48) << 64u << 128 << 128;
    QTest::newRow("pitch 1024 for width 1000") << QSize(1000, 8) << 1024u << 90 << 240;
    QTest::newRow("pitch not a multiple of 4") << QSize(50, 30) << 54u << 200 << 60;
    QTest::newRow("odd width and height") << QSize(33, 17) << 34u << 60 << 100;
}

void tst_huxAbstractVideoEncoderGl::renderYuv420MatchesProcessor()
{
    QFETCH(QSize, size);
    QFETCH(uint, pitch);
    QFETCH(int, u);
    QFETCH(int, v);

    // random luma, flat chroma: the graphics processor filters chroma bilinearly
    QRandomGenerator random(pitch);
    std::vector<unsigned char> y(std::size_t(size.height()) * pitch);
    for (unsigned char &b : y)
        b = static_cast<unsigned char>(random.bounded(256));
    std::vector<unsigned char> uv(std::size_t((size.height() + 1) / 2) * pitch);
    for (std::size_t i = 0; i + 1 < uv.size(); i += 2) {
        uv[i] = static_cast<unsigned char>(u);
        uv[i + 1] = static_cast<unsigned char>(v);
    }

    drawingDecoder decoder;
    const GLuint texture = uploadTexture(QImage(QSize(4, 4), QImage::Format_ARGB32));
    const messageRecorder recorder;
    QVERIFY(decoder.renderYuv420ToTexture(texture, y.data(), uv.data(), pitch, size));
    // again after a picture of another size: the shader and the plane
    // textures made on the first call serve the others, resized as needed
    const QSize smaller(size.width() / 2, size.height() / 2);
    QVERIFY(decoder.renderYuv420ToTexture(texture, y.data(), uv.data(), pitch, smaller));
    QVERIFY(decoder.renderYuv420ToTexture(texture, y.data(), uv.data(), pitch, size));
    QCOMPARE(recorder.messages().size(), 0);

    const QImage drawn = readTexture(texture, size);
    const QImage expected =
        huxAbstractVideoDecoder::yuv420ToImage(y.data(), uv.data(), pitch, size);
    QVERIFY(!expected.isNull());
    for (int row = 0; row < size.height(); ++row) {
        for (int x = 0; x < size.width(); ++x) {
            const QRgb a = drawn.pixel(x, row);
            const QRgb b = expected.pixel(x, row);
            const int difference =
                qMax(qAbs(qRed(a) - qRed(b)),
                     qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
            if (difference > 2 || qAlpha(a) != 255)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2: %3 drawn, %4 expected")
                                     .arg(x)
                                     .arg(row)
                                     .arg(a, 8, 16)
                                     .arg(b, 8, 16)));
        }
    }
}

void tst_huxAbstractVideoEncoderGl::renderYuv420RefusesBadPitch()
{
    std::vector<unsigned char> y(5 * 3), uv(5 * 2);
    drawingDecoder decoder;
    const GLuint texture = uploadTexture(QImage(QSize(4, 4), QImage::Format_ARGB32));
    const messageRecorder recorder;
    QVERIFY(!decoder.renderYuv420ToTexture(texture, y.data(), uv.data(), 5, QSize(5, 3)));
    QCOMPARE(recorder.matching(QtWarningMsg, "Bad pitch").size(), 1);
}

void tst_huxAbstractVideoEncoderGl::grab_data()
{
    QTest::addColumn<bool>("flip");
    QTest::addColumn<bool>("hostLayout");
    QTest::addColumn<QSize>("inputSize");
    QTest::addColumn<QSize>("outputSize");

    for (const bool flip : { false, true }) {
        for (const bool host : { false, true }) {
            const QString kind = QString(flip ? ", flipped" : "")
                + QString(host ? ", texture filled as the host does" : "");
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QString::fromLatin1(name) + kind)) << flip << host;
            };
            row("same size") << QSize(64, 48) << QSize(64, 48);
            row("larger output") << QSize(40, 30) << QSize(64, 48);
            row("odd sizes") << QSize(33, 17) << QSize(35, 20);
            row("texture larger than the picture") << QSize(80, 60) << QSize(64, 48);
            row("texture wider, picture taller") << QSize(80, 30) << QSize(64, 48);
        }
    }
    QTest::newRow("1920 x 1080 in whole macroblocks, flipped, texture filled as the host does")
        << true << true << QSize(1920, 1080) << QSize(1920, 1088);
}

void tst_huxAbstractVideoEncoderGl::grab()
{
    QFETCH(bool, flip);
    QFETCH(bool, hostLayout);
    QFETCH(QSize, inputSize);
    QFETCH(QSize, outputSize);

    // every byte random, alpha too: the grab copies the texels as they are
    const QImage source = testSupport::noisePicture(inputSize, quint32(inputSize.width()));
    grabbingEncoder encoder;
    encoder.initialize(outputSize, 25, 5000);
    encoder.setFlipVerticalWhenGrapping(flip);
    QVERIFY(!encoder.hasGrab());
    QVERIFY(encoder.readGrabbedPicture().isNull());
    encoder.setInput(inputSize,
                     hostLayout ? m_gl.uploadHostTexture(source) : uploadTexture(source));
    const messageRecorder recorder;
    QVERIFY(encoder.grabInput());
    QVERIFY(encoder.hasGrab());
    const QImage grabbed = encoder.readGrabbedPicture();
    QCOMPARE(recorder.messages().size(), 0);
    // the texels as the driver keeps them: nothing converted on the way
    QVERIFY(grabbed.format() == QImage::Format_RGBA8888
            || grabbed.format() == QImage::Format_ARGB32);
    // The texture's row 0 comes first, so a window (bottom row first in its
    // texture) stands upside down at the top; flipped, upright at the
    // bottom. A picture larger than the texture is transparent black around
    // it; a smaller one cuts the texture's last rows and columns.
    QVERIFY(asArgb32(grabbed) == testSupport::textureReadBack(source, outputSize, flip));
    // read again: the same picture
    QVERIFY(encoder.readGrabbedPicture() == grabbed);
}

void tst_huxAbstractVideoEncoderGl::grabFailure_data()
{
    QTest::addColumn<QSize>("outputSize");
    QTest::addColumn<bool>("withTexture");
    QTest::addColumn<QString>("warning");

    QTest::newRow("no picture size") << QSize() << true << "Cannot grab into a picture of";
    QTest::newRow("no texture") << QSize(64, 48) << false << "Cannot read from texture";
}

void tst_huxAbstractVideoEncoderGl::grabFailure()
{
    QFETCH(QSize, outputSize);
    QFETCH(bool, withTexture);
    QFETCH(QString, warning);

    const QImage source = testSupport::testPattern(QSize(64, 48));
    const GLuint texture = uploadTexture(source);
    grabbingEncoder encoder;
    encoder.initialize(source.size(), 25, 5000);
    encoder.setInput(source.size(), texture);
    QVERIFY(encoder.grabInput());
    QVERIFY(!encoder.readGrabbedPicture().isNull());

    // A failed grab leaves no picture, not the one before: the server must
    // not send an old picture as the new one.
    encoder.initialize(outputSize, 25, 5000);
    encoder.setInput(source.size(), withTexture ? texture : 0);
    const messageRecorder recorder;
    QVERIFY(!encoder.grabInput());
    QCOMPARE(recorder.matching(QtWarningMsg, warning).size(), 1);
    QVERIFY(!encoder.hasGrab());
    QVERIFY(encoder.readGrabbedPicture().isNull());
    QVERIFY(encoder.update() != 0);
    m_gl.clearErrors();
}

void tst_huxAbstractVideoEncoderGl::grabClearsWhatTheWindowLeavesAndKeepsHeldPictures()
{
    const QImage red = testSupport::noisePicture(QSize(64, 48), 1);
    const QImage blue = testSupport::noisePicture(QSize(32, 24), 2);

    grabbingEncoder encoder;
    encoder.initialize(QSize(64, 48), 25, 5000);
    encoder.setFlipVerticalWhenGrapping(false);
    encoder.setInput(red.size(), uploadTexture(red));
    QVERIFY(encoder.grabInput());
    const QImage first = encoder.readGrabbedPicture();
    QVERIFY(asArgb32(first) == red);

    // The window shrank: around it the picture is transparent black, not
    // what the larger window left. The first picture, still held (the
    // server's change check keeps the picture it sent), stays as it was.
    encoder.setInput(blue.size(), uploadTexture(blue));
    QVERIFY(encoder.grabInput());
    const QImage second = encoder.readGrabbedPicture();
    QVERIFY(asArgb32(second) == testSupport::textureReadBack(blue, QSize(64, 48), false));
    QVERIFY(asArgb32(first) == red);
    QVERIFY(first.constBits() != second.constBits());

    // while both are held, a third grab takes memory of its own
    encoder.setInput(red.size(), uploadTexture(red));
    QVERIFY(encoder.grabInput());
    const QImage third = encoder.readGrabbedPicture();
    QVERIFY(asArgb32(third) == red);
    QVERIFY(asArgb32(second) == testSupport::textureReadBack(blue, QSize(64, 48), false));

    // another output size gives pictures of that size
    encoder.initialize(QSize(80, 60), 25, 5000);
    QVERIFY(encoder.grabInput());
    QVERIFY(asArgb32(encoder.readGrabbedPicture())
            == testSupport::textureReadBack(red, QSize(80, 60), false));
}

void tst_huxAbstractVideoEncoderGl::jpegRoundTripThroughLibjpegTools_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("160 x 120") << QSize(160, 120);
    // rows of 99 R, G, B bytes are padded to 100 in memory
    QTest::newRow("33 x 17") << QSize(33, 17);
}

void tst_huxAbstractVideoEncoderGl::jpegRoundTripThroughLibjpegTools()
{
    QFETCH(QSize, size);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QImage source = testSupport::testPattern(size);

    // the texture holds the picture bottom row first, as the host's does
    grabbingEncoder encoder;
    encoder.initialize(source.size(), 25, 5000);
    encoder.setInput(source.size(), uploadTexture(source.mirrored()));
    QVERIFY(encoder.grabInput());
    QCOMPARE(encoder.update(), 0);
    const QByteArray jpeg = encoder.encodedOutput();
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    QCOMPARE(encoder.outputSize(), source.size());
    QVERIFY(encoder.isIntraFrame());
    QVERIFY(!encoder.isFirstFrame());
    QCOMPARE(encoder.encoding(), 2);

    // libjpeg-turbo's own decoder reads what we wrote, and finds it as close to
    // the source as its own encoder's file at the writer's default quality, 75
    QFile file(folder.filePath("ours.jpg"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(jpeg), qint64(jpeg.size()));
    file.close();
    QVERIFY(source.save(folder.filePath("source.ppm")));
    QVERIFY(runTool("cjpeg",
                    { "-quality", "75", "-outfile", folder.filePath("tool.jpg"),
                      folder.filePath("source.ppm") }));
    for (const char *name : { "ours", "tool" }) {
        QVERIFY(runTool("djpeg",
                        { "-pnm", "-outfile", folder.filePath(name + QString(".ppm")),
                          folder.filePath(name + QString(".jpg")) }));
    }
    const QImage ours(folder.filePath("ours.ppm"));
    const QImage tool(folder.filePath("tool.ppm"));
    QCOMPARE(ours.size(), source.size());
    const double oursQuality = testSupport::psnr(ours, source);
    const double toolQuality = testSupport::psnr(tool, source);
    QVERIFY2(
        oursQuality > 25. && oursQuality > toolQuality - 0.5,
        qPrintable(QStringLiteral("PSNR %1 dB, cjpeg's %2 dB").arg(oursQuality).arg(toolQuality)));

    // and our decoder draws the same picture into a texture
    qtImageVideoDecoder decoder;
    decoder.initialize(source.size());
    decoder.setInput(jpeg, 1);
    QCOMPARE(decoder.update(), 0);
    const GLuint texture = uploadTexture(QImage(QSize(4, 4), QImage::Format_ARGB32));
    QVERIFY(decoder.renderOutputToTexture(texture));
    QCOMPARE(opaque(readTexture(texture, source.size())), opaque(decoder.imageOutput()));
}

void tst_huxAbstractVideoEncoderGl::jpegFramesShowTheLatestGrab_data()
{
    QTest::addColumn<bool>("checkedFirst");
    QTest::newRow("encoded straight away") << false;
    // the server reads a grab back to compare it before encoding it
    QTest::newRow("read back for a change check first") << true;
}

void tst_huxAbstractVideoEncoderGl::jpegFramesShowTheLatestGrab()
{
    QFETCH(bool, checkedFirst);
    const QImage pattern = testSupport::testPattern(QSize(64, 48));
    QImage inverted = pattern;
    inverted.invertPixels();
    grabbingEncoder encoder;
    encoder.initialize(pattern.size(), 25, 5000);
    for (const QImage &picture : { pattern, inverted }) {
        // bottom row first, as the host's texture holds it
        encoder.setInput(picture.size(), uploadTexture(picture.mirrored()));
        QVERIFY(encoder.grabInput());
        if (checkedFirst)
            QCOMPARE(opaque(encoder.readGrabbedPicture()), opaque(picture));
        QCOMPARE(encoder.update(), 0);
        const QImage frame = QImage::fromData(encoder.encodedOutput(), "JPEG");
        const double quality = testSupport::psnr(frame, picture);
        QVERIFY2(quality > 25., qPrintable(QStringLiteral("PSNR %1 dB").arg(quality)));
    }
}

QTEST_MAIN(tst_huxAbstractVideoEncoderGl)
#include "tst_huxAbstractVideoEncoderGl.moc"
