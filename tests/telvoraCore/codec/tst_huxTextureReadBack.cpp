#include "huxGlTestContext.h"
#include "huxTestPictures.h"
#include "messageRecorder.h"

#include "huxTextureReadBack_p.h"

#include <QtTest>

#include <memory>

using namespace testSupport;

namespace {

QImage asArgb32(const QImage &picture)
{
    return picture.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The server's grab: a texture read back into pictures, written into by the
// driver where it can, else copied out of a pack buffer. Both ways must give
// the texels to the bit, turned and cut as asked, and leave a picture that
// anybody holds as it is.
class tst_huxTextureReadBack : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void readsTheTexelsAsTheyAre_data();
    void readsTheTexelsAsTheyAre();
    void heldPicturesStayAndOutliveTheReadBack_data();
    void heldPicturesStayAndOutliveTheReadBack();
    void refusesWhatItCannotRead_data();
    void refusesWhatItCannotRead();

private:
    // whether the driver writes into the pictures where that is allowed
    bool driverWritesIntoPictures(bool upsideDown)
    {
        const QOpenGLContext &context = m_gl.context();
        return context.hasExtension("GL_AMD_pinned_memory")
            && (!upsideDown || context.hasExtension("GL_MESA_pack_invert"));
    }

    huxGlTestContext m_gl;
};

void tst_huxTextureReadBack::initTestCase()
{
    QVERIFY(m_gl.create());
}

void tst_huxTextureReadBack::cleanupTestCase()
{
    m_gl.doneCurrent();
}

void tst_huxTextureReadBack::init()
{
    QVERIFY(m_gl.makeCurrent());
    m_gl.clearErrors();
}

void tst_huxTextureReadBack::readsTheTexelsAsTheyAre_data()
{
    QTest::addColumn<bool>("pinnedAllowed");
    QTest::addColumn<bool>("upsideDown");
    QTest::addColumn<QSize>("textureSize");
    QTest::addColumn<QSize>("region");
    QTest::addColumn<QSize>("pictureSize");

    for (const bool pinned : { true, false }) {
        for (const bool upsideDown : { false, true }) {
            const QString kind = QString(pinned ? "into the picture" : "through the pack buffer")
                + QString(upsideDown ? ", upside down" : "");
            const auto row = [&](const char *name) -> QTestData & {
                return QTest::newRow(qPrintable(QString::fromLatin1(name) + ", " + kind))
                    << pinned << upsideDown;
            };
            row("whole picture") << QSize(64, 48) << QSize(64, 48) << QSize(64, 48);
            row("margins right and below") << QSize(40, 30) << QSize(40, 30) << QSize(64, 48);
            row("odd sizes") << QSize(33, 17) << QSize(33, 17) << QSize(35, 20);
            row("part of a larger texture") << QSize(80, 60) << QSize(64, 48) << QSize(64, 48);
            row("1920 x 1080 in whole macroblocks")
                << QSize(1920, 1080) << QSize(1920, 1080) << QSize(1920, 1088);
        }
    }
}

void tst_huxTextureReadBack::readsTheTexelsAsTheyAre()
{
    QFETCH(bool, pinnedAllowed);
    QFETCH(bool, upsideDown);
    QFETCH(QSize, textureSize);
    QFETCH(QSize, region);
    QFETCH(QSize, pictureSize);

    // every byte random, alpha too
    const QImage texels = noisePicture(textureSize, quint32(textureSize.width()));
    const GLuint texture = m_gl.uploadHostTexture(texels);
    huxTextureReadBack readBack;
    readBack.setPinnedMemoryAllowed(pinnedAllowed);
    const messageRecorder recorder;
    // twice into the same memory: margins the first read cleared stay clear
    for (int read = 0; read < 2; ++read) {
        QVERIFY(readBack.start(texture, region, pictureSize, upsideDown));
        QCOMPARE(readBack.writesIntoPicture(),
                 pinnedAllowed && driverWritesIntoPictures(upsideDown));
        // the texture may change once the copy has ended, which glFinish() waits for
        m_gl.functions()->glFinish();
        const QImage picture = readBack.picture();
        QVERIFY(picture.format() == QImage::Format_RGBA8888
                || picture.format() == QImage::Format_ARGB32);
        QVERIFY(asArgb32(picture)
                == textureReadBack(texels.copy(QRect(QPoint(), region)), pictureSize, upsideDown));
        // until the next start, the same picture
        QCOMPARE(readBack.picture().constBits(), picture.constBits());
    }
    QCOMPARE(recorder.messages().size(), 0);
}

void tst_huxTextureReadBack::heldPicturesStayAndOutliveTheReadBack_data()
{
    QTest::addColumn<bool>("pinnedAllowed");
    QTest::newRow("into the picture") << true;
    QTest::newRow("through the pack buffer") << false;
}

void tst_huxTextureReadBack::heldPicturesStayAndOutliveTheReadBack()
{
    QFETCH(bool, pinnedAllowed);
    const QSize size(64, 48);
    const QImage texels[] = { noisePicture(size, 1), noisePicture(size, 2), noisePicture(size, 3) };
    const GLuint textures[] = { m_gl.uploadHostTexture(texels[0]),
                                m_gl.uploadHostTexture(texels[1]),
                                m_gl.uploadHostTexture(texels[2]) };
    QImage held[3];
    {
        auto readBack = std::make_unique<huxTextureReadBack>();
        readBack->setPinnedMemoryAllowed(pinnedAllowed);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(readBack->start(textures[i], size, size, true));
            m_gl.functions()->glFinish();
            held[i] = readBack->picture();
        }
        // each read took memory of its own while the ones before were held
        QVERIFY(held[0].constBits() != held[1].constBits());
        QVERIFY(held[1].constBits() != held[2].constBits());
        QVERIFY(held[0].constBits() != held[2].constBits());
        // a picture let go is written into again
        const uchar *const released = held[1].constBits();
        held[1] = QImage();
        QVERIFY(readBack->start(textures[1], size, size, true));
        m_gl.functions()->glFinish();
        held[1] = readBack->picture();
        QCOMPARE(held[1].constBits(), released);
    }
    // the read-back is gone with its buffers; the pictures are not
    for (int i = 0; i < 3; ++i)
        QVERIFY(asArgb32(held[i]) == textureReadBack(texels[i], size, true));
}

