#include "recordingTestEncoder.h"
#include "serverTestSupport.h"

#include "FramePacket.h"
#include "HeaderPacket.h"
#include "PingPacket.h"
#include "QuitPacket.h"
#include "huxRemoteWindowServer.h"
#include "huxSettingsManager.h"
#include "huxSharedGlTexture.h"
#include "huxVideoThreadWorker.h"

#include <QApplication>
#include <QAtomicInt>
#include <QBuffer>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

namespace {

const QSize WindowSize(160, 120);
constexpr int StillFrameRate = 10;
// The longest wait for the next frame or ping. They come within a second or
// two even where a busy machine makes the frame clock's ticks late (and
// with them the pings, which follow the ticks), or the first frame waits for
// the worker's OpenGL context: ten times that.
constexpr int PacketWaitMs = 20000;

// A window of two bands: its top half in one colour, its bottom half in another.
class ColourBandsWindow : public QWidget
{
public:
    QColor top = QColor(220, 40, 40);
    QColor bottom = QColor(40, 60, 220);

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(0, 0, width(), height() / 2, top);
        painter.fillRect(0, height() / 2, width(), height() - height() / 2, bottom);
    }
};

QByteArray videoHeader(const QUuid &uuid, int frameRate, int bandwidth)
{
    HeaderPacket header;
    header.setStreamType(IPacket::VideoStreamType);
    header.setClientUuid(uuid);
    header.setMaxFrameRate(frameRate);
    header.setInitialBandwidth(bandwidth);
    header.setAdmissionSecret(testSecretFor(uuid));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    header.writePacket(&buffer, IPacket::NewestStreamVersion);
    return buffer.data();
}

std::unique_ptr<FramePacket> asFrame(std::unique_ptr<IPacket> packet)
{
    if (!packet || packet->type() != IPacket::FramePacketType)
        return nullptr;
    return std::unique_ptr<FramePacket>(static_cast<FramePacket *>(packet.release()));
}

// The next frame packet, server pings skipped; null after timeoutMs.
std::unique_ptr<FramePacket> nextFrame(StreamTestClient &client, int timeoutMs = PacketWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        std::unique_ptr<IPacket> packet = client.nextPacket(int(deadline.remainingTime()));
        if (packet && packet->type() == IPacket::FramePacketType)
            return asFrame(std::move(packet));
    }
    return nullptr;
}

// The next server ping. The frames before it are counted in framesBefore;
// lastFrameId: the number of the last of them.
std::unique_ptr<PingPacket> nextPing(StreamTestClient &client, int *framesBefore = nullptr,
                                     quint32 *lastFrameId = nullptr, int timeoutMs = PacketWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    int frames = 0;
    while (!deadline.hasExpired()) {
        std::unique_ptr<IPacket> packet = client.nextPacket(int(deadline.remainingTime()));
        if (!packet)
            break;
        if (packet->type() == IPacket::FramePacketType) {
            ++frames;
            if (lastFrameId)
                *lastFrameId = static_cast<FramePacket *>(packet.get())->id();
        } else if (packet->type() == IPacket::PingPacketType) {
            if (framesBefore)
                *framesBefore = frames;
            return std::unique_ptr<PingPacket>(static_cast<PingPacket *>(packet.release()));
        }
    }
    return nullptr;
}

// The frames the server sends until a ping that follows none, or -1 when no
// such ping comes within timeoutMs.
int framesUntilQuiet(StreamTestClient &client, int timeoutMs = 3 * PacketWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    int total = 0;
    while (!deadline.hasExpired()) {
        int frames = -1;
        if (!nextPing(client, &frames, nullptr, int(deadline.remainingTime())))
            return -1;
        if (frames == 0)
            return total;
        total += frames;
    }
    return -1;
}

// The picture of a JPEG file as libjpeg's djpeg decodes it; null on failure.
QImage decodeWithDjpeg(const QByteArray &jpeg)
{
    QProcess djpeg;
    djpeg.start(QStringLiteral("djpeg"), { QStringLiteral("-ppm") });
    if (!djpeg.waitForStarted(5000))
        return QImage();
    djpeg.write(jpeg);
    djpeg.closeWriteChannel();
    if (!djpeg.waitForFinished(5000) || djpeg.exitCode() != 0)
        return QImage();
    return QImage::fromData(djpeg.readAllStandardOutput(), "PPM");
}

bool isNear(const QColor &actual, const QColor &expected)
{
    constexpr int Tolerance = 24; // JPEG's loss on flat colour
    return qAbs(actual.red() - expected.red()) <= Tolerance
        && qAbs(actual.green() - expected.green()) <= Tolerance
        && qAbs(actual.blue() - expected.blue()) <= Tolerance;
}

// Counts the log messages that contain a text, from any thread, while alive.
class MessageCounter
{
public:
    explicit MessageCounter(const QString &text)
    {
        s_text = text;
        s_count.storeRelaxed(0);
        s_previous = qInstallMessageHandler(&MessageCounter::handle);
    }
    ~MessageCounter() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count.loadRelaxed(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (message.contains(s_text))
            s_count.fetchAndAddRelaxed(1);
        s_previous(type, context, message);
    }

    static QString s_text;
    static QAtomicInt s_count;
    static QtMessageHandler s_previous;
};
QString MessageCounter::s_text;
QAtomicInt MessageCounter::s_count;
QtMessageHandler MessageCounter::s_previous = nullptr;

// The record of the index-th encoder made, once its worker initialised it.
std::shared_ptr<EncoderRecord> encoderRecord(int index)
{
    QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const auto records = RecordingTestEncoder::records();
        if (records.size() > index) {
            QMutexLocker lock(&records.at(index)->mutex);
            if (records.at(index)->owner)
                return records.at(index);
        }
        QTest::qWait(5);
    }
    return nullptr;
}

qint64 steadyMicroseconds()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

template<typename T> QList<T> recorded(const EncoderRecord &record, QList<T> EncoderRecord::*list)
{
    QMutexLocker lock(&record.mutex);
    return record.*list;
}

