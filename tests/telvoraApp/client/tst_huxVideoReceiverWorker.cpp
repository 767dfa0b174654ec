#include "clientTestSupport.h"
#include "messageRecorder.h"

#include "CursorPacket.h"
#include "FramePacket.h"
#include "HeaderPacket.h"
#include "MousePacket.h"
#include "PingPacket.h"
#include "QuitPacket.h"
#include "StudyPacket.h"
#include "WindowPacket.h"
#include "huxServerConnector.h"
#include "huxSharedFramePacket.h"
#include "huxTvrInputSender.h"
#include "huxVideoReceiverWorker.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QtEndian>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace testSupport;

namespace {

const QUuid clientUid = QUuid::createUuid();

QSharedPointer<FramePacket> plainFrame(int dataSize)
{
    auto frame = QSharedPointer<FramePacket>::create();
    frame->setData(QByteArray(dataSize, 'f'));
    frame->setFrameSize(QSize(64, 48));
    return frame;
}

float floatAt(const QByteArray &bytes, int offset)
{
    const quint32 bits = qFromLittleEndian<quint32>(bytes.constData() + offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace

/*!
 * The client's input sender and video receiver, each in its own thread and
 * wired as the session controller wires them, against a scripted server.
 */
class tst_huxVideoReceiverWorker : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void connectsBothStreamsWithHeaders_data();
    void connectsBothStreamsWithHeaders();
    void retriesUntilServerListens();
    void stopsPromptlyWhenInterrupted();
    void writesPacketsInOrder();
    void dropsPacketsBeforeConnection();
    void readsQuitAndCursorPacketsOfOneSegment();
    void answersPingWithBacklogAndDecodeTime();
    void overflowAsksForKeyFrame();
    void supersededFramesAreNoLoss();
    void discardsOtherPacketsOnVideo();
    void silentConnectionIsLost();

private:
    void createClient(int streamVersion, quint16 port);
    void startInput() { m_inputThread->start(); }
    void startVideo() { m_videoThread->start(); }
    bool waitForBothStreams();
    static bool stop(QThread *thread, int msecs);

    std::unique_ptr<scriptedServer> m_server;
    std::unique_ptr<signalLog> m_log;
    std::unique_ptr<huxSharedFramePacket> m_queue;
    std::unique_ptr<QThread> m_inputThread;
    std::unique_ptr<QThread> m_videoThread;
    QPointer<huxTvrInputSender> m_sender;
    QPointer<huxVideoReceiverWorker> m_receiver;
};

void tst_huxVideoReceiverWorker::init()
{
    m_log = std::make_unique<signalLog>();
    m_queue = std::make_unique<huxSharedFramePacket>();
}

void tst_huxVideoReceiverWorker::cleanup()
{
    QVERIFY(stop(m_inputThread.get(), 5000));
    QVERIFY(stop(m_videoThread.get(), 5000));
    m_inputThread.reset();
    m_videoThread.reset();
    m_server.reset();
    m_log.reset();
    m_queue.reset();
}

bool tst_huxVideoReceiverWorker::stop(QThread *thread, int msecs)
{
    if (!thread)
        return true;
    thread->requestInterruption();
    thread->quit();
    return thread->wait(msecs);
}

void tst_huxVideoReceiverWorker::createClient(int streamVersion, quint16 port)
{
    m_inputThread = std::make_unique<QThread>();
    m_videoThread = std::make_unique<QThread>();
    m_sender = new huxTvrInputSender;
    m_receiver = new huxVideoReceiverWorker;
    m_sender->setServer(QStringLiteral("127.0.0.1"), port);
    m_sender->setClientUid(clientUid);
    m_sender->setSocketStreamVersion(streamVersion);
    m_receiver->setServer(QStringLiteral("127.0.0.1"), port);
    m_receiver->setClientUid(clientUid);
    m_receiver->setSocketStreamVersion(streamVersion);
    m_receiver->setSharedFramePacket(m_queue.get());
    m_sender->moveToThread(m_inputThread.get());
    m_receiver->moveToThread(m_videoThread.get());

    connect(m_inputThread.get(), &QThread::started, m_sender, &huxTvrInputSender::initialize);
    connect(m_inputThread.get(), &QThread::finished, m_sender, &QObject::deleteLater);
    connect(m_videoThread.get(), &QThread::started, m_receiver,
            &huxVideoReceiverWorker::initialize);
    connect(m_videoThread.get(), &QThread::finished, m_receiver, &QObject::deleteLater);
    connect(m_receiver, &huxVideoReceiverWorker::pingPacketReceivedByClient, m_sender,
            &huxTvrInputSender::onPingPacketReceivedByClient);
    connect(m_receiver, &huxVideoReceiverWorker::decodeBufferOverflow, m_sender,
            &huxTvrInputSender::sendKeyFrameRequest);

    m_log->watch(m_sender.data(), &huxTvrInputSender::connectionEstablished, "inputConnected");
    m_log->watch(m_sender.data(), &huxTvrInputSender::connectionFailed, "inputFailed");
    m_log->watch(m_sender.data(), &huxTvrInputSender::quitPacketReceived, "quit");
    m_log->watch(m_sender.data(), &huxTvrInputSender::cursorPacketReceived, "cursor");
    m_log->watch(m_receiver.data(), &huxVideoReceiverWorker::connectionEstablished,
                 "videoConnected");
    m_log->watch(m_receiver.data(), &huxVideoReceiverWorker::connectionFailed, "videoFailed");
    m_log->watch(m_receiver.data(), &huxVideoReceiverWorker::packetReady, "packetReady");
    m_log->watch(m_receiver.data(), &huxVideoReceiverWorker::decodeBufferOverflow, "overflow");
    m_log->watch(m_receiver.data(), &huxVideoReceiverWorker::frameCountsUpdate, "backlog");
    m_log->watch(m_receiver.data(), &huxVideoReceiverWorker::pingTimeUpdate, "latency");
    m_log->watch(m_receiver.data(), &huxVideoReceiverWorker::bandwidthUpdate, "bandwidth");
}

bool tst_huxVideoReceiverWorker::waitForBothStreams()
{
    m_server = std::make_unique<scriptedServer>(IPacket::UseNewestStreamVersion);
    if (!m_server->listen())
        return false;
    createClient(IPacket::UseNewestStreamVersion, m_server->port());
    startInput();
    startVideo();
    return QTest::qWaitFor(
        [this] {
            return m_server->connection(IPacket::InputStreamType)
                && m_server->connection(IPacket::VideoStreamType)
                && m_log->count("inputConnected") == 1 && m_log->count("videoConnected") == 1;
        },
        10000);
}

void tst_huxVideoReceiverWorker::connectsBothStreamsWithHeaders_data()
{
    QTest::addColumn<int>("streamVersion");
    QTest::addColumn<int>("headerSize");

    QTest::newRow("newest") << int(IPacket::UseNewestStreamVersion) << 76;
    QTest::newRow("125") << 125 << 76;
    QTest::newRow("124") << 124 << 44;
    QTest::newRow("legacy 123") << 123 << 40;
}

void tst_huxVideoReceiverWorker::connectsBothStreamsWithHeaders()
{
    QFETCH(int, streamVersion);
    QFETCH(int, headerSize);

    m_server = std::make_unique<scriptedServer>(streamVersion);
    QVERIFY(m_server->listen());
    createClient(streamVersion, m_server->port());
    m_receiver->setMaxFrameRate(25);
    m_receiver->setIsFixedFrameRate(true);
    m_receiver->setInitialBandwidth(3000);
    m_receiver->setIsFixedBandwidth(false);
    startInput();
    startVideo();

    QTRY_COMPARE(m_log->count("inputConnected"), 1);
    QTRY_COMPARE(m_log->count("videoConnected"), 1);
    QTRY_COMPARE(m_server->bytes(IPacket::InputStreamType).size(), headerSize);
    QTRY_COMPARE(m_server->bytes(IPacket::VideoStreamType).size(), headerSize);

    for (const IPacket::e_StreamType type :
         { IPacket::InputStreamType, IPacket::VideoStreamType }) {
        const QByteArray bytes = m_server->bytes(type);
        QCOMPARE(quint8(bytes.at(0)), quint8(IPacket::HeaderPacketType));
        QCOMPARE(qFromLittleEndian<qint32>(bytes.constData() + 1), headerSize);
    }
    const auto input =
        m_server->packets(IPacket::InputStreamType).first().staticCast<HeaderPacket>();
    QCOMPARE(input->clientUuid(), clientUid);
    QCOMPARE(input->maxFrameRate(), 30); // the input stream carries no wishes

    const auto video =
        m_server->packets(IPacket::VideoStreamType).first().staticCast<HeaderPacket>();
    QCOMPARE(video->clientUuid(), clientUid);
    QCOMPARE(video->maxFrameRate(), 25);
    QCOMPARE(video->isFixedFrameRate(), true);
    QCOMPARE(video->initialBandwidth(), 3000);
    QCOMPARE(video->isFixedBandwidth(), false);
}

void tst_huxVideoReceiverWorker::retriesUntilServerListens()
{
    // a port that refuses at first, and accepts a second later
    m_server = std::make_unique<scriptedServer>(IPacket::UseNewestStreamVersion);
    QVERIFY(m_server->listen());
    const quint16 port = m_server->port();
    m_server->close();
    createClient(IPacket::UseNewestStreamVersion, port);

    messageRecorder messages;
    QElapsedTimer clock;
    clock.start();
    startInput();
    // the first try is refused before the server listens again
    QTRY_VERIFY(
        !messages.matching(QtDebugMsg, QStringLiteral("Input socket connect failed")).isEmpty());
    QVERIFY(m_server->listen(port));

    // the refused try is followed by a pause of 5 s before the next
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count("inputConnected"), 1, 50000);
    QVERIFY2(clock.elapsed() >= 4500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(m_log->count("inputFailed"), 0);
    QTRY_VERIFY(m_server->connection(IPacket::InputStreamType));
}

void tst_huxVideoReceiverWorker::stopsPromptlyWhenInterrupted()
{
    m_server = std::make_unique<scriptedServer>(IPacket::UseNewestStreamVersion);
    QVERIFY(m_server->listen());
    const quint16 port = m_server->port();
    m_server->close();
    createClient(IPacket::UseNewestStreamVersion, port);
    messageRecorder messages;
    const auto lines = [&messages](const QString &text) {
        return messages.matching(QtDebugMsg, text);
    };
    startInput();
    startVideo();
    // both are pausing after a refused try
    QTRY_VERIFY(lines(QStringLiteral("Input socket connect failed")).size() == 1
                && lines(QStringLiteral("Video socket connect failed")).size() == 1);

    // A thread that ends before its pause has run out was interrupted; it
    // says it stopped and tries no more. The deadlines only guard against a
    // hang: ten times the pause.
    constexpr int PauseMs = huxServerConnector::RetryPauseMs;
    for (const auto &stream : { qMakePair(QStringLiteral("Input"), m_inputThread.get()),
                                qMakePair(QStringLiteral("Video"), m_videoThread.get()) }) {
        QVERIFY(stop(stream.second, 10 * PauseMs));
        QElapsedTimer now;
        now.start();
        const qint64 pauseEndMs =
            lines(stream.first + QStringLiteral(" socket connect failed")).constFirst().loggedAtMs
            + PauseMs;
        QVERIFY2(now.msecsSinceReference() < pauseEndMs,
                 qPrintable(stream.first
                            + QStringLiteral(" thread ended %1 ms after its pause")
                                  .arg(now.msecsSinceReference() - pauseEndMs)));
        QCOMPARE(lines(stream.first + QStringLiteral(" socket connect stopped")).size(), 1);
        QCOMPARE(lines(stream.first + QStringLiteral(" socket connect failed")).size(), 1);
    }
    // a stop is not a failure: the controller asked for it
    QTest::qWait(50);
    QCOMPARE(m_log->count("inputFailed"), 0);
    QCOMPARE(m_log->count("videoFailed"), 0);
    QVERIFY(!m_sender);
    QVERIFY(!m_receiver);
}

void tst_huxVideoReceiverWorker::writesPacketsInOrder()
{
    QVERIFY(waitForBothStreams());
    const IPacketSharedPointer mouse(new MousePacket(QPointF(12, 34), MousePacket::MousePressType));
    QMetaObject::invokeMethod(m_sender, "onSendPacket", Q_ARG(IPacketSharedPointer, mouse));
    QMetaObject::invokeMethod(m_sender, "sendStudyOpenRequest",
                              Q_ARG(QString, QString::fromUtf8("1.2.840.\xC3\xA9")));
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QMetaObject::invokeMethod(m_sender, "sendKeyFrameRequest");

    const int headerSize = 76;
    const int expectedSize = headerSize + 21 + (13 + 4 + 10) + 29;
    QTRY_COMPARE(m_server->bytes(IPacket::InputStreamType).size(), expectedSize);

    const QList<IPacketSharedPointer> packets = m_server->packets(IPacket::InputStreamType);
    QCOMPARE(packets.size(), 4);
    QCOMPARE(packets.at(1)->type(), int(IPacket::MousePacketType));
    QCOMPARE(packets.at(1).staticCast<MousePacket>()->mouseX(), short(12));
    QCOMPARE(packets.at(2)->type(), int(IPacket::StudyPacketType));
    QCOMPARE(packets.at(2).staticCast<StudyPacket>()->studyInstanceUID(),
             QByteArray("1.2.840.\xC3\xA9"));

    // the key-frame request as it stands on the wire: a ping with frame count -1
    const QByteArray request = m_server->bytes(IPacket::InputStreamType).right(29);
    QCOMPARE(quint8(request.at(0)), quint8(IPacket::PingPacketType));
    QCOMPARE(qFromLittleEndian<qint32>(request.constData() + 1), 29);
    const qint64 serverClock = qFromLittleEndian<qint64>(request.constData() + 13);
    QVERIFY(serverClock >= before && serverClock <= QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(floatAt(request, 21), -1.0f);
    QCOMPARE(floatAt(request, 25), 0.0f);
}

void tst_huxVideoReceiverWorker::dropsPacketsBeforeConnection()
{
    huxTvrInputSender sender;
    QTest::ignoreMessage(QtWarningMsg, "Socket not initialized");
    sender.onSendPacket(IPacketSharedPointer(new MousePacket));
}

void tst_huxVideoReceiverWorker::readsQuitAndCursorPacketsOfOneSegment()
{
    QVERIFY(waitForBothStreams());
    QuitPacket inactivity;
    inactivity.setQuitReason(QuitPacket::QuitOnInactivity);
    QuitPacket masterLeft;
    masterLeft.setQuitReason(QuitPacket::QuitOnMasterLeft);
    CursorPacket cursor;
    cursor.setCursorType(9);
    cursor.setActionType(0);
    QVERIFY(m_server->send(IPacket::InputStreamType, { &inactivity, &masterLeft, &cursor }));

    QTRY_COMPARE(m_log->count("cursor"), 1);
    QCOMPARE(m_log->arguments("quit"), (QList<QVariantList> { { 1 }, { 2 } }));
    QCOMPARE(m_log->arguments("cursor").first(), (QVariantList { 9, 0 }));
}

void tst_huxVideoReceiverWorker::answersPingWithBacklogAndDecodeTime()
{
    // short, so that the frames' backlog samples are still recent at the ping
    constexpr int PauseBeforePingMs = 100;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(waitForBothStreams());
    QMetaObject::invokeMethod(m_sender, "setDecoderFrameTime", Q_ARG(float, 12.5f));

    // five frames nobody decodes: each finds 0, 1, 2, 3, 4 frames queued
    QElapsedTimer sinceFrames;
    sinceFrames.start();
    QList<QSharedPointer<FramePacket>> frames;
    QList<const IPacket *> toSend;
    int receivedBytes = 0;
    for (int i = 0; i < 5; ++i) {
        frames.append(plainFrame(30000));
        toSend.append(frames.last().data());
        receivedBytes += frames.last()->packetSizeInBytes(IPacket::NewestStreamVersion);
    }
    QVERIFY(m_server->send(IPacket::VideoStreamType, toSend));
    QTRY_COMPARE(m_log->count("packetReady"), 5);
    QTest::qWait(PauseBeforePingMs);

    PingPacket ping;
    ping.setServerTimestamp(123456789);
    ping.setDecodeTime(42.5f);
    QVERIFY(m_server->send(IPacket::VideoStreamType, { &ping }));
    receivedBytes += ping.packetSizeInBytes(IPacket::NewestStreamVersion);

    QTRY_COMPARE(m_server->packets(IPacket::InputStreamType).size(), 2);
    const qint64 elapsed = clock.elapsed();
    // The backlog counts the samples of the last second only: on a machine
    // that took longer to pass the frames and the ping on, what the answer
    // should hold is not known.
    if (sinceFrames.elapsed() >= huxVideoReceiverWorker::BacklogWindowMs)
        QSKIP("the frames and the ping took more than the backlog window to arrive");
    const auto answer = m_server->packets(IPacket::InputStreamType).at(1).staticCast<PingPacket>();
    QCOMPARE(answer->type(), int(IPacket::PingPacketType));
    QCOMPARE(answer->serverTimestamp(), qint64(123456789));
    QCOMPARE(answer->frameCount(), 2.0f);
    QCOMPARE(answer->decodeTime(), 12.5f);

    QTRY_COMPARE(m_log->count("bandwidth"), 1);
    QCOMPARE(m_log->arguments("backlog").first().first().toFloat(), 2.0f);
    QCOMPARE(m_log->arguments("latency").first().first().toFloat(), 42.5f);
    // bytes * 8 per millisecond since the connection, which was at least the pause before
    const float bandwidth = m_log->arguments("bandwidth").first().first().toFloat();
    QVERIFY2(bandwidth <= receivedBytes * 8.f / PauseBeforePingMs
                 && bandwidth >= receivedBytes * 8.f / elapsed,
             qPrintable(QString::number(bandwidth)));
    QCOMPARE(m_queue->packets.size(), 5);
}

void tst_huxVideoReceiverWorker::overflowAsksForKeyFrame()
{
    QVERIFY(waitForBothStreams());
    QList<QSharedPointer<FramePacket>> frames;
    QList<const IPacket *> toSend;
    for (int i = 0; i < 201; ++i) {
        frames.append(plainFrame(16));
        toSend.append(frames.last().data());
    }
    QTest::ignoreMessage(QtWarningMsg, "Dropped 101 packets");
    QVERIFY(m_server->send(IPacket::VideoStreamType, toSend));

    QTRY_COMPARE(m_log->count("packetReady"), 201);
    QTRY_COMPARE(m_server->packets(IPacket::InputStreamType).size(), 2);
    QCOMPARE(m_log->count("overflow"), 1);
    const auto request = m_server->packets(IPacket::InputStreamType).at(1).staticCast<PingPacket>();
    QCOMPARE(request->type(), int(IPacket::PingPacketType));
    QCOMPARE(request->frameCount(), -1.0f);
    QCOMPARE(m_queue->packets.size(), 100);
}

void tst_huxVideoReceiverWorker::supersededFramesAreNoLoss()
{
    // An image codec's every frame is a key frame: each one prunes the older
    // ones, which the decoder need not show. That is no loss to warn about.
    QVERIFY(waitForBothStreams());
    const messageRecorder messages;
    QList<QSharedPointer<FramePacket>> frames;
    QList<const IPacket *> toSend;
    for (int i = 0; i < 13; ++i) {
        frames.append(plainFrame(16));
        frames.last()->setIsIntraCoded(i == 12);
        toSend.append(frames.last().data());
    }
    QVERIFY(m_server->send(IPacket::VideoStreamType, toSend));

    QTRY_COMPARE(m_log->count("packetReady"), 13);
    QCOMPARE(m_queue->packets.size(), 1);
    QCOMPARE(m_log->count("overflow"), 0);
    QCOMPARE(messages.matching(QtWarningMsg, QStringLiteral("Dropped")).size(), 0);
}

void tst_huxVideoReceiverWorker::discardsOtherPacketsOnVideo()
{
    QVERIFY(waitForBothStreams());
    WindowPacket window;
    QuitPacket quit;
    const QSharedPointer<FramePacket> frame = plainFrame(16);
    QTest::ignoreMessage(QtWarningMsg, "Not a frame packet");
    QTest::ignoreMessage(QtWarningMsg, "Not a frame packet");
    QVERIFY(m_server->send(IPacket::VideoStreamType, { &window, &quit, frame.data() }));

    QTRY_COMPARE(m_log->count("packetReady"), 1);
    QCOMPARE(m_queue->packets.size(), 1);
    QCOMPARE(m_log->count("quit"), 0);
}

// The server pings at least once a second, whatever its window does: a
// video connection that brings nothing for the silence limit is lost, and
// each packet puts that off by a whole limit.
void tst_huxVideoReceiverWorker::silentConnectionIsLost()
{
    constexpr int LimitMs = 2000;
    constexpr int PingAfterMs = 500;
    m_server = std::make_unique<scriptedServer>(IPacket::UseNewestStreamVersion);
    QVERIFY(m_server->listen());
    createClient(IPacket::UseNewestStreamVersion, m_server->port());
    m_receiver->setSilenceLimit(LimitMs);
    m_log->watch(m_receiver.data(), &huxVideoReceiverWorker::connectionLost, "lost");
    QElapsedTimer sinceConnected;
    connect(m_receiver, &huxVideoReceiverWorker::connectionEstablished, this,
            [&sinceConnected] { sinceConnected.start(); });
    startVideo();
    QTRY_VERIFY(m_server->connection(IPacket::VideoStreamType) && sinceConnected.isValid());

    QTest::qWait(PingAfterMs);
    PingPacket ping;
    ping.setServerTimestamp(1);
    QVERIFY(m_server->send(IPacket::VideoStreamType, { &ping }));
    QElapsedTimer sincePing;
    sincePing.start();
    if (m_log->count("lost") > 0 || sinceConnected.elapsed() >= LimitMs)
        QSKIP("the machine took longer than the silence limit to send the ping");
    QTRY_COMPARE_WITH_TIMEOUT(m_log->count("lost"), 1, 10 * LimitMs);
    // a coarse timer may run out up to 5 % early; without the ping it would
    // have run out PingAfterMs before
    QVERIFY2(sincePing.elapsed() >= LimitMs * 19 / 20,
             qPrintable(QString::number(sincePing.elapsed())));
    QCOMPARE(m_log->arguments("lost").first().first().toInt(), LimitMs);
    QCOMPARE(m_log->count("latency"), 1);
}

QTEST_GUILESS_MAIN(tst_huxVideoReceiverWorker)
#include "tst_huxVideoReceiverWorker.moc"
