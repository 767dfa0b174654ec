#include "messageRecorder.h"

#include "FramePacket.h"
#include "huxAbstractVideoDecoderFactory.h"
#include "huxSharedClientTexture.h"
#include "huxSharedFramePacket.h"
#include "huxSharedImageBuffer.h"
#include "huxVideoDecoderWorker.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QtEndian>
#include <QtTest>

#include <cstring>

using namespace testSupport;

namespace {

QStringList decoderCalls;
constexpr int CannotStartWidth = 13;

/*!
 * Stands for a hardware decoder plug-in. A frame's data is "ok <n>" or
 * "fail <n>"; the picture is the frame size filled with the byte n.
 */
class scriptedDecoder : public huxAbstractVideoDecoder
{
public:
    bool initialize(const QSize &frameSize) override
    {
        decoderCalls.append(
            QStringLiteral("init %1x%2").arg(frameSize.width()).arg(frameSize.height()));
        // a width of 13 stands for a decoder that cannot start (no runtime)
        if (frameSize.width() == CannotStartWidth) {
            m_frameSize = QSize();
            return false;
        }
        m_frameSize = frameSize;
        return true;
    }
    bool isInitialized() const override { return m_frameSize.isValid(); }
    void setInput(const QByteArray &data, qint64) override { m_input = data; }
    int update() override
    {
        const QList<QByteArray> words = m_input.split(' ');
        decoderCalls.append(QString::fromLatin1(m_input));
        m_fill = uchar(words.value(1).toInt());
        return words.first() == "ok" ? 0 : 1;
    }
    QImage imageOutput() const override { return QImage(); }
    QSize outputSize() const override { return m_frameSize; }
    QSize frameSize() const override { return m_frameSize; }
    bool renderOutputToTexture(unsigned int) override { return false; }
    bool copyOutputBGRA(unsigned char *destination) const override
    {
        std::memset(destination, m_fill,
                    std::size_t(m_frameSize.width() * m_frameSize.height() * 4));
        return true;
    }

private:
    QSize m_frameSize;
    QByteArray m_input;
    uchar m_fill = 0;
};

huxAbstractVideoDecoder *createScriptedDecoder()
{
    return new scriptedDecoder;
}

struct frameSpec
{
    QByteArray data;
    QSize size;
    bool isStartFrame;
};

QSharedPointer<FramePacket> frame(const frameSpec &spec, const QSize &windowSize = QSize(7, 9))
{
    auto packet = QSharedPointer<FramePacket>::create();
    packet->setData(spec.data);
    packet->setFrameSize(spec.size);
    packet->setIsStartFrame(spec.isStartFrame);
    packet->setWindowSize(windowSize);
    return packet;
}

const QSize small(64, 48);

QByteArray jpegOf(const QImage &picture)
{
    QByteArray jpeg;
    QBuffer device(&jpeg);
    device.open(QIODevice::WriteOnly);
    picture.save(&device, "JPEG", 90);
    return jpeg;
}

//! A small JPEG whose frame header announces the size; decoding it would take
//! memory and time for every pixel announced.
QByteArray jpegAnnouncing(const QSize &size)
{
    QImage picture(QSize(16, 16), QImage::Format_RGB32);
    picture.fill(Qt::gray);
    QByteArray jpeg = jpegOf(picture);
    const int startOfFrame = jpeg.indexOf("\xFF\xC0");
    if (startOfFrame < 0)
        return QByteArray();
    uchar *dimensions = reinterpret_cast<uchar *>(jpeg.data()) + startOfFrame + 5;
    qToBigEndian<quint16>(quint16(size.height()), dimensions);
    qToBigEndian<quint16>(quint16(size.width()), dimensions + 2);
    return jpeg;
}

QSharedPointer<FramePacket> jpegFrame(const QByteArray &jpeg, const QSize &frameSize)
{
    auto packet = QSharedPointer<FramePacket>::create();
    packet->setData(jpeg);
    packet->setFrameSize(frameSize);
    packet->setEncoding(FramePacket::JpegEncoding);
    packet->setWindowSize(frameSize);
    return packet;
}

} // namespace