// The first of the grabs (start, end) that starts at us or later.
int firstGrabFrom(const QList<QPair<qint64, qint64>> &spans, qint64 us)
{
    int index = 0;
    while (index < spans.size() && spans.at(index).first < us)
        ++index;
    return index;
}

// Asks in the thread of object, behind everything posted to that thread so
// far: a video worker has handled the notices of a change drawn before the
// question (the texture posts them to it) when it answers. The answer (not
// negative), or -1 when the thread did not get to the question in time.
int answerInThreadOf(QObject *object, std::function<int()> question, int timeoutMs = PacketWaitMs)
{
    const auto answer = std::make_shared<QAtomicInt>(-1);
    QMetaObject::invokeMethod(
        object, [question, answer] { answer->storeRelease(question()); }, Qt::QueuedConnection);
    if (!QTest::qWaitFor([&answer] { return answer->loadAcquire() >= 0; }, timeoutMs))
        return -1;
    return answer->loadAcquire();
}

// The grabs the record's worker had made when it got to the question (see
// answerInThreadOf()); -1 without an answer.
int grabsWhenAsked(const std::shared_ptr<EncoderRecord> &record)
{
    QObject *worker = nullptr;
    {
        QMutexLocker lock(&record->mutex);
        worker = record->owner;
    }
    if (!worker)
        return -1;
    return answerInThreadOf(
        worker, [record] { return recorded(*record, &EncoderRecord::grabSpans).size(); });
}

// Whether the worker's frame clock runs with that interval, seen in the
// worker's thread, where its timers live.
bool frameClockRunsEvery(QObject *worker, int intervalMs)
{
    return answerInThreadOf(worker,
                            [worker, intervalMs] {
                                return activeTimerWithInterval(*worker, intervalMs) ? 1 : 0;
                            })
        == 1;
}

// The frames the server made between the first two pings after the frame
// numbered fromId: the difference of the numbers of the last frames before
// the pings, which holds even where frames were dropped from the send queue.
// -1 when they do not come within timeoutMs.
int framesBetweenPingsAfter(StreamTestClient &client, quint32 fromId,
                            int timeoutMs = 3 * PacketWaitMs)
{
    QDeadlineTimer deadline(timeoutMs);
    quint32 lastId = 0;
    for (bool reached = false; !reached;) {
        const auto frame = nextFrame(client, int(deadline.remainingTime()));
        if (!frame)
            return -1;
        lastId = frame->id();
        reached = lastId >= fromId;
    }
    if (!nextPing(client, nullptr, &lastId, int(deadline.remainingTime())))
        return -1;
    const quint32 periodStart = lastId;
    if (!nextPing(client, nullptr, &lastId, int(deadline.remainingTime())))
        return -1;
    return int(lastId - periodStart);
}

// The frame clock of the tests that draw while a still picture is refined:
// a second of refinement, two ticks 500 ms apart.
constexpr int RefinementFrameRate = 2;
constexpr qint64 RefinementIntervalUs = 500000;

} // namespace

// The video path end to end: a served window rendered into the shared
// texture, the server's video workers, and test clients on loopback video
// (and input) streams reading what the server sends.
class tst_huxRemoteWindowServerVideo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void jpegFramesShowTheWindowUpright();
    void stillWindowSendsNoFramesPingsGoOn_data();
    void stillWindowSendsNoFramesPingsGoOn();
    void idleWindowCostsNoGrabsPingsAndJoiningGoOn();
    void changeAfterIdleIsGrabbedAtOnce();
    void changeWhileStillPictureIsRefinedIsGrabbedAtOnce();
    void changeRightAfterAnEarlyOneGetsTheClocksNextTick();
    void changesJustSlowerThanTheClockKeepTheFrameRate();
    void slowGrabsOfAStillWindowLeaveTheHostTurns();
    void failedEncodingSendsNoFrame();
    void serverPingsBeforeEveryFpsthFrame_data();
    void serverPingsBeforeEveryFpsthFrame();
    void serverPingCarriesLatencyEstimate();
    void keyFrameRequestReachesEncoder_data();
    void keyFrameRequestReachesEncoder();
    void stalledClientLosesFramesOthersKeepStreaming();
    void backlogPingsLowerFrameRateRecoveryRaisesIt();
    void frameRateWithoutFramesIsRefused();
    void sendRateRaisesBandwidth();
    void clientThatNeverInteractsIsEndedByInactivity();
    void masterLeavingReachesAnInputConnectionThatCameLater();
    void joinedViewerWishesAreBounded_data();
    void joinedViewerWishesAreBounded();
    void joinedViewerBandwidthRisesNoFurtherThanItsLimit();

private:
    // A new server, which reads the settings as they are now.
    void restartServer();

    // The host draws a change of its window into the texture.
    bool drawChange();
    // A video stream of a new client with the given wishes, greeted.
    std::unique_ptr<StreamTestClient> openVideo(int frameRate, int bandwidth,
                                                int readBufferSize = 0);
    // A video stream at the given rate, through the recording encoder with
    // pictures that stand still, with that encoder's record, after its first
    // frame; null when any of that failed.
    std::unique_ptr<StreamTestClient>
    openStillRecordedVideo(int frameRate, std::shared_ptr<EncoderRecord> *record);
    // The input stream of the same client, paired with the server.
    std::unique_ptr<StreamTestClient> openInput(const QUuid &uuid);
    bool sendPing(StreamTestClient &input, qint64 serverTimestamp, float frameCount,
                  float decodeTime);
    // The host renders its window into the texture all the time, as while a
    // user works: every tick has a picture the host drew (which the recording
    // encoder marks as new unless pictures are to stand still).
    void keepHostDrawing() { m_hostDrawing.start(); }
    // Lets the client in, once for both of its streams.
    void admitOnce(const QUuid &uuid);

    QTimer m_hostDrawing;
    ColourBandsWindow *m_window = nullptr;
    huxSharedGlTexture *m_texture = nullptr;
    huxRemoteWindowServer *m_server = nullptr;
    QSet<QUuid> m_admitted;
};

