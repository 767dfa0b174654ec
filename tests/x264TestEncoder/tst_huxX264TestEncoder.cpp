#include "h264StreamCheck.h"
#include "huxAbstractVideoEncoderFactory.h"
#include "huxGlTestContext.h"
#include "huxTestPictures.h"
#include "huxX264TestEncoder.h"
#include "messageRecorder.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace testSupport;

// The encoder as the server's video thread drives it: created by the encoder
// factory, given the host's texture, grabbed, encoded; its frames decoded by
// ffmpeg must show the window where the client's view looks for it.
class tst_huxX264TestEncoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void registersOnce();
    void encodesTheServedWindow_data();
    void encodesTheServedWindow();
    void startAndKeyFrames();
    void failedFrameSendsNothing();

private:
    // A texture as the host fills it: its row 0 is the window's bottom row.
    GLuint windowTexture(const QImage &window);
    std::unique_ptr<huxX264TestEncoder> createEncoder();
    // grab and encode one frame of the texture
    bool encodeFrame(huxX264TestEncoder *encoder, const QSize &size, GLuint texture);

    QTemporaryDir m_folder;
    huxGlTestContext m_gl;
};

void tst_huxX264TestEncoder::initTestCase()
{
    QVERIFY(huxX264TestEncoder::registerType());
    QVERIFY(m_gl.create());
}

void tst_huxX264TestEncoder::cleanupTestCase()
{
    m_gl.doneCurrent();
}

void tst_huxX264TestEncoder::init()
{
    QVERIFY(m_gl.makeCurrent());
}

GLuint tst_huxX264TestEncoder::windowTexture(const QImage &window)
{
    return m_gl.uploadTexture(window.mirrored());
}

std::unique_ptr<huxX264TestEncoder> tst_huxX264TestEncoder::createEncoder()
{
    huxAbstractVideoEncoder *created =
        huxAbstractVideoEncoderFactory::instance()->create(QStringLiteral("x264TestEncoder"));
    return std::unique_ptr<huxX264TestEncoder>(qobject_cast<huxX264TestEncoder *>(created));
}

bool tst_huxX264TestEncoder::encodeFrame(huxX264TestEncoder *encoder, const QSize &size,
                                         GLuint texture)
{
    encoder->setInput(size, texture);
    return encoder->grabInput() && encoder->update() == 0;
}

void tst_huxX264TestEncoder::registersOnce()
{
    QVERIFY(!huxX264TestEncoder::registerType());
    QVERIFY(huxAbstractVideoEncoderFactory::instance()->creators().contains(
        huxX264TestEncoder::typeName()));
    const std::unique_ptr<huxX264TestEncoder> encoder = createEncoder();
    QVERIFY(encoder);
    // frames for the client's configured decoder, not for its image decoder
    QCOMPARE(encoder->encoding(), 0);
}

void tst_huxX264TestEncoder::encodesTheServedWindow_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QSize>("encoderSize");
    QTest::addColumn<QSize>("outputSize");

    QTest::newRow("whole macroblocks") << QSize(256, 160) << QSize(256, 160) << QSize(256, 160);
    QTest::newRow("rounded up") << QSize(200, 118) << QSize(200, 118) << QSize(208, 128);
    QTest::newRow("window smaller than the encoder")
        << QSize(192, 96) << QSize(256, 160) << QSize(256, 160);
}

void tst_huxX264TestEncoder::encodesTheServedWindow()
{
    QFETCH(QSize, windowSize);
    QFETCH(QSize, encoderSize);
    QFETCH(QSize, outputSize);

    const QImage window = testSupport::testPattern(windowSize);
    const GLuint texture = windowTexture(window);
    const std::unique_ptr<huxX264TestEncoder> encoder = createEncoder();
    QVERIFY(encoder->initialize(encoderSize, 30, 6000));
    QCOMPARE(encoder->outputSize(), outputSize);

    QList<QByteArray> units;
    for (int i = 0; i < 3; ++i) {
        QVERIFY(encodeFrame(encoder.get(), windowSize, texture));
        units.append(encoder->encodedOutput());
    }
    const QList<QImage> decoded = h264StreamCheck::decode(m_folder.path(), units, outputSize);
    QCOMPARE(decoded.size(), units.size());
    // the client's view shows the bottom-left window-sized part of the picture
    const QRect shown(QPoint(0, outputSize.height() - windowSize.height()), windowSize);
    for (const QImage &picture : decoded) {
        const double quality = testSupport::psnr(picture.copy(shown), window);
        QVERIFY2(quality >= 35., qPrintable(QString::number(quality)));
    }
}

void tst_huxX264TestEncoder::startAndKeyFrames()
{
    const QSize size(128, 96);
    const GLuint texture = windowTexture(testSupport::testPattern(size));
    const std::unique_ptr<huxX264TestEncoder> encoder = createEncoder();
    QVERIFY(encoder->initialize(size, 30, 2000));

    struct frameKind
    {
        bool start;
        bool intra;
    };
    QList<frameKind> kinds;
    auto encode = [&] {
        if (!encodeFrame(encoder.get(), size, texture))
            return false;
        kinds.append({ encoder->isFirstFrame(), encoder->isIntraFrame() });
        return true;
    };
    QVERIFY(encode());
    QVERIFY(encode());
    encoder->forceIntraFrame(-1);
    QVERIFY(encode());
    QVERIFY(encode());
    // a new stream, as when the served texture grows
    QVERIFY(encoder->initialize(size, 30, 2000));
    QVERIFY(encode());
    encoder->updateBandwidth(500);
    encoder->updateFrameRate(10);
    QVERIFY(encode());

    const QList<bool> starts { true, false, false, false, true, false };
    const QList<bool> intras { true, false, true, false, true, false };
    QCOMPARE(kinds.size(), starts.size());
    for (int i = 0; i < kinds.size(); ++i) {
        QCOMPARE(kinds.at(i).start, starts.at(i));
        QCOMPARE(kinds.at(i).intra, intras.at(i));
    }
}

void tst_huxX264TestEncoder::failedFrameSendsNothing()
{
    const std::unique_ptr<huxX264TestEncoder> encoder = createEncoder();
    const messageRecorder recorder;
    QCOMPARE(encoder->update(), 1);
    QCOMPARE(recorder.matching(QtWarningMsg, QStringLiteral("Input is not set")).size(), 1);

    const QSize size(64, 48);
    const GLuint texture = windowTexture(testSupport::testPattern(size));
    QVERIFY(encoder->initialize(size, 30, 2000));
    QVERIFY(encodeFrame(encoder.get(), size, texture));
    QVERIFY(!encoder->encodedOutput().isEmpty());

    // the server sends the output whatever update() says: a refused size leaves none
    QVERIFY(!encoder->initialize(QSize(0, 48), 30, 2000));
    QCOMPARE(encoder->update(), 1);
    QVERIFY(encoder->encodedOutput().isEmpty());
    QVERIFY(!encoder->isIntraFrame());
    QVERIFY(!encoder->isFirstFrame());
}

QTEST_MAIN(tst_huxX264TestEncoder)
#include "tst_huxX264TestEncoder.moc"
