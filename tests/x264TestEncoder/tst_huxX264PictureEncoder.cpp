#include "h264StreamCheck.h"
#include "huxAbstractVideoEncoder.h"
#include "huxTestPictures.h"
#include "huxX264PictureEncoder.h"
#include "messageRecorder.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <limits>
#include <vector>

using namespace testSupport;

namespace {

const QSize pictureSize(320, 240);

// NV12 planes of one picture, pitch = width
struct nv12Picture
{
    explicit nv12Picture(const QSize &size)
        : pitch(size.width())
        , y(size_t(size.width()) * size_t(size.height()))
        , uv(size_t(size.width()) * size_t(size.height() / 2))
    { }

    int pitch;
    std::vector<unsigned char> y;
    std::vector<unsigned char> uv;
};

// the test pattern moving right by four pixels a frame: smooth, like a screen
QImage movingPattern(int frame, const QSize &size = pictureSize)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.drawImage(QPoint(frame * 4, 0), testSupport::testPattern(size));
    return image;
}

nv12Picture toNv12(const QImage &image)
{
    nv12Picture picture(image.size());
    huxAbstractVideoEncoder::imageToYuv420(image, picture.y.data(), picture.uv.data(),
                                           unsigned(picture.pitch));
    return picture;
}

// random samples: more detail than any bandwidth below carries
nv12Picture noise(QRandomGenerator *random)
{
    nv12Picture picture(pictureSize);
    for (unsigned char &sample : picture.y)
        sample = static_cast<unsigned char>(random->bounded(16, 236));
    for (unsigned char &sample : picture.uv)
        sample = static_cast<unsigned char>(random->bounded(16, 241));
    return picture;
}

double kiloBits(qint64 bytes)
{
    return bytes * 8 / 1000.;
}

} // namespace

class tst_huxX264PictureEncoder : public QObject
{
    Q_OBJECT
private slots:
    void keyFramesCarryParameterSets();
    void decodesToInputPictures_data();
    void decodesToInputPictures();
    void bandwidthCapsTheStream_data();
    void bandwidthCapsTheStream();
    void keyFrameAtRequestedBandwidth();
    void refusesBadSettings_data();
    void refusesBadSettings();
    void holdsExtremeSettings();
    void encodeNeedsOpenStream();

private:
    QTemporaryDir m_folder;
};

void tst_huxX264PictureEncoder::keyFramesCarryParameterSets()
{
    huxX264PictureEncoder encoder;
    QVERIFY(encoder.open(pictureSize, 30, 4000));
    QCOMPARE(encoder.size(), pictureSize);

    constexpr int frames = 12;
    constexpr int requested = 7;
    QList<QByteArray> units;
    QList<bool> keyFrames;
    for (int i = 0; i < frames; ++i) {
        if (i == requested)
            encoder.requestKeyFrame(-1);
        const nv12Picture picture = toNv12(movingPattern(i));
        QVERIFY(encoder.encode(picture.y.data(), picture.uv.data(), picture.pitch));
        // nothing is held back: every picture gives its access unit at once
        QVERIFY(encoder.accessUnit().startsWith(QByteArray("\0\0\0\1", 4)));
        units.append(encoder.accessUnit());
        keyFrames.append(encoder.isKeyFrame());
    }

    const QList<h264StreamCheck::probedFrame> probed =
        h264StreamCheck::probe(m_folder.path(), units);
    QCOMPARE(probed.size(), frames);
    for (int i = 0; i < frames; ++i) {
        const bool key = i == 0 || i == requested;
        const QList<int> types = h264StreamCheck::nalUnitTypes(units.at(i));
        QCOMPARE(keyFrames.at(i), key);
        QCOMPARE(probed.at(i).keyFrame, key);
        QCOMPARE(probed.at(i).pictureType, key ? QStringLiteral("I") : QStringLiteral("P"));
        // sequence (7) and picture (8) parameter sets before each IDR slice (5)
        QCOMPARE(types.contains(7), key);
        QCOMPARE(types.contains(8), key);
        QCOMPARE(types.contains(5), key);
        if (key)
            QVERIFY(types.indexOf(7) < types.indexOf(5) && types.indexOf(8) < types.indexOf(5));
    }
}