void tst_huxRemoteWindowServerVideo::initTestCase()
{
    QVERIFY(huxSettingsManager::instance()->setValue(
        huxSettings::Telvora::clientConnectTimeoutMillisec, 0));
    QVERIFY(huxSettingsManager::instance()->setValue(huxSettings::Telvora::sessionTimeout, 0));
    QVERIFY(RecordingTestEncoder::registerType());
    m_hostDrawing.setInterval(2);
    connect(&m_hostDrawing, &QTimer::timeout, this,
            [this] { QVERIFY(m_texture->updateFromWidget(m_window)); });
}

void tst_huxRemoteWindowServerVideo::init()
{
    RecordingTestEncoder::resetRecords();
    m_window = new ColourBandsWindow;
    m_window->resize(WindowSize);
    m_texture = new huxSharedGlTexture;
    QVERIFY(m_texture->updateFromWidget(m_window));
    m_server = new huxRemoteWindowServer;
    m_server->setWidget(m_window, m_texture);
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
}

void tst_huxRemoteWindowServerVideo::admitOnce(const QUuid &uuid)
{
    if (m_admitted.contains(uuid))
        return;
    admitTestClient(*m_server, uuid);
    m_admitted.insert(uuid);
}

void tst_huxRemoteWindowServerVideo::cleanup()
{
    m_admitted.clear();
    m_hostDrawing.stop();
    delete m_server;
    m_server = nullptr;
    delete m_texture;
    m_texture = nullptr;
    delete m_window;
    m_window = nullptr;
}

std::unique_ptr<StreamTestClient>
tst_huxRemoteWindowServerVideo::openVideo(int frameRate, int bandwidth, int readBufferSize)
{
    auto client = std::make_unique<StreamTestClient>(m_server->serverPort(), QUuid::createUuid(),
                                                     IPacket::VideoStreamType);
    client->socket().setReadBufferSize(readBufferSize);
    admitOnce(client->uuid());
    if (!client->openWithRawHeader(videoHeader(client->uuid(), frameRate, bandwidth)))
        return nullptr;
    return client;
}

void tst_huxRemoteWindowServerVideo::restartServer()
{
    m_admitted.clear();
    delete m_server;
    m_server = new huxRemoteWindowServer;
    m_server->setWidget(m_window, m_texture);
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
}

bool tst_huxRemoteWindowServerVideo::drawChange()
{
    std::swap(m_window->top, m_window->bottom);
    return m_texture->updateFromWidget(m_window);
}

std::unique_ptr<StreamTestClient>
tst_huxRemoteWindowServerVideo::openStillRecordedVideo(int frameRate,
                                                       std::shared_ptr<EncoderRecord> *record)
{
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    RecordingTestEncoder::keepPicturesStill();
    auto video = openVideo(frameRate, 1000);
    *record = video ? encoderRecord(0) : nullptr;
    if (!*record || !nextFrame(*video))
        return nullptr;
    return video;
}

std::unique_ptr<StreamTestClient> tst_huxRemoteWindowServerVideo::openInput(const QUuid &uuid)
{
    auto client =
        std::make_unique<StreamTestClient>(m_server->serverPort(), uuid, IPacket::InputStreamType);
    admitOnce(uuid);
    if (!client->open() || !client->awaitPaired(*m_server))
        return nullptr;
    return client;
}

bool tst_huxRemoteWindowServerVideo::sendPing(StreamTestClient &input, qint64 serverTimestamp,
                                              float frameCount, float decodeTime)
{
    PingPacket ping;
    ping.setServerTimestamp(serverTimestamp);
    ping.setFrameCount(frameCount);
    ping.setDecodeTime(decodeTime);
    return input.send(ping);
}

void tst_huxRemoteWindowServerVideo::jpegFramesShowTheWindowUpright()
{
    const auto video = openVideo(30, 6000);
    QVERIFY(video);

    for (quint32 expectedId = 0; expectedId < 3; ++expectedId) {
        if (expectedId > 0) {
            // the window stands still until the host renders a change
            QVERIFY(drawChange());
        }
        const auto frame = nextFrame(*video);
        QVERIFY(frame);
        QCOMPARE(frame->id(), expectedId);
        QCOMPARE(frame->timestamp(), qint64(expectedId));
        QCOMPARE(frame->encoding(), FramePacket::JpegEncoding);
        QVERIFY(frame->isIntraCoded());
        QVERIFY(!frame->isStartFrame());
        QCOMPARE(frame->frameSize(), WindowSize);
        QCOMPARE(frame->windowSize(), WindowSize);

        const QImage picture = decodeWithDjpeg(frame->data());
        QCOMPARE(picture.size(), WindowSize);
        QVERIFY2(isNear(picture.pixelColor(80, 20), m_window->top),
                 qPrintable(picture.pixelColor(80, 20).name()));
        QVERIFY2(isNear(picture.pixelColor(80, 100), m_window->bottom),
                 qPrintable(picture.pixelColor(80, 100).name()));
    }
}

void tst_huxRemoteWindowServerVideo::stillWindowSendsNoFramesPingsGoOn_data()
{
    QTest::addColumn<QString>("encoderType");
    QTest::addColumn<int>("framesOfAPicture");
    // a JPEG picture is whole at once: the next frame of it would be the same bytes
    QTest::newRow("JPEG images") << QString() << 1;
    // a plug-in's next frames of a still picture may still improve it: a second of them
    QTest::newRow("encoder plug-in") << RecordingTestEncoder::typeName << StillFrameRate;
}

void tst_huxRemoteWindowServerVideo::stillWindowSendsNoFramesPingsGoOn()
{
    QFETCH(QString, encoderType);
    QFETCH(int, framesOfAPicture);
    m_server->setVideoEncoderType(encoderType);
    RecordingTestEncoder::keepPicturesStill();
    const auto video = openVideo(StillFrameRate, 1000);
    QVERIFY(video);

    // the first picture, then nothing but the ping of every StillFrameRate-th tick
    QCOMPARE(framesUntilQuiet(*video), framesOfAPicture);
    int framesBefore = -1;
    for (int round = 0; round < 2; ++round) {
        QVERIFY(nextPing(*video, &framesBefore));
        QCOMPARE(framesBefore, 0);
    }

    // the host renders the same picture again: still nothing to send
    QVERIFY(m_texture->updateFromWidget(m_window));
    QVERIFY(nextPing(*video));
    QVERIFY(nextPing(*video, &framesBefore));
    QCOMPARE(framesBefore, 0);

    // a change costs as many frames as the first picture did
    QVERIFY(drawChange());
    QCOMPARE(framesUntilQuiet(*video), framesOfAPicture);
    QVERIFY(nextPing(*video, &framesBefore));
    QCOMPARE(framesBefore, 0);
}