void tst_huxTextureReadBack::refusesWhatItCannotRead_data()
{
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<bool>("withTexture");
    QTest::addColumn<QSize>("region");
    QTest::addColumn<QString>("warning");

    QTest::newRow("no context") << false << true << QSize(16, 16) << "OpenGL context not valid.";
    QTest::newRow("no texture") << true << false << QSize(16, 16) << "Cannot read from texture 0";
    QTest::newRow("empty region") << true << true << QSize(0, 16)
                                  << "Cannot read a texture region of";
    QTest::newRow("region larger than the picture")
        << true << true << QSize(33, 16) << "Cannot read a texture region of";
}

void tst_huxTextureReadBack::refusesWhatItCannotRead()
{
    QFETCH(bool, withContext);
    QFETCH(bool, withTexture);
    QFETCH(QSize, region);
    QFETCH(QString, warning);

    const QSize size(32, 32);
    const GLuint texture = m_gl.uploadHostTexture(noisePicture(size, 4));
    huxTextureReadBack readBack;
    QVERIFY(readBack.start(texture, size, size, false));
    QVERIFY(readBack.hasStarted());
    if (!withContext)
        m_gl.doneCurrent();
    const messageRecorder recorder;
    // a failed start leaves no picture, not the one before
    QVERIFY(!readBack.start(withTexture ? texture : 0, region, size, false));
    QCOMPARE(recorder.matching(QtWarningMsg, warning).size(), 1);
    QVERIFY(!readBack.hasStarted());
    QVERIFY(readBack.picture().isNull());
    QVERIFY(m_gl.makeCurrent());
    m_gl.clearErrors();
}

QTEST_MAIN(tst_huxTextureReadBack)
#include "tst_huxTextureReadBack.moc"