Q_DECLARE_METATYPE(frameSpec)

/*!
 * The decoder worker's batches, with a scripted decoder registered as the
 * Quick Sync plug-in and the picture handed over in memory.
 */
class tst_huxVideoDecoderWorker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void decoderString_data();
    void decoderString();
    void missingPluginLeavesImageFramesToTheImageDecoder();
    void decodesBatch_data();
    void decodesBatch();
    void takesTenFramesPerCall();
    void pictureLikeTheOneBeforeKeepsTheRecord();
    void imageFramesGoToImageDecoder();
    void decoderInUseFollowsTheFrames_data();
    void decoderInUseFollowsTheFrames();
    void refusesImageFramesBeforeDecoding_data();
    void refusesImageFramesBeforeDecoding();
    void repeatedFailuresAreLoggedOncePerRun_data();
    void repeatedFailuresAreLoggedOncePerRun();
    void reportsAverageBatchTime();
    void unusableContextHandsNothingOver();

private:
    void startWorker(int type = huxVideoDecoderWorker::IntelDecoder);

    huxSharedFramePacket m_queue;
    huxSharedImageBuffer m_buffer;
    QScopedPointer<huxVideoDecoderWorker> m_worker;
};

void tst_huxVideoDecoderWorker::initTestCase()
{
    QVERIFY(huxAbstractVideoDecoderFactory::instance()->registerDecoderType(
        QStringLiteral("quickSyncDecoder"), createScriptedDecoder));
}

void tst_huxVideoDecoderWorker::init()
{
    decoderCalls.clear();
    m_queue.packets.clear();
    m_buffer.pixels.clear();
    m_buffer.imageSize = m_buffer.windowSize = QSize(-1, -1);
    m_buffer.frameId = 0;
    m_buffer.pictureNumber = 0;
}

void tst_huxVideoDecoderWorker::startWorker(int type)
{
    m_worker.reset(new huxVideoDecoderWorker);
    m_worker->setDecoderType(type);
    m_worker->setSharedFramePacket(&m_queue);
    m_worker->setSharedImageBuffer(&m_buffer);
    QVERIFY(m_worker->initialize());
}

void tst_huxVideoDecoderWorker::decoderString_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "intel";
    QTest::newRow("1") << 1 << "cuda";
    QTest::newRow("2") << 2 << "vtf";
    QTest::newRow("3") << 3 << "image";
    QTest::newRow("7") << 7 << "intel";
    QTest::newRow("-1") << -1 << "intel";
}

void tst_huxVideoDecoderWorker::decoderString()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(huxVideoDecoderWorker::decoderString(type), name);
}