// A window the host does not draw into costs nothing once its picture is
// out: no grabs, no frames. The pings and the latency estimate carried by them
// go on, and a client joining meanwhile gets the picture at once.
void tst_huxRemoteWindowServerVideo::idleWindowCostsNoGrabsPingsAndJoiningGoOn()
{
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    RecordingTestEncoder::keepPicturesStill();
    const auto video = openVideo(StillFrameRate, 1000);
    QVERIFY(video);
    const auto input = openInput(video->uuid());
    QVERIFY(input);
    const auto record = encoderRecord(0);
    QVERIFY(record);
    QVERIFY(framesUntilQuiet(*video) > 0);

    const int grabsWhenQuiet = recorded(*record, &EncoderRecord::grabSpans).size();
    // the client answers a ping: a 300 ms round trip, learnt without any frame
    QVERIFY(sendPing(*input, QDateTime::currentMSecsSinceEpoch() - 300, 0.0f, 0.0f));
    float estimate = 0;
    for (int pings = 0; pings < 4 && estimate == 0; ++pings) {
        int framesBefore = -1;
        const auto ping = nextPing(*video, &framesBefore);
        QVERIFY(ping);
        QCOMPARE(framesBefore, 0);
        estimate = ping->decodeTime();
    }
    QVERIFY2(estimate >= 300 && estimate < 1300, qPrintable(QString::number(estimate)));
    // at most the tick that found nothing more to send
    QVERIFY(recorded(*record, &EncoderRecord::grabSpans).size() <= grabsWhenQuiet + 1);

    // a client joining the still session is shown its picture
    const auto joining = openVideo(StillFrameRate, 1000);
    QVERIFY(joining);
    const auto firstFrame = nextFrame(*joining);
    QVERIFY(firstFrame);
    QCOMPARE(firstFrame->frameSize(), WindowSize);
    int framesBefore = -1;
    QVERIFY(nextPing(*video, &framesBefore));
    QCOMPARE(framesBefore, 0); // and the first client is sent nothing for it
}

// After a pause the first picture the host draws does not wait for the frame
// clock: the worker grabs it as soon as it hears of the change. At 1 frame
// per second a clock would keep it waiting up to a second.
void tst_huxRemoteWindowServerVideo::changeAfterIdleIsGrabbedAtOnce()
{
    constexpr int FrameRate = 1;
    std::shared_ptr<EncoderRecord> record;
    const auto video = openStillRecordedVideo(FrameRate, &record);
    QVERIFY(video); // and its first picture

    for (int round = 0; round < 2; ++round) {
        // The picture is out; then a ping of the ping timer alone, which
        // comes once the clock has stopped: the session is idle.
        QVERIFY(framesUntilQuiet(*video) >= 0);
        int framesBefore = -1;
        QVERIFY(nextPing(*video, &framesBefore));
        QCOMPARE(framesBefore, 0);
        const int grabsBefore = grabsWhenAsked(record);
        QVERIFY(grabsBefore > 0);

        QVERIFY(drawChange());
        // the worker hears of the change before it gets to the question
        const int grabsWhenHeard = grabsWhenAsked(record);
        QVERIFY2(grabsWhenHeard > grabsBefore,
                 qPrintable(QStringLiteral("the change waited for the frame clock: %1 grabs "
                                           "before, %2 once the worker heard of it")
                                .arg(grabsBefore)
                                .arg(grabsWhenHeard)));
        QVERIFY(nextFrame(*video));
    }
}

// While the frames that refine a still picture are under way, the frame
// clock runs: a change (an input's answer) does not wait for its next tick
// but takes it at once, as soon as the worker hears of the change.
void tst_huxRemoteWindowServerVideo::changeWhileStillPictureIsRefinedIsGrabbedAtOnce()
{
    std::shared_ptr<EncoderRecord> record;
    const auto video = openStillRecordedVideo(RefinementFrameRate, &record);
    QVERIFY(video); // and its first picture

    // The change is drawn right after a refinement frame came. Where this
    // test itself was too slow for that (a busy machine), so that the tick
    // before the change made no refinement frame or came more than half an
    // interval before it, the round tells nothing and another comes.
    int conclusive = 0;
    for (int round = 0; round < 10 && conclusive < 2; ++round) {
        const auto refinement = nextFrame(*video);
        QVERIFY(refinement);
        const qint64 drawnUs = steadyMicroseconds();
        QVERIFY(drawChange());
        // the worker hears of the change before it gets to the question
        const int grabsWhenHeard = grabsWhenAsked(record);
        QVERIFY(grabsWhenHeard > 0);
        const auto change = nextFrame(*video);
        QVERIFY(change);

        const auto spans = recorded(*record, &EncoderRecord::grabSpans);
        const auto encodes = recorded(*record, &EncoderRecord::encodeStarts);
        const int changeGrab = firstGrabFrom(spans, drawnUs);
        QVERIFY(changeGrab > 0 && changeGrab < spans.size());
        const qint64 previousTickUs = spans.at(changeGrab - 1).first;
        const bool previousTickRefined =
            std::any_of(encodes.cbegin(), encodes.cend(), [&](qint64 encodeUs) {
                return encodeUs >= previousTickUs && encodeUs < drawnUs;
            });
        if (!previousTickRefined || drawnUs - previousTickUs > RefinementIntervalUs / 2)
            continue;
        ++conclusive;
        // grabbed in answer to the notice, not by the clock's tick half an interval later
        QVERIFY2(changeGrab < grabsWhenHeard,
                 qPrintable(QStringLiteral("drawn %1 us after the previous tick, not grabbed when "
                                           "the worker heard of it")
                                .arg(drawnUs - previousTickUs)));
    }
    QVERIFY2(conclusive > 0, "never drew within half an interval of a refinement tick");
}