void tst_huxX264PictureEncoder::decodesToInputPictures_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("one slice") << pictureSize;
    // slices coded side by side, in threads of the stream's own
    QTest::newRow("several slices") << QSize(1280, 720);
}

void tst_huxX264PictureEncoder::decodesToInputPictures()
{
    QFETCH(QSize, size);
    const int slices = huxX264PictureEncoder::slicesFor(size);
    if (size.height() >= 720 && QThread::idealThreadCount() > 1)
        QVERIFY2(slices > 1, qPrintable(QString::number(slices)));
    huxX264PictureEncoder encoder;
    QVERIFY(encoder.open(size, 30, 6000));
    QList<QByteArray> units;
    QList<QImage> inputs;
    for (int i = 0; i < 5; ++i) {
        inputs.append(movingPattern(i, size));
        const nv12Picture picture = toNv12(inputs.last());
        // one picture in, its whole access unit out: every slice of it, and nothing else
        QVERIFY(encoder.encode(picture.y.data(), picture.uv.data(), picture.pitch));
        const QList<int> types = h264StreamCheck::nalUnitTypes(encoder.accessUnit());
        QCOMPARE(types.count(i == 0 ? 5 : 1), slices);
        QCOMPARE(types.count(i == 0 ? 1 : 5), 0);
        units.append(encoder.accessUnit());
    }
    const QList<QImage> decoded = h264StreamCheck::decode(m_folder.path(), units, size);
    QCOMPARE(decoded.size(), inputs.size());
    for (int i = 0; i < inputs.size(); ++i) {
        const double quality = testSupport::psnr(decoded.at(i), inputs.at(i));
        QVERIFY2(quality >= 35., qPrintable(QStringLiteral("frame %1: %2 dB").arg(i).arg(quality)));
    }
}

void tst_huxX264PictureEncoder::bandwidthCapsTheStream_data()
{
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("bandwidth");

    QTest::newRow("30 fps, 4000 kbit/s") << 30 << 4000;
    QTest::newRow("30 fps, 1000 kbit/s") << 30 << 1000;
    QTest::newRow("10 fps, 1000 kbit/s") << 10 << 1000;
}

void tst_huxX264PictureEncoder::bandwidthCapsTheStream()
{
    QFETCH(int, frameRate);
    QFETCH(int, bandwidth);

    // opened at other values: the stream must follow the changes
    huxX264PictureEncoder encoder;
    QVERIFY(encoder.open(pictureSize, 60, 8000));
    encoder.setFrameRate(frameRate);
    encoder.setBandwidth(bandwidth);
    QCOMPARE(encoder.frameRate(), frameRate);
    QCOMPARE(encoder.bandwidth(), bandwidth);

    // The buffer verifier allows the bandwidth over any two seconds plus its
    // half-second buffer, and the noise needs all of it. The first second
    // spends what the buffer held at the earlier bandwidth.
    QRandomGenerator random(7);
    qint64 bytes = 0;
    for (int i = 0; i < 3 * frameRate; ++i) {
        const nv12Picture picture = noise(&random);
        QVERIFY(encoder.encode(picture.y.data(), picture.uv.data(), picture.pitch));
        if (i >= frameRate)
            bytes += encoder.accessUnit().size();
    }
    const double allowed = bandwidth * 2. + bandwidth * 0.5;
    const QString sent = QStringLiteral("%1 kbit sent").arg(kiloBits(bytes));
    QVERIFY2(kiloBits(bytes) <= allowed, qPrintable(sent));
    QVERIFY2(kiloBits(bytes) >= bandwidth * 2. * 0.6, qPrintable(sent));
}