void tst_huxVideoDecoderWorker::missingPluginLeavesImageFramesToTheImageDecoder()
{
    huxVideoDecoderWorker worker;
    worker.setDecoderType(huxVideoDecoderWorker::VtfDecoder);
    worker.setSharedFramePacket(&m_queue);
    worker.setSharedImageBuffer(&m_buffer);
    QTest::ignoreMessage(QtWarningMsg, "cannot create video decoder of type vtf (plugin missing?)");
    QVERIFY(!worker.initialize());
    QSignalSpy updates(&worker, &huxVideoDecoderWorker::frameUpdate);
    QSignalSpy missing(&worker, &huxVideoDecoderWorker::decoderMissing);

    // a frame for the missing decoder: nothing shown, the decoder named once
    m_queue.append(frame({ "ok 1", small, true }));
    worker.processPacket();
    QCOMPARE(updates.count(), 0);
    QCOMPARE(missing.count(), 1);
    QCOMPARE(missing.at(0).at(0).toString(), QStringLiteral("vtf"));

    // image frames are shown all the same
    QImage picture(QSize(32, 16), QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QByteArray jpeg = jpegOf(picture);
    m_queue.append(jpegFrame(jpeg, picture.size()));
    worker.processPacket();
    QCOMPARE(updates.count(), 1);
    QCOMPARE(m_buffer.imageSize, picture.size());

    m_queue.append(frame({ "ok 2", small, false }));
    worker.processPacket();
    QCOMPARE(updates.count(), 1);
    QCOMPARE(missing.count(), 1);
    QVERIFY(m_queue.packets.isEmpty());
}

void tst_huxVideoDecoderWorker::decodesBatch_data()
{
    QTest::addColumn<QList<frameSpec>>("frames");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<bool>("handedOver");
    QTest::addColumn<QSize>("imageSize");

    QTest::newRow("second of three fails")
        << QList<frameSpec> { { "ok 1", small, true },
                              { "fail 2", small, false },
                              { "ok 3", small, false } }
        << QStringList { "init 64x48", "ok 1", "fail 2" } << false << QSize(-1, -1);
    QTest::newRow("start frame of the same size re-initialises")
        << QList<frameSpec> { { "ok 1", small, true },
                              { "ok 2", small, true },
                              { "ok 3", small, false } }
        << QStringList { "init 64x48", "ok 1", "init 64x48", "ok 2", "ok 3" } << true << small;
    QTest::newRow("size change re-initialises")
        << QList<frameSpec> { { "ok 1", QSize(1280, 720), true },
                              { "ok 2", QSize(1920, 1080), false } }
        << QStringList { "init 1280x720", "ok 1", "init 1920x1080", "ok 2" } << true
        << QSize(1920, 1080);
}

void tst_huxVideoDecoderWorker::decodesBatch()
{
    QFETCH(QList<frameSpec>, frames);
    QFETCH(QStringList, calls);
    QFETCH(bool, handedOver);
    QFETCH(QSize, imageSize);

    startWorker();
    QSignalSpy updates(m_worker.data(), &huxVideoDecoderWorker::frameUpdate);
    for (const frameSpec &spec : frames)
        m_queue.packets.append(frame(spec));
    if (!handedOver)
        QTest::ignoreMessage(QtWarningMsg, "Frame decode failed");
    m_worker->processPacket();

    QCOMPARE(decoderCalls, calls);
    QCOMPARE(updates.count(), handedOver ? 1 : 0);
    QCOMPARE(m_buffer.imageSize, imageSize);
    QCOMPARE(m_buffer.windowSize, handedOver ? QSize(7, 9) : QSize(-1, -1));
    QCOMPARE(m_buffer.pixels.size(), handedOver ? imageSize.width() * imageSize.height() * 4 : 0);
    QVERIFY(m_queue.packets.isEmpty());
}

void tst_huxVideoDecoderWorker::takesTenFramesPerCall()
{
    startWorker();
    for (int i = 1; i <= 25; ++i)
        m_queue.packets.append(
            frame({ "ok " + QByteArray::number(i), small, i == 1 }, QSize(i, i)));

    m_worker->processPacket();
    QCOMPARE(decoderCalls.size(), 11); // one initialisation, ten frames
    QCOMPARE(decoderCalls.last(), QStringLiteral("ok 10"));
    QCOMPARE(m_buffer.pixels.at(0), char(10));
    QCOMPARE(m_buffer.windowSize, QSize(10, 10));
    QCOMPARE(m_queue.packets.size(), 15);

    m_worker->processPacket();
    QCOMPARE(decoderCalls.last(), QStringLiteral("ok 20"));
    QCOMPARE(m_buffer.pixels.at(0), char(20));
    QCOMPARE(m_queue.packets.size(), 5);
}

// Frames that refine a still picture without changing a pixel are decoded
// and announced, but the record keeps its picture: the view has nothing to draw.
void tst_huxVideoDecoderWorker::pictureLikeTheOneBeforeKeepsTheRecord()
{
    const struct
    {
        QByteArray data;
        QSize windowSize;
        quint64 pictureNumber;
        quint32 frameId; // the frame the record's picture came in
    } steps[] = {
        { "ok 1", QSize(7, 9), 1, 1 }, { "ok 1", QSize(7, 9), 1, 1 }, { "ok 1", QSize(7, 9), 1, 1 },
        { "ok 2", QSize(7, 9), 2, 4 }, { "ok 2", QSize(8, 9), 3, 5 }, // the served window changed
    };
    startWorker();
    QSignalSpy updates(m_worker.data(), &huxVideoDecoderWorker::frameUpdate);
    quint32 id = 0;
    for (const auto &step : steps) {
        QSharedPointer<FramePacket> packet = frame({ step.data, small, id == 0 }, step.windowSize);
        packet->setId(++id);
        m_queue.packets.append(packet);
        m_worker->processPacket();
        QCOMPARE(updates.count(), int(id));
        QMutexLocker locker(&m_buffer.mutex);
        QCOMPARE(m_buffer.pictureNumber, step.pictureNumber);
        QCOMPARE(m_buffer.frameId, step.frameId);
        QCOMPARE(m_buffer.windowSize, step.windowSize);
        QCOMPARE(int(m_buffer.pixels.at(0)), step.data.at(3) - '0');
    }
}

void tst_huxVideoDecoderWorker::imageFramesGoToImageDecoder()
{
    QImage picture(QSize(32, 16), QImage::Format_RGB32);
    picture.fill(QColor(10, 200, 30));
    const QByteArray jpeg = jpegOf(picture);
    QVERIFY(!jpeg.isEmpty());

    startWorker();
    const QList<frameSpec> specs { { "ok 1", small, true },
                                   { jpeg, picture.size(), false },
                                   { "ok 2", small, false },
                                   { jpeg, picture.size(), false } };
    for (const frameSpec &spec : specs) {
        const QSharedPointer<FramePacket> packet = frame(spec);
        if (spec.data == jpeg)
            packet->setEncoding(FramePacket::JpegEncoding);
        m_queue.packets.append(packet);
    }
    m_worker->processPacket();

    // the plug-in saw only its own frames, and was not re-initialised by the images
    QCOMPARE(decoderCalls, (QStringList { "init 64x48", "ok 1", "ok 2" }));
    QCOMPARE(m_buffer.imageSize, picture.size());
    const QImage copied(reinterpret_cast<const uchar *>(m_buffer.pixels.constData()), 32, 16,
                        QImage::Format_ARGB32);
    const QRgb centre = copied.pixel(16, 8);
    QVERIFY(qAbs(qRed(centre) - 10) <= 3 && qAbs(qGreen(centre) - 200) <= 3
            && qAbs(qBlue(centre) - 30) <= 3);
}

void tst_huxVideoDecoderWorker::decoderInUseFollowsTheFrames_data()
{
    QTest::addColumn<int>("type"); // the decoder chosen
    QTest::addColumn<QString>("frames"); // 's': the encoder's stream, 'j': a JPEG image
    QTest::addColumn<QStringList>("used"); // the decoders the log names, in order
    QTest::addColumn<int>("pictures");
    QTest::addColumn<bool>("mismatch");

    const QString stream = QStringLiteral("\"intel\" (the session sends the H.264 stream of its "
                                          "encoder)");
    const QString images = QStringLiteral("\"image\" (the session sends JPEG images)");
    QTest::newRow("intel chosen, JPEG session") << int(huxVideoDecoderWorker::IntelDecoder) << "jjj"
                                                << QStringList { images } << 3 << false;
    QTest::newRow("intel chosen, H.264 session") << int(huxVideoDecoderWorker::IntelDecoder)
                                                 << "sss" << QStringList { stream } << 3 << false;
    QTest::newRow("intel chosen, the frames change")
        << int(huxVideoDecoderWorker::IntelDecoder) << "ssjjs"
        << QStringList { stream, images, stream } << 5 << false;
    QTest::newRow("image chosen, JPEG session") << int(huxVideoDecoderWorker::ImageDecoder) << "jjj"
                                                << QStringList { images } << 3 << false;
    // the image decoder would fail every frame, for ever: the session is told once
    QTest::newRow("image chosen, H.264 session")
        << int(huxVideoDecoderWorker::ImageDecoder) << "sss" << QStringList() << 0 << true;
}

void tst_huxVideoDecoderWorker::decoderInUseFollowsTheFrames()
{
    QFETCH(int, type);
    QFETCH(QString, frames);
    QFETCH(QStringList, used);
    QFETCH(int, pictures);
    QFETCH(bool, mismatch);

    QImage picture(small, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QByteArray jpeg = jpegOf(picture);
    messageRecorder messages;
    startWorker(type);
    QSignalSpy updates(m_worker.data(), &huxVideoDecoderWorker::frameUpdate);
    QSignalSpy needsOther(m_worker.data(), &huxVideoDecoderWorker::streamNeedsOtherDecoder);
    for (int index = 0; index < frames.size(); ++index) {
        const bool isImage = frames.at(index) == QLatin1Char('j');
        m_queue.append(isImage ? jpegFrame(jpeg, small)
                               : frame({ QByteArray("ok ") + QByteArray::number(index + 1), small,
                                         index == 0 }));
        m_worker->processPacket();
    }

    QStringList named;
    for (const messageRecorder::message &message : messages.matching(QtInfoMsg, "using decoder: "))
        named.append(message.text.mid(int(qstrlen("using decoder: "))));
    QCOMPARE(named, used);
    QCOMPARE(updates.count(), pictures);
    QCOMPARE(needsOther.count(), mismatch ? 1 : 0);
    if (mismatch) {
        QCOMPARE(needsOther.first().first().toString(), QStringLiteral("image"));
        // nothing tried to read the stream as pictures
        QCOMPARE(messages.matching(QtWarningMsg, QString()).size(), 0);
    }
}

void tst_huxVideoDecoderWorker::refusesImageFramesBeforeDecoding_data()
{
    QTest::addColumn<QSize>("announced"); // by the picture's header
    QTest::addColumn<QSize>("stated"); // by the packet
    QTest::addColumn<QString>("warning");

    QTest::newRow("8192 x 8192 picture in a 64 x 48 frame")
        << QSize(8192, 8192) << small
        << "Frame refused before decoding: its picture announces 8192x8192 pixels, the frame "
           "64x48 (largest side 8191)";
    QTest::newRow("8192 x 8192 picture in a frame of that size")
        << QSize(8192, 8192) << QSize(8192, 8192)
        << "Frame refused before decoding: its picture announces 8192x8192 pixels, the frame "
           "8192x8192 (largest side 8191)";
    QTest::newRow("one pixel taller than its frame")
        << QSize(64, 49) << small
        << "Frame refused before decoding: its picture announces 64x49 pixels, the frame 64x48 "
           "(largest side 8191)";
}

void tst_huxVideoDecoderWorker::refusesImageFramesBeforeDecoding()
{
    QFETCH(QSize, announced);
    QFETCH(QSize, stated);
    QFETCH(QString, warning);

    const QByteArray crafted = jpegAnnouncing(announced);
    QVERIFY(!crafted.isEmpty());
    QImage picture(small, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QByteArray good = jpegOf(picture);

    startWorker(huxVideoDecoderWorker::ImageDecoder);
    QSignalSpy updates(m_worker.data(), &huxVideoDecoderWorker::frameUpdate);
    const messageRecorder recorder;
    for (int i = 0; i < 3; ++i) {
        m_queue.append(jpegFrame(crafted, stated));
        m_worker->processPacket();
    }
    QCOMPARE(updates.count(), 0);
    QCOMPARE(m_buffer.imageSize, QSize(-1, -1));
    // one warning for the run, and nothing from a JPEG decoder
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().type, QtWarningMsg);
    QCOMPARE(recorder.messages().first().text, warning);

    // a good frame ends the run; the next refusal is warned about again
    m_queue.append(jpegFrame(good, small));
    m_worker->processPacket();
    QCOMPARE(updates.count(), 1);
    QCOMPARE(m_buffer.imageSize, small);
    QCOMPARE(recorder.matching(QtInfoMsg, "3 frames were refused before decoding").size(), 1);
    m_queue.append(jpegFrame(crafted, stated));
    m_worker->processPacket();
    QCOMPARE(recorder.matching(QtWarningMsg, "Frame refused before decoding").size(), 2);
    QCOMPARE(updates.count(), 1);
}

void tst_huxVideoDecoderWorker::repeatedFailuresAreLoggedOncePerRun_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("failing"); // the data of every frame of the run
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QStringList>("runCalls"); // the decoder's calls during the run

    QStringList fails { QStringLiteral("init 64x48") };
    for (int i = 0; i < 6; ++i)
        fails << QStringLiteral("fail 2");
    QTest::newRow("frames fail to decode")
        << small << QByteArray("fail 2") << QStringLiteral("Frame decode failed") << fails;
    // started once at the run's start frame, not again for every frame
    QTest::newRow("decoder cannot start")
        << QSize(CannotStartWidth, 8) << QByteArray("ok 2")
        << QStringLiteral("Frame decode failed: the decoder could not be started")
        << QStringList { QStringLiteral("init 13x8") };
}

void tst_huxVideoDecoderWorker::repeatedFailuresAreLoggedOncePerRun()
{
    QFETCH(QSize, size);
    QFETCH(QByteArray, failing);
    QFETCH(QString, warning);
    QFETCH(QStringList, runCalls);

    startWorker();
    const messageRecorder messages;
    // six frames of a failing run, one batch each, as they come at a frame rate
    for (int i = 0; i < 6; ++i) {
        m_queue.append(frame({ failing, size, i == 0 }));
        m_worker->processPacket();
    }
    QCOMPARE(decoderCalls, runCalls);
    // a good start frame ends the run
    m_queue.append(frame({ "ok 3", small, true }));
    m_worker->processPacket();

    const auto warnings = messages.matching(QtWarningMsg, QString());
    QCOMPARE(warnings.size(), 1);
    QCOMPARE(warnings.first().text, warning);
    const auto counts = messages.matching(QtInfoMsg, QStringLiteral("Frame decode failed"));
    QCOMPARE(counts.size(), 1);
    QCOMPARE(counts.first().text, QStringLiteral("Frame decode failed: 6 times in a row"));

    // the next failure starts a new run, with its own warning
    m_queue.append(frame({ "fail 4", small, false }));
    m_worker->processPacket();
    QCOMPARE(messages.matching(QtWarningMsg, QString()).size(), 2);
}

void tst_huxVideoDecoderWorker::reportsAverageBatchTime()
{
    startWorker();
    QSignalSpy reports(m_worker.data(), &huxVideoDecoderWorker::updateAverageFrameTime);
    m_queue.packets.append(frame({ "ok 1", small, true }));
    m_worker->processPacket();
    QCOMPARE(reports.count(), 0);

    QTest::qWait(1100);
    m_queue.packets.append(frame({ "ok 2", small, false }));
    m_worker->processPacket();
    QCOMPARE(reports.count(), 1);
    const float milliseconds = reports.first().first().toFloat();
    QVERIFY(milliseconds > 0.f && milliseconds < 1000.f);
}

void tst_huxVideoDecoderWorker::unusableContextHandsNothingOver()
{
    // no surface to make the context current on (and no OpenGL at all offscreen)
    huxSharedClientTexture texture;
    huxVideoDecoderWorker worker;
    worker.setSharedFramePacket(&m_queue);
    worker.setSharedTexture(&texture);
    QVERIFY(worker.initialize());
    QSignalSpy updates(&worker, &huxVideoDecoderWorker::frameUpdate);

    QTest::ignoreMessage(QtWarningMsg,
                         "cannot make the decoder's OpenGL context current, "
                         "no picture is handed over");
    for (int i = 1; i <= 2; ++i) {
        m_queue.append(frame({ "ok " + QByteArray::number(i), small, i == 1 }));
        worker.processPacket();
    }
    // logged once, not once a frame
    QCOMPARE(updates.count(), 0);
    QCOMPARE(texture.texture, GLuint(0));
    QCOMPARE(texture.windowSize, QSize(-1, -1));
}

QTEST_MAIN(tst_huxVideoDecoderWorker)
#include "tst_huxVideoDecoderWorker.moc"