// A change that took a tick early leaves the clock a tick short. A second
// change drawn before the clock's next tick gets that tick: it takes no
// early tick of its own, and it waits for the clock's next tick, not the one
// after (the tick left out for the first change is the next one that has
// nothing new).
void tst_huxRemoteWindowServerVideo::changeRightAfterAnEarlyOneGetsTheClocksNextTick()
{
    constexpr qint64 IntervalUs = RefinementIntervalUs;
    std::shared_ptr<EncoderRecord> record;
    const auto video = openStillRecordedVideo(RefinementFrameRate, &record);
    QVERIFY(video); // and its first picture

    // Where this test was too slow to draw the first change right after a
    // refinement frame, or the second before the clock's next tick (a busy
    // machine), the round tells nothing and another comes.
    int conclusive = 0;
    for (int round = 0; round < 10 && conclusive < 2; ++round) {
        QVERIFY(nextFrame(*video)); // a refinement frame
        const qint64 firstDrawnUs = steadyMicroseconds();
        QVERIFY(drawChange());
        QVERIFY(nextFrame(*video));
        const qint64 secondDrawnUs = steadyMicroseconds();
        QVERIFY(drawChange());
        // the worker hears of the second change before it gets to the question
        const int grabsWhenHeard = grabsWhenAsked(record);
        QVERIFY(grabsWhenHeard > 0);
        QVERIFY(nextFrame(*video));

        const auto spans = recorded(*record, &EncoderRecord::grabSpans);
        const int early = firstGrabFrom(spans, firstDrawnUs);
        const int second = firstGrabFrom(spans, secondDrawnUs);
        QVERIFY(early > 0 && second > early && second < spans.size());
        const qint64 clockTickUs = spans.at(early - 1).first; // the refinement frame's tick
        if (spans.at(early).first - clockTickUs > IntervalUs / 2
            || secondDrawnUs - clockTickUs > IntervalUs - IntervalUs / 5)
            continue;
        ++conclusive;
        // The clock's ticks keep their schedule: a tick that came late is
        // followed by one less than an interval after it. The bounds leave a
        // busy machine a quarter interval of lateness and more of delay.
        const qint64 secondGrabUs = spans.at(second).first - clockTickUs;
        const QString what = QStringLiteral("the second change grabbed %1 us after the clock's "
                                            "tick before the first, drawn %2 us after it")
                                 .arg(secondGrabUs)
                                 .arg(secondDrawnUs - clockTickUs);
        // no early tick of its own: not grabbed in answer to its notice,
        // unless the clock's next tick came before the worker got to it
        QVERIFY2(second >= grabsWhenHeard || secondGrabUs >= IntervalUs / 2, qPrintable(what));
        // the clock's next tick, not the one after
        QVERIFY2(secondGrabUs < 2 * IntervalUs - IntervalUs / 4, qPrintable(what));
    }
    QVERIFY2(conclusive > 0, "never drew two changes within an interval of a refinement tick");
}

// A window whose picture changes a little less often than the frame clock
// ticks: every change follows a tick that found the picture still, yet the
// changes taking their ticks early must not raise the rate the client is
// sent frames at above its frame rate.
void tst_huxRemoteWindowServerVideo::changesJustSlowerThanTheClockKeepTheFrameRate()
{
    constexpr int FrameRate = 10;
    constexpr int ChangeEveryMs = 120;
    constexpr qint64 WindowUs = 2000000;
    std::shared_ptr<EncoderRecord> record;
    const auto video = openStillRecordedVideo(FrameRate, &record);
    QVERIFY(video); // and its first picture

    QTimer changes;
    changes.setTimerType(Qt::PreciseTimer);
    connect(&changes, &QTimer::timeout, this, [this] { QVERIFY(drawChange()); });
    changes.start(ChangeEveryMs);
    const qint64 fromUs = steadyMicroseconds();
    // reading keeps the socket from filling; the spans are what counts
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && steadyMicroseconds() < fromUs + WindowUs + 200000)
        QVERIFY(nextFrame(*video));
    changes.stop();

    int ticks = 0;
    for (const auto &span : recorded(*record, &EncoderRecord::grabSpans))
        ticks += span.first >= fromUs && span.first < fromUs + WindowUs ? 1 : 0;
    QVERIFY(ticks > 0);
    // one tick per interval of the clock, and the one the window began in
    QVERIFY2(ticks <= FrameRate * WindowUs / 1000000 + 1, qPrintable(QString::number(ticks)));
}

// The host renders only while no grab holds its texture: when grabs take
// longer than the frame interval, a grab that found the picture unchanged is
// followed by a pause as long as itself, not at once by the next grab.
void tst_huxRemoteWindowServerVideo::slowGrabsOfAStillWindowLeaveTheHostTurns()
{
    keepHostDrawing();
    constexpr int FrameRate = 25; // 40 ms between ticks
    constexpr int GrabMs = 60;
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    RecordingTestEncoder::keepPicturesStill();
    RecordingTestEncoder::slowGrabs(GrabMs);
    const auto video = openVideo(FrameRate, 1000);
    QVERIFY(video);
    const auto record = encoderRecord(0);
    QVERIFY(record);

    // once the first picture's frames are out, every grab finds it unchanged
    QVERIFY(framesUntilQuiet(*video) > 0);
    const int stillFrom = recorded(*record, &EncoderRecord::grabSpans).size();
    QTRY_VERIFY_WITH_TIMEOUT(recorded(*record, &EncoderRecord::grabSpans).size() >= stillFrom + 4,
                             10000);
    const auto spans = recorded(*record, &EncoderRecord::grabSpans);
    for (int index = stillFrom; index + 1 < spans.size(); ++index) {
        const qint64 grabUs = spans.at(index).second - spans.at(index).first;
        const qint64 pauseUs = spans.at(index + 1).first - spans.at(index).second;
        QVERIFY2(pauseUs >= grabUs,
                 qPrintable(QStringLiteral("a grab of %1 us, then %2 us for the host")
                                .arg(grabUs)
                                .arg(pauseUs)));
    }

    // and the clock goes on: a change is sent
    QVERIFY(drawChange());
    QVERIFY(nextFrame(*video));
}

