#include "clientTestSupport.h"

#include "FramePacket.h"
#include "huxSharedClientTexture.h"
#include "huxSharedFramePacket.h"
#include "huxSharedImageBuffer.h"
#include "huxTestPictures.h"
#include "huxVideoDecoderWorker.h"

#include <QFile>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// The picture as Debian's cjpeg compresses it.
QByteArray cjpeg(const QImage &image, const QTemporaryDir &folder)
{
    const QString ppm = folder.filePath(QStringLiteral("frame.ppm"));
    const QString jpeg = folder.filePath(QStringLiteral("frame.jpg"));
    if (!image.save(ppm, "PPM"))
        return QByteArray();
    QProcess process;
    process.start(QStringLiteral("cjpeg"),
                  { QStringLiteral("-quality"), QStringLiteral("95"), QStringLiteral("-outfile"),
                    jpeg, ppm });
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QByteArray();
    QFile file(jpeg);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

/*!
 * The decoder worker in its own thread decodes JPEG frames and hands the
 * picture over: rendered into the shared texture through its own context,
 * or copied into the shared image buffer.
 */
class tst_huxVideoDecoderWorkerHandOver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void handsOverDecodedPicture_data();
    void handsOverDecodedPicture();

private:
    QImage handedOverPicture(QSize *pictureSize, QSize *windowSize, quint32 *frameId);

    QTemporaryDir m_folder;
    QOffscreenSurface m_decoderSurface;
    QOffscreenSurface m_readSurface;
    QOpenGLContext m_shareContext;
    std::unique_ptr<huxSharedClientTexture> m_texture;
    std::unique_ptr<huxSharedImageBuffer> m_buffer;
    huxSharedFramePacket m_queue;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<signalLog> m_log;
    huxVideoDecoderWorker *m_worker = nullptr;
};

void tst_huxVideoDecoderWorkerHandOver::initTestCase_data()
{
    QTest::addColumn<bool>("intoTexture");
    QTest::newRow("texture") << true;
    QTest::newRow("BGRA buffer") << false;
}

void tst_huxVideoDecoderWorkerHandOver::initTestCase()
{
    QVERIFY(m_folder.isValid());
    m_decoderSurface.create();
    m_readSurface.create();
    QVERIFY(m_shareContext.create());
}

void tst_huxVideoDecoderWorkerHandOver::init()
{
    QFETCH_GLOBAL(bool, intoTexture);
    m_texture.reset(new huxSharedClientTexture);
    m_texture->shareContext = &m_shareContext;
    m_texture->surface = &m_decoderSurface;
    m_buffer.reset(new huxSharedImageBuffer);

    m_thread = std::make_unique<QThread>();
    m_log = std::make_unique<signalLog>();
    m_worker = new huxVideoDecoderWorker;
    m_worker->setDecoderType(huxVideoDecoderWorker::ImageDecoder);
    m_worker->setSharedFramePacket(&m_queue);
    if (intoTexture)
        m_worker->setSharedTexture(m_texture.get());
    else
        m_worker->setSharedImageBuffer(m_buffer.get());
    m_worker->moveToThread(m_thread.get());
    connect(m_thread.get(), &QThread::started, m_worker, &huxVideoDecoderWorker::initialize);
    connect(m_thread.get(), &QThread::finished, m_worker, &QObject::deleteLater);
    m_log->watch(m_worker, &huxVideoDecoderWorker::frameUpdate, "frameUpdate");
    m_thread->start();
}

void tst_huxVideoDecoderWorkerHandOver::cleanup()
{
    m_thread->quit();
    QVERIFY(m_thread->wait(5000));
    m_thread.reset();
    if (m_texture->texture != 0 && m_shareContext.makeCurrent(&m_readSurface)) {
        m_shareContext.functions()->glDeleteTextures(1, &m_texture->texture);
        m_shareContext.doneCurrent();
    }
}

QImage tst_huxVideoDecoderWorkerHandOver::handedOverPicture(QSize *pictureSize, QSize *windowSize,
                                                            quint32 *frameId)
{
    QFETCH_GLOBAL(bool, intoTexture);
    if (!intoTexture) {
        QMutexLocker locker(&m_buffer->mutex);
        *pictureSize = m_buffer->imageSize;
        *windowSize = m_buffer->windowSize;
        *frameId = m_buffer->frameId;
        return QImage(reinterpret_cast<const uchar *>(m_buffer->pixels.constData()),
                      pictureSize->width(), pictureSize->height(), QImage::Format_ARGB32)
            .copy();
    }

    // read the texture back through the share context, as the view would draw it
    QMutexLocker locker(&m_texture->mutex);
    *pictureSize = m_texture->textureSize;
    *windowSize = m_texture->windowSize;
    *frameId = m_texture->frameId;
    if (!m_shareContext.makeCurrent(&m_readSurface))
        return QImage();
    QOpenGLFunctions *functions = m_shareContext.functions();
    GLuint framebuffer = 0;
    functions->glGenFramebuffers(1, &framebuffer);
    functions->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    functions->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                                      m_texture->texture, 0);
    QImage image(*pictureSize, QImage::Format_RGBA8888);
    functions->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    functions->glReadPixels(0, 0, pictureSize->width(), pictureSize->height(), GL_RGBA,
                            GL_UNSIGNED_BYTE, image.bits());
    functions->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    functions->glDeleteFramebuffers(1, &framebuffer);
    m_shareContext.doneCurrent();
    // row 0 of the texture is the picture's top row
    return image.convertToFormat(QImage::Format_RGB32);
}

void tst_huxVideoDecoderWorkerHandOver::handsOverDecodedPicture_data()
{
    QTest::addColumn<QList<QSize>>("frameSizes");
    QTest::newRow("one frame") << QList<QSize> { QSize(160, 120) };
    QTest::newRow("size change") << QList<QSize> { QSize(160, 120), QSize(96, 200) };
}

void tst_huxVideoDecoderWorkerHandOver::handsOverDecodedPicture()
{
    QFETCH(QList<QSize>, frameSizes);

    for (int i = 0; i < frameSizes.size(); ++i) {
        const QImage source = testSupport::testPattern(frameSizes.at(i));
        const QByteArray jpeg = cjpeg(source, m_folder);
        QVERIFY(jpeg.startsWith("\xFF\xD8"));

        auto packet = QSharedPointer<FramePacket>::create();
        packet->setEncoding(FramePacket::JpegEncoding);
        packet->setIsStartFrame(i == 0);
        packet->setIsIntraCoded(true);
        packet->setFrameSize(source.size());
        packet->setWindowSize(source.size() + QSize(1, 2));
        packet->setId(quint32(100 + i));
        packet->setData(jpeg);
        m_queue.append(packet);
        QMetaObject::invokeMethod(m_worker, "processPacket");
        QTRY_COMPARE(m_log->count("frameUpdate"), i + 1);

        QSize pictureSize;
        QSize windowSize;
        quint32 frameId = 0;
        const QImage picture = handedOverPicture(&pictureSize, &windowSize, &frameId);
        QCOMPARE(pictureSize, source.size());
        QCOMPARE(windowSize, source.size() + QSize(1, 2));
        // the view learns which of the server's frames it draws
        QCOMPARE(frameId, quint32(100 + i));
        const double quality = testSupport::psnr(picture, source);
        QVERIFY2(quality > 35., qPrintable(QString::number(quality)));
    }
}

QTEST_MAIN(tst_huxVideoDecoderWorkerHandOver)
#include "tst_huxVideoDecoderWorkerHandOver.moc"
