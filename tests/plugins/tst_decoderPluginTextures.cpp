#include "decoderPluginTest.h"
#include "huxAbstractVideoDecoder.h"
#include "huxGlTestContext.h"
#include "huxH264TestStream.h"
#include "huxTestPictures.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace testSupport;
using namespace decoderPluginTest;

namespace {

// A texture name of the current context, deleted with the object.
class scopedTexture
{
public:
    explicit scopedTexture(QOpenGLFunctions *functions)
        : m_functions(functions)
    {
        m_functions->glGenTextures(1, &m_id);
    }
    ~scopedTexture() { m_functions->glDeleteTextures(1, &m_id); }
    GLuint id() const { return m_id; }

private:
    Q_DISABLE_COPY(scopedTexture)
    QOpenGLFunctions *m_functions;
    GLuint m_id = 0;
};

// The texture's pixels, read back through a framebuffer, as an ARGB32 image.
QImage readBack(QOpenGLFunctions *functions, GLuint texture, const QSize &size)
{
    GLuint framebuffer = 0;
    functions->glGenFramebuffers(1, &framebuffer);
    functions->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    functions->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture,
                                      0);
    QImage pixels(size, QImage::Format_RGBA8888);
    if (functions->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        functions->glReadPixels(0, 0, size.width(), size.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                                pixels.bits());
    else
        pixels = QImage();
    functions->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    functions->glDeleteFramebuffers(1, &framebuffer);
    return pixels.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The texture path of both decoder plug-ins: what renderOutputToTexture()
// draws is the picture copyOutputBGRA() gives. The Quick Sync decoder
// uploads its pixels as they are; the CUVID decoder converts NV12 on the
// GPU, which interpolates chroma where the CPU takes each block's own, so
// its pictures are compared by PSNR, on smooth content.
class tst_decoderPluginTextures : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void cleanupTestCase();

    void drawsCopiedPicture_data();
    void drawsCopiedPicture();
    void refusesWithoutPicture();

private:
    QTemporaryDir m_dir;
    QMap<QString, huxH264TestStream> m_streams;
    huxGlTestContext m_gl;
};

void tst_decoderPluginTextures::initTestCase_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("minimumPsnr"); // 0: identical

    QTest::newRow("quickSyncDecoder") << "quickSyncDecoder" << 0.;
    // the GPU interpolates chroma between blocks where the CPU takes each block's own
    QTest::newRow("cudaVideoDecoder") << "cudaVideoDecoder" << 40.;
}

void tst_decoderPluginTextures::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(loadPlugin("quickSyncDecoder"));
    QVERIFY(loadPlugin("cuvidFrameDecoder"));
    const huxH264TestStreamMaker maker(m_dir.path(), huxH264TestStreamMaker::BlockChroma);
    const QStringList baseline { "-preset", "ultrafast", "-profile:v", "baseline" };
    // smooth colours: where chroma changes sharply the two conversions differ by design
    const QString softPattern = QStringLiteral("gradients=size=%1x%2:rate=25:seed=1");
    QVERIFY(maker.make("small", QSize(320, 240), 3, baseline, &m_streams["small"],
                       softPattern.arg(320).arg(240)));
    QVERIFY(maker.make("hd", QSize(1920, 1080), 2, baseline, &m_streams["hd"],
                       softPattern.arg(1920).arg(1080)));

    QVERIFY(m_gl.create());
}

void tst_decoderPluginTextures::cleanupTestCase()
{
    m_gl.doneCurrent();
}

void tst_decoderPluginTextures::drawsCopiedPicture_data()
{
    QTest::addColumn<QString>("streamName");
    QTest::newRow("320x240") << "small";
    QTest::newRow("1920x1080") << "hd";
}

void tst_decoderPluginTextures::drawsCopiedPicture()
{
    QFETCH_GLOBAL(QString, key);
    QFETCH_GLOBAL(double, minimumPsnr);
    QFETCH(QString, streamName);
    const huxH264TestStream &input = m_streams[streamName];
    const std::unique_ptr<huxAbstractVideoDecoder> decoder(createDecoder(key));
    QVERIFY(decoder);
    QVERIFY(decoder->initialize(input.size));
    QOpenGLFunctions *functions = m_gl.functions();
    const scopedTexture texture(functions);

    // each picture into the same texture: the first upload allocates, later ones update
    for (int unit = 0; unit < input.accessUnits.size(); ++unit) {
        decoder->setInput(input.accessUnits.at(unit), unit * 40);
        QCOMPARE(decoder->update(), 0);
        QVERIFY(decoder->renderOutputToTexture(texture.id()));
        const QImage drawn = readBack(functions, texture.id(), decoder->outputSize());
        const QImage copied = outputImage(copyOutput(*decoder), decoder->outputSize());
        QVERIFY(!drawn.isNull());
        if (minimumPsnr == 0.) {
            QCOMPARE(drawn, copied);
        } else {
            // every column, the last one included: filtering never reaches the row padding
            const double quality = testSupport::psnr(drawn, copied);
            QVERIFY2(quality >= minimumPsnr, qPrintable(QString::number(quality)));
        }
    }
}

void tst_decoderPluginTextures::refusesWithoutPicture()
{
    QFETCH_GLOBAL(QString, key);
    const std::unique_ptr<huxAbstractVideoDecoder> decoder(createDecoder(key));
    QVERIFY(decoder->initialize(QSize(320, 240)));
    const scopedTexture texture(m_gl.functions());
    if (key == QLatin1String("quickSyncDecoder"))
        QTest::ignoreMessage(QtWarningMsg, "No frame to render");
    QVERIFY(!decoder->renderOutputToTexture(texture.id()));
}

QTEST_MAIN(tst_decoderPluginTextures)
#include "tst_decoderPluginTextures.moc"