void tst_huxRemoteWindowServerVideo::failedEncodingSendsNoFrame()
{
    keepHostDrawing();
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    RecordingTestEncoder::failNextUpdates(5);
    const MessageCounter failures(QStringLiteral("Encoding a frame failed"));

    const auto video = openVideo(30, 2000);
    QVERIFY(video);
    // the failed encodings come first; they cost no frame and no number
    for (quint32 expectedId = 0; expectedId < 3; ++expectedId) {
        const auto frame = nextFrame(*video);
        QVERIFY(frame);
        QCOMPARE(frame->id(), expectedId);
        QVERIFY(!frame->data().isEmpty());
    }
    QCOMPARE(failures.count(), 1);
}

void tst_huxRemoteWindowServerVideo::serverPingsBeforeEveryFpsthFrame_data()
{
    QTest::addColumn<int>("frameRate");
    QTest::addColumn<int>("grabMs"); // 0: as quick as the machine is
    QTest::newRow("5 fps") << 5 << 0;
    QTest::newRow("12 fps") << 12 << 0;
    // as on a busy machine: the ticks come late, a second of frames takes
    // longer than a second, and the pings still come by the frames
    QTest::newRow("12 fps, ticks slower than the clock") << 12 << 120;
}

// The pings come by the frames the worker made, never by the time a second
// of them took.
void tst_huxRemoteWindowServerVideo::serverPingsBeforeEveryFpsthFrame()
{
    QFETCH(int, frameRate);
    QFETCH(int, grabMs);
    keepHostDrawing();
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    RecordingTestEncoder::slowGrabs(grabMs);
    const qint64 openedAt = QDateTime::currentMSecsSinceEpoch();
    const auto video = openVideo(frameRate, 1000);
    QVERIFY(video);

    for (int round = 0; round < 2; ++round) {
        int framesBefore = -1;
        quint32 lastFrameId = 0;
        const auto ping = nextPing(*video, &framesBefore, &lastFrameId);
        QVERIFY(ping);
        QCOMPARE(framesBefore, frameRate);
        QCOMPARE(lastFrameId, quint32((round + 1) * frameRate - 1));
        QCOMPARE(ping->timestamp(), qint64(0));
        QCOMPARE(ping->frameCount(), 0.0f);
        QCOMPARE(ping->decodeTime(), 0.0f); // no latency known yet
        QVERIFY(ping->serverTimestamp() >= openedAt);
        QVERIFY(ping->serverTimestamp() <= QDateTime::currentMSecsSinceEpoch());
    }
}

void tst_huxRemoteWindowServerVideo::serverPingCarriesLatencyEstimate()
{
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    const auto video = openVideo(10, 1000);
    QVERIFY(video);
    const auto input = openInput(video->uuid());
    QVERIFY(input);
    // a frame: the video connection's worker is wired up and takes estimates
    QVERIFY(nextFrame(*video));

    // the client echoes a server clock of 300 ms ago: a 300 ms round trip
    QVERIFY(sendPing(*input, QDateTime::currentMSecsSinceEpoch() - 300, 0.0f, 0.0f));
    // the pings sent before the estimate reached the worker carry none
    float estimate = 0;
    for (QDeadlineTimer deadline(30000); estimate == 0;) {
        QVERIFY2(!deadline.hasExpired(), "no ping carried the estimate");
        const auto ping = nextPing(*video, nullptr, nullptr, int(deadline.remainingTime()));
        QVERIFY(ping);
        estimate = ping->decodeTime();
    }
    QVERIFY2(estimate >= 300 && estimate < 1300, qPrintable(QString::number(estimate)));
}

void tst_huxRemoteWindowServerVideo::keyFrameRequestReachesEncoder_data()
{
    QTest::addColumn<bool>("stillWindow");
    QTest::newRow("changing window") << false;
    QTest::newRow("still window") << true;
}

void tst_huxRemoteWindowServerVideo::keyFrameRequestReachesEncoder()
{
    QFETCH(bool, stillWindow);
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    if (stillWindow)
        RecordingTestEncoder::keepPicturesStill();
    else
        keepHostDrawing();
    const auto video = openVideo(30, 1000);
    QVERIFY(video);
    const auto input = openInput(video->uuid());
    QVERIFY(input);
    const auto record = encoderRecord(0);
    QVERIFY(record);
    QVERIFY(nextFrame(*video));
    // the still window's first picture is sent: no more frames come unasked
    if (stillWindow)
        QVERIFY(framesUntilQuiet(*video) >= 0);

    QVERIFY(sendPing(*input, QDateTime::currentMSecsSinceEpoch(),
                     PingPacket::KeyFrameRequestFrameCount, 0.0f));
    QTRY_VERIFY(!recorded(*record, &EncoderRecord::forcedFrames).isEmpty());
    QCOMPARE(recorded(*record, &EncoderRecord::forcedIntraBandwidths), QList<int> { -1 });
    QVERIFY(recorded(*record, &EncoderRecord::frameRateUpdates).isEmpty());

    const quint32 forced = recorded(*record, &EncoderRecord::forcedFrames).constFirst();
    for (;;) {
        const auto frame = nextFrame(*video);
        QVERIFY(frame);
        if (frame->id() == forced) {
            QVERIFY(frame->isIntraCoded());
            break;
        }
        QVERIFY(frame->id() < forced);
    }
}