void tst_huxX264PictureEncoder::keyFrameAtRequestedBandwidth()
{
    constexpr int frameRate = 30;
    constexpr int low = 300;
    constexpr int high = 20000;
    huxX264PictureEncoder encoder;
    QVERIFY(encoder.open(pictureSize, frameRate, low));
    QRandomGenerator random(11);
    // kbit of one second of noise pictures; the first a requested key frame
    auto secondAfterKeyFrame = [&](int bandwidth) {
        encoder.requestKeyFrame(bandwidth);
        qint64 bytes = 0;
        for (int i = 0; i < frameRate; ++i) {
            const nv12Picture picture = noise(&random);
            if (!encoder.encode(picture.y.data(), picture.uv.data(), picture.pitch)
                || encoder.isKeyFrame() != (i == 0))
                return -1.;
            bytes += encoder.accessUnit().size();
        }
        return kiloBits(bytes);
    };

    const double atCurrentBandwidth = secondAfterKeyFrame(-1);
    QCOMPARE(encoder.bandwidth(), low);
    QVERIFY2(atCurrentBandwidth > 0. && atCurrentBandwidth <= low * 1.5,
             qPrintable(QString::number(atCurrentBandwidth)));
    const double atRequestedBandwidth = secondAfterKeyFrame(high);
    QCOMPARE(encoder.bandwidth(), high);
    QVERIFY2(atRequestedBandwidth > low * 10, qPrintable(QString::number(atRequestedBandwidth)));
}

void tst_huxX264PictureEncoder::refusesBadSettings_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("bandwidth");

    QTest::newRow("odd width") << QSize(321, 240) << 30 << 1000;
    QTest::newRow("odd height") << QSize(320, 241) << 30 << 1000;
    QTest::newRow("empty") << QSize(0, 240) << 30 << 1000;
    QTest::newRow("no frame rate") << pictureSize << 0 << 1000;
    QTest::newRow("no bandwidth") << pictureSize << 30 << 0;
}

void tst_huxX264PictureEncoder::refusesBadSettings()
{
    QFETCH(QSize, size);
    QFETCH(int, frameRate);
    QFETCH(int, bandwidth);

    huxX264PictureEncoder encoder;
    QVERIFY(encoder.open(pictureSize, 30, 1000));
    const messageRecorder recorder;
    QVERIFY(!encoder.open(size, frameRate, bandwidth));
    QCOMPARE(recorder.matching(QtWarningMsg, QStringLiteral("Cannot encode")).size(), 1);
    // the stream opened before is gone
    QVERIFY(!encoder.isOpen());
    QVERIFY(!encoder.size().isValid());
}

void tst_huxX264PictureEncoder::holdsExtremeSettings()
{
    // the frame rate and bandwidth come from a client's header
    huxX264PictureEncoder encoder;
    QVERIFY(encoder.open(pictureSize, 1000000, std::numeric_limits<int>::max()));
    encoder.setFrameRate(1);
    encoder.requestKeyFrame(std::numeric_limits<int>::max());
    const nv12Picture picture = toNv12(movingPattern(0));
    QVERIFY(encoder.encode(picture.y.data(), picture.uv.data(), picture.pitch));
    QVERIFY(encoder.isKeyFrame());
}

void tst_huxX264PictureEncoder::encodeNeedsOpenStream()
{
    huxX264PictureEncoder encoder;
    const nv12Picture picture(pictureSize);
    const messageRecorder recorder;
    QVERIFY(!encoder.encode(picture.y.data(), picture.uv.data(), picture.pitch));
    QVERIFY(encoder.accessUnit().isEmpty());
    QCOMPARE(recorder.matching(QtWarningMsg, QStringLiteral("The H.264 stream is not open")).size(),
             1);

    encoder.setBandwidth(-5);
    encoder.setFrameRate(0);
    QCOMPARE(recorder.matching(QtWarningMsg, QStringLiteral("Ignoring")).size(), 2);
}

QTEST_GUILESS_MAIN(tst_huxX264PictureEncoder)
#include "tst_huxX264PictureEncoder.moc"