void tst_huxRemoteWindowServerVideo::stalledClientLosesFramesOthersKeepStreaming()
{
    keepHostDrawing();
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    // A takes in 16 KiB and then stops reading; its frames are large
    constexpr int StalledBandwidth = 40000;
    const auto stalled = openVideo(30, StalledBandwidth, 16 * 1024);
    QVERIFY(stalled);
    const auto stalledRecord = encoderRecord(0);
    QVERIFY(stalledRecord);
    auto *stalledWorker = qobject_cast<huxVideoThreadWorker *>(stalledRecord->owner);
    QVERIFY(stalledWorker);
    QAtomicInt overflows;
    QObject probe;
    connect(stalledWorker, &huxVideoThreadWorker::sendBufferOverflowed, &probe,
            [&overflows](float) { overflows.fetchAndAddRelaxed(1); });

    const auto reading = openVideo(30, 2000);
    QVERIFY(reading);
    QVERIFY(encoderRecord(1));

    QTRY_VERIFY_WITH_TIMEOUT(overflows.loadRelaxed() > 0, 15000);
    // the backlog lowered the stalled client's bandwidth
    QTRY_VERIFY(!recorded(*stalledRecord, &EncoderRecord::bandwidthUpdates).isEmpty());
    QVERIFY(recorded(*stalledRecord, &EncoderRecord::bandwidthUpdates).constFirst()
            < StalledBandwidth);

    // the other client has been served all along and still is
    quint32 expectedId = 0;
    QDeadlineTimer keepReading(1000);
    while (!keepReading.hasExpired() || expectedId < 60) {
        const auto frame = nextFrame(*reading);
        QVERIFY(frame);
        QCOMPARE(frame->id(), expectedId);
        ++expectedId;
    }

    // once the stalled client reads again, frames are missing from its stream
    stalled->socket().setReadBufferSize(0);
    QList<quint32> ids;
    for (QDeadlineTimer drain(3000); !drain.hasExpired();) {
        const auto frame = nextFrame(*stalled);
        QVERIFY(frame);
        ids.append(frame->id());
    }
    QVERIFY(ids.size() > 1);
    bool gap = false;
    for (int i = 1; i < ids.size(); ++i) {
        QVERIFY(ids.at(i) > ids.at(i - 1));
        gap = gap || ids.at(i) != ids.at(i - 1) + 1;
    }
    QVERIFY(gap);
}

void tst_huxRemoteWindowServerVideo::backlogPingsLowerFrameRateRecoveryRaisesIt()
{
    keepHostDrawing();
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    const auto video = openVideo(30, 1000);
    QVERIFY(video);
    const auto input = openInput(video->uuid());
    QVERIFY(input);
    const auto record = encoderRecord(0);
    QVERIFY(record);

    // The frames per ping of a period that began once the worker had its new
    // rate: the frames numbered from the count of grabs made by now on (a
    // frame's number never runs ahead of the grabs) were all made at it.
    const auto framesPerPingFromNow = [&video, &record]() {
        const auto grabs = quint32(recorded(*record, &EncoderRecord::grabSpans).size());
        return framesBetweenPingsAfter(*video, grabs);
    };

    // a decoder backlog of two frames, four times: 30 - 4 * 4
    for (int ping = 0; ping < 4; ++ping)
        QVERIFY(sendPing(*input, QDateTime::currentMSecsSinceEpoch(), 2.0f, 20.0f));
    QTRY_COMPARE(recorded(*record, &EncoderRecord::frameRateUpdates),
                 (QList<int> { 26, 22, 18, 14 }));
    QCOMPARE(framesPerPingFromNow(), 14);
    QVERIFY(frameClockRunsEvery(record->owner, 1000 / 14));

    // a client that decodes quickly with no backlog gets back to its maximum
    for (int ping = 0; ping < 9; ++ping)
        QVERIFY(sendPing(*input, QDateTime::currentMSecsSinceEpoch(), 0.0f, 1.0f));
    QTRY_COMPARE(recorded(*record, &EncoderRecord::frameRateUpdates).constLast(), 30);
    QCOMPARE(framesPerPingFromNow(), 30);
    QVERIFY(frameClockRunsEvery(record->owner, 1000 / 30));
}

void tst_huxRemoteWindowServerVideo::frameRateWithoutFramesIsRefused()
{
    keepHostDrawing();
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    const auto video = openVideo(10, 1000);
    QVERIFY(video);
    const auto record = encoderRecord(0);
    QVERIFY(record);
    const MessageCounter refusals(QStringLiteral("invalid frame rate:"));

    for (const int fps : { 0, -5 })
        QVERIFY(QMetaObject::invokeMethod(record->owner, "setFrameRate", Qt::QueuedConnection,
                                          Q_ARG(int, fps)));
    QTRY_COMPARE(refusals.count(), 2);
    // the clock goes on at 10 frames per second
    int framesBefore = -1;
    QVERIFY(nextPing(*video));
    QVERIFY(nextPing(*video, &framesBefore));
    QCOMPARE(framesBefore, 10);
    QVERIFY(recorded(*record, &EncoderRecord::frameRateUpdates).isEmpty());
}

void tst_huxRemoteWindowServerVideo::sendRateRaisesBandwidth()
{
    keepHostDrawing();
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    // The test encoder sends three times its bandwidth: the measured use
    // exceeds 80 % of it even where a busy machine makes a third of the frames.
    RecordingTestEncoder::overshootBandwidth(3);
    const auto video = openVideo(10, 2000);
    QVERIFY(video);
    const auto record = encoderRecord(0);
    QVERIFY(record);

    QTRY_VERIFY_WITH_TIMEOUT(recorded(*record, &EncoderRecord::bandwidthUpdates).size() >= 2,
                             30000);
    const QList<int> updates = recorded(*record, &EncoderRecord::bandwidthUpdates);
    QCOMPARE(updates.mid(0, 2), (QList<int> { 2100, 2200 }));
}

void tst_huxRemoteWindowServerVideo::clientThatNeverInteractsIsEndedByInactivity()
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    QVERIFY(settings->setValue(huxSettings::Telvora::sessionTimeout, 1));
    const auto sessionTimeoutOff =
        qScopeGuard([settings] { settings->setValue(huxSettings::Telvora::sessionTimeout, 0); });

    // both connections, and never any input
    const auto video = openVideo(10, 1000);
    QVERIFY(video);
    const auto input = openInput(video->uuid());
    QVERIFY(input);
    QTimer *inactivity = nullptr;
    QTRY_VERIFY((inactivity = activeTimerWithInterval(*m_server, 60000)));

    // the minute, shortened: the client is told why and its video ends
    inactivity->start(50);
    QCOMPARE(nextQuitReason(*input), 1);
    QVERIFY(video->waitForServerClose(10000));
}

// A client's two connections arrive independently: the master may leave
// while another client's input connection is still on its way.
void tst_huxRemoteWindowServerVideo::masterLeavingReachesAnInputConnectionThatCameLater()
{
    const auto master = openInput(QUuid::createUuid());
    QVERIFY(master);
    const auto witness = openInput(QUuid::createUuid());
    QVERIFY(witness);
    const auto late = openVideo(10, 1000);
    QVERIFY(late);
    QVERIFY(nextFrame(*late));

    // the witness is told: the server has handled the master's leaving
    master->close();
    QCOMPARE(nextQuitReason(*witness), int(QuitPacket::QuitOnMasterLeft));

    const auto lateInput = openInput(late->uuid());
    QVERIFY(lateInput);
    QCOMPARE(nextQuitReason(*lateInput), int(QuitPacket::QuitOnMasterLeft));
    QVERIFY(late->waitForServerClose(10000));
}

void tst_huxRemoteWindowServerVideo::joinedViewerWishesAreBounded_data()
{
    QTest::addColumn<bool>("isMaster");
    QTest::addColumn<int>("frameRateWish");
    QTest::addColumn<int>("bandwidthWish");
    QTest::addColumn<int>("frameRateLimit"); // 0: the default
    QTest::addColumn<int>("bandwidthLimit"); // 0: the default
    QTest::addColumn<int>("expectedFrameRate");
    QTest::addColumn<int>("expectedBandwidth");

    QTest::newRow("joined viewer asking 120 fps: the default 30")
        << false << 120 << 2000 << 0 << 0 << 30 << 2000;
    QTest::newRow("joined viewer within the limits")
        << false << 12 << 2000 << 20 << 4000 << 12 << 2000;
    QTest::newRow("joined viewer beyond both limits")
        << false << 120 << 20000 << 10 << 4000 << 10 << 4000;
    QTest::newRow("the master is not bounded") << true << 12 << 8000 << 5 << 1000 << 12 << 8000;
}

// Viewers that join a session must not slow its master down: their frame
// rate and bandwidth stay within the server's limits for them.
void tst_huxRemoteWindowServerVideo::joinedViewerWishesAreBounded()
{
    QFETCH(bool, isMaster);
    QFETCH(int, frameRateWish);
    QFETCH(int, bandwidthWish);
    QFETCH(int, frameRateLimit);
    QFETCH(int, bandwidthLimit);
    QFETCH(int, expectedFrameRate);
    QFETCH(int, expectedBandwidth);

    huxSettingsManager *settings = huxSettingsManager::instance();
    namespace Telvora = huxSettings::Telvora;
    const auto restore = qScopeGuard([settings] {
        for (const huxSettings::Setting *setting :
             { &Telvora::maxJoinedViewerFramesPerSecond, &Telvora::maxJoinedViewerBandwidth })
            settings->setValue(*setting, setting->defaultValue());
    });
    if (frameRateLimit > 0)
        QVERIFY(settings->setValue(Telvora::maxJoinedViewerFramesPerSecond, frameRateLimit));
    if (bandwidthLimit > 0)
        QVERIFY(settings->setValue(Telvora::maxJoinedViewerBandwidth, bandwidthLimit));
    restartServer();
    keepHostDrawing();
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    const MessageCounter boundedWishes(QStringLiteral("joined viewers get at most"));

    std::unique_ptr<StreamTestClient> master;
    if (!isMaster) {
        master = openInput(QUuid::createUuid());
        QVERIFY(master);
    }
    const auto video = openVideo(frameRateWish, bandwidthWish);
    QVERIFY(video);

    const auto record = encoderRecord(0);
    QVERIFY(record);
    {
        QMutexLocker lock(&record->mutex);
        QCOMPARE(record->startFrameRate, expectedFrameRate);
        QCOMPARE(record->startBandwidth, expectedBandwidth);
    }
    // and the frames follow them: bandwidth / frame rate each
    const auto frame = nextFrame(*video);
    QVERIFY(frame);
    QCOMPARE(frame->data().size(), expectedBandwidth * 125 / expectedFrameRate);
    // said once, for a viewer whose wishes were cut
    const bool bounded = frameRateWish != expectedFrameRate || bandwidthWish != expectedBandwidth;
    QCOMPARE(boundedWishes.count(), bounded ? 1 : 0);
}

void tst_huxRemoteWindowServerVideo::joinedViewerBandwidthRisesNoFurtherThanItsLimit()
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    const huxSettings::Setting &setting = huxSettings::Telvora::maxJoinedViewerBandwidth;
    const auto restore = qScopeGuard([&] { settings->setValue(setting, setting.defaultValue()); });
    QVERIFY(settings->setValue(setting, 2050));
    restartServer();
    keepHostDrawing();
    m_server->setVideoEncoderType(RecordingTestEncoder::typeName);
    const auto master = openInput(QUuid::createUuid());
    QVERIFY(master);

    // The test encoder sends beyond its bandwidth (see sendRateRaisesBandwidth()),
    // which the server would raise by 100 a second.
    RecordingTestEncoder::overshootBandwidth(3);
    const auto video = openVideo(10, 2000);
    QVERIFY(video);
    const auto record = encoderRecord(0);
    QVERIFY(record);
    QTRY_VERIFY_WITH_TIMEOUT(!recorded(*record, &EncoderRecord::bandwidthUpdates).isEmpty(), 30000);
    QCOMPARE(recorded(*record, &EncoderRecord::bandwidthUpdates).first(), 2050);
}

int main(int argc, char *argv[])
{
    huxSharedGlTexture::enableSharedContexts();
    QApplication app(argc, argv);
    tst_huxRemoteWindowServerVideo test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_huxRemoteWindowServerVideo.moc"
