#include "messageRecorder.h"
#include "serverTestSupport.h"

#include "CursorPacket.h"
#include "HeaderPacket.h"
#include "KeyboardPacket.h"
#include "PingPacket.h"
#include "QuitPacket.h"
#include "StudyPacket.h"
#include "ViewerPacket.h"
#include "huxAdmissionSecret.h"
#include "huxCursorManager.h"
#include "huxRemoteWindowServer.h"
#include "huxSettingsManager.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>
#include <vector>

namespace {

QByteArray bytesOf(const IPacket &packet)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    packet.writePacket(&buffer, IPacket::NewestStreamVersion);
    return buffer.data();
}

QByteArray headerBytes(const QUuid &uuid, int streamType,
                       const QByteArray &secret = QByteArray(),
                       int streamVersion = IPacket::NewestStreamVersion)
{
    HeaderPacket header;
    header.setClientUuid(uuid);
    header.setStreamType(IPacket::e_StreamType(streamType));
    header.setStreamVersion(streamVersion);
    header.setAdmissionSecret(secret);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    header.writePacket(&buffer, streamVersion);
    return buffer.data();
}

using ViewerChange = QPair<int, int>; // ViewerPacket::ViewerChange, clients in the session

// What the client's next packet tells of viewers; (-1, -1) when none or another kind came.
ViewerChange nextViewerChange(StreamTestClient &client)
{
    const std::unique_ptr<IPacket> packet = client.nextPacket();
    if (!packet || packet->type() != IPacket::ViewerPacketType)
        return { -1, -1 };
    const auto *viewer = static_cast<ViewerPacket *>(packet.get());
    return { viewer->change(), viewer->viewerCount() };
}

// The change and the user name of the client's next packet, when it is a viewer packet.
QPair<int, QString> nextViewerName(StreamTestClient &client)
{
    const std::unique_ptr<IPacket> packet = client.nextPacket();
    if (!packet || packet->type() != IPacket::ViewerPacketType)
        return { -1, QStringLiteral("<no viewer packet>") };
    const auto *viewer = static_cast<ViewerPacket *>(packet.get());
    return { viewer->change(), viewer->userName() };
}

ViewerChange joined(int clients)
{
    return { ViewerPacket::ViewerJoined, clients };
}

ViewerChange left(int clients)
{
    return { ViewerPacket::ViewerLeft, clients };
}

const QUuid admittedUuid = QUuid::fromString(QStringLiteral("{6d1b7c7e-2a4f-4f0e-9a51-0b3c2d4e5f60}"));
const QUuid otherUuid = QUuid::fromString(QStringLiteral("{0f1e2d3c-4b5a-4697-8877-665544332211}"));

// Counts the connections it accepts.
class acceptCountingServer : public huxRemoteWindowServer
{
public:
    int accepted = 0;

protected:
    void incomingConnection(qintptr socketDescriptor) override
    {
        ++accepted;
        huxRemoteWindowServer::incomingConnection(socketDescriptor);
    }
};

} // namespace

// Sessions over real loopback input streams: pairing, refusals, master and
// quit reasons, the signals that tell the host the session is over.
class tst_huxRemoteWindowServerSession : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void inactivityQuitsEveryClient();
    void inputArmsInactivityTimer();
    void sessionTimeoutIsBounded_data();
    void sessionTimeoutIsBounded();
    void masterLeavingEndsOtherSessions();
    void otherClientLeavingSendsNothing();
    void waitForFirstClient_data();
    void waitForFirstClient();
    void cursorChangesReachEveryClient();
    void interactionStopsAndResumes();
    void refusesBadFirstPacket_data();
    void refusesBadFirstPacket();
    void refusesSecondStreamOfOneType();
    void refusesHeaderWithoutValidSecret_data();
    void refusesHeaderWithoutValidSecret();
    void secretAdmitsOneClientsPairOnly();
    void refusedPeerGetsNoFrameAndDrivesNothing();
    void onePeersRefusalsAreSummarized();
    void acceptsHeaderInTwoPieces();
    void destructorStopsThreadWaitingForHeader();
    void endingSessionClosesNewConnections_data();
    void endingSessionClosesNewConnections();
    void masterIsToldOfViewersJoiningAndLeaving();
    void masterIsToldWhoJoins_data();
    void masterIsToldWhoJoins();
    void fullSessionTurnsTheNextClientAway_data();
    void fullSessionTurnsTheNextClientAway();

private:
    // A server on a loopback port, made after the settings of the test.
    void startServer();
    std::unique_ptr<StreamTestClient> pairedClient();

    QWidget *m_window = nullptr;
    huxRemoteWindowServer *m_server = nullptr;
};

void tst_huxRemoteWindowServerSession::init()
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    QVERIFY(settings->setValue(huxSettings::Telvora::clientConnectTimeoutMillisec, 0));
    QVERIFY(settings->setValue(huxSettings::Telvora::sessionTimeout, 0));
    m_window = new QWidget;
    m_window->resize(320, 240);
}

void tst_huxRemoteWindowServerSession::cleanup()
{
    delete m_server;
    m_server = nullptr;
    delete m_window;
    m_window = nullptr;
}

void tst_huxRemoteWindowServerSession::startServer()
{
    m_server = new huxRemoteWindowServer;
    m_server->setWidget(m_window, nullptr);
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
}

std::unique_ptr<StreamTestClient> tst_huxRemoteWindowServerSession::pairedClient()
{
    auto client = std::make_unique<StreamTestClient>(m_server->serverPort(), QUuid::createUuid());
    admitTestClient(*m_server, client->uuid());
    if (!client->open() || !client->awaitPaired(*m_server))
        return nullptr;
    return client;
}

void tst_huxRemoteWindowServerSession::inactivityQuitsEveryClient()
{
    startServer();
    const auto first = pairedClient();
    const auto second = pairedClient();
    QVERIFY(first && second);
    QCOMPARE(nextViewerChange(*first), joined(2));
    QSignalSpy requested(m_server, &huxRemoteWindowServer::quitReasonRequested);

    m_server->onInactivityDetected();

    QCOMPARE(requested.count(), 1);
    QCOMPARE(requested.first().first().toInt(), int(QuitPacket::QuitOnInactivity));
    QCOMPARE(nextQuitReason(*first), int(QuitPacket::QuitOnInactivity));
    QCOMPARE(nextQuitReason(*second), int(QuitPacket::QuitOnInactivity));
}

void tst_huxRemoteWindowServerSession::inputArmsInactivityTimer()
{
    huxSettingsManager *settings = huxSettingsManager::instance();
    QVERIFY(settings->setValue(huxSettings::Telvora::sessionTimeout, 1));
    startServer();
    QCOMPARE(m_server->sessionTimeoutMs(), 60000);
    const auto client = pairedClient();
    QVERIFY(client);
    // a connection alone arms nothing
    QVERIFY(!activeTimerWithInterval(*m_server, 60000));

    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QVERIFY(client->send(KeyboardPacket(&key)));
    QTRY_VERIFY(activeTimerWithInterval(*m_server, 60000));

    // a new timeout applies from the next input on
    QVERIFY(settings->setValue(huxSettings::Telvora::sessionTimeout, 2));
    QCOMPARE(m_server->sessionTimeoutMs(), 120000);
    QVERIFY(activeTimerWithInterval(*m_server, 60000));
    QVERIFY(client->send(KeyboardPacket(&key)));
    QTRY_VERIFY(activeTimerWithInterval(*m_server, 120000));
}

void tst_huxRemoteWindowServerSession::sessionTimeoutIsBounded_data()
{
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("expectedMs");

    QTest::newRow("an hour") << 60 << 3600000;
    QTest::newRow("largest that fits") << 35791 << 2147460000;
    // minutes x 60000 beyond an int: the longest time a timer takes
    QTest::newRow("beyond an int") << 35792 << std::numeric_limits<int>::max();
    QTest::newRow("largest setting")
        << std::numeric_limits<int>::max() << std::numeric_limits<int>::max();
    QTest::newRow("off") << 0 << 0;
    QTest::newRow("negative is off") << -3 << 0;
}

void tst_huxRemoteWindowServerSession::sessionTimeoutIsBounded()
{
    QFETCH(int, minutes);
    QFETCH(int, expectedMs);

    huxSettingsManager *settings = huxSettingsManager::instance();
    QVERIFY(settings->setValue(huxSettings::Telvora::sessionTimeout, minutes));
    startServer();
    QCOMPARE(m_server->sessionTimeoutMs(), expectedMs);
    // and the same through a change while the server runs
    QVERIFY(settings->setValue(huxSettings::Telvora::sessionTimeout, 1));
    QCOMPARE(m_server->sessionTimeoutMs(), 60000);
    QVERIFY(settings->setValue(huxSettings::Telvora::sessionTimeout, minutes));
    QCOMPARE(m_server->sessionTimeoutMs(), expectedMs);
}

void tst_huxRemoteWindowServerSession::masterLeavingEndsOtherSessions()
{
    startServer();
    QSignalSpy allGone(m_server, &huxRemoteWindowServer::clientsDisconnected);
    auto master = pairedClient();
    const auto other = pairedClient();
    QVERIFY(master && other);

    master->close();
    QCOMPARE(nextQuitReason(*other), int(QuitPacket::QuitOnMasterLeft));
    QCOMPARE(allGone.count(), 0);

    other->close();
    QTRY_COMPARE(allGone.count(), 1);
}

void tst_huxRemoteWindowServerSession::otherClientLeavingSendsNothing()
{
    startServer();
    QSignalSpy allGone(m_server, &huxRemoteWindowServer::clientsDisconnected);
    const auto master = pairedClient();
    auto other = pairedClient();
    QVERIFY(master && other);
    QCOMPARE(nextViewerChange(*master), joined(2));

    // the master hears that a viewer left, and nothing more
    other->close();
    QCOMPARE(nextViewerChange(*master), left(1));
    QVERIFY(!master->nextPacket(500));
    QCOMPARE(allGone.count(), 0);

    // a client joining now is not the master: the master's leaving still
    // ends its session
    const auto late = pairedClient();
    QVERIFY(late);
    master->close();
    QCOMPARE(nextQuitReason(*late), int(QuitPacket::QuitOnMasterLeft));
}

void tst_huxRemoteWindowServerSession::waitForFirstClient_data()
{
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<bool>("clientComes");
    QTest::addColumn<int>("expectedSignals");

    QTest::newRow("no client in time") << 300 << false << 1;
    // far longer than the pairing takes on a busy machine
    QTest::newRow("client paired in time") << 60000 << true << 0;
    QTest::newRow("wait disabled") << 0 << false << 0;
}

void tst_huxRemoteWindowServerSession::waitForFirstClient()
{
    QFETCH(int, waitMs);
    QFETCH(bool, clientComes);
    QFETCH(int, expectedSignals);

    QVERIFY(huxSettingsManager::instance()->setValue(
        huxSettings::Telvora::clientConnectTimeoutMillisec, waitMs));
    if (expectedSignals > 0)
        QTest::ignoreMessage(QtWarningMsg, "No client connections were made... closing.");
    startServer();
    QSignalSpy notConnected(m_server, &huxRemoteWindowServer::clientDidNotConnect);
    // the wait runs from the start
    QCOMPARE(activeTimerWithInterval(*m_server, waitMs) != nullptr, waitMs > 0);
    if (expectedSignals > 0) {
        QTRY_COMPARE(notConnected.count(), expectedSignals);
        return;
    }
    if (clientComes) {
        const auto client = pairedClient();
        QVERIFY(client);
        // the wait ended with the pairing: nothing is left to run out
        QVERIFY(!activeTimerWithInterval(*m_server, waitMs));
    } else {
        QTest::qWait(800); // no wait is armed: nothing would come later either
    }
    QCOMPARE(notConnected.count(), 0);
}

void tst_huxRemoteWindowServerSession::cursorChangesReachEveryClient()
{
    startServer();
    const auto first = pairedClient();
    const auto second = pairedClient();
    QVERIFY(first && second);
    QCOMPARE(nextViewerChange(*first), joined(2));

    huxCursorManager::instance()->setCursor(huxCursorManager::PanCursor);
    huxCursorManager::instance()->restoreCursor();

    for (StreamTestClient *client : { first.get(), second.get() }) {
        for (const auto &expected :
             { qMakePair(huxCursorManager::PanCursor, huxCursorManager::SetCursor),
               qMakePair(huxCursorManager::ArrowCursor, huxCursorManager::RestoreCursor) }) {
            const std::unique_ptr<IPacket> packet = client->nextPacket();
            QVERIFY(packet);
            QCOMPARE(packet->type(), int(IPacket::CursorPacketType));
            const auto *cursor = static_cast<CursorPacket *>(packet.get());
            QCOMPARE(int(cursor->cursorType()), int(expected.first));
            QCOMPARE(int(cursor->actionType()), int(expected.second));
        }
    }
}

void tst_huxRemoteWindowServerSession::interactionStopsAndResumes()
{
    startServer();
    const auto client = pairedClient();
    QVERIFY(client);
    QSignalSpy resumed(m_server, &huxRemoteWindowServer::interactionResumed);
    QSignalSpy stopped(m_server, &huxRemoteWindowServer::interactionStopped);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    for (int i = 0; i < 4; ++i) {
        QVERIFY(client->send(KeyboardPacket(&key)));
        QTest::qWait(200);
    }
    QCOMPARE(resumed.count(), 1);
    QCOMPARE(stopped.count(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(stopped.count(), 1, 10000);

    // a ping is no interaction: the server has handled it once it reports
    // the study asked for after it on the same connection
    PingPacket ping;
    QVERIFY(client->send(ping));
    QVERIFY(client->awaitPaired(*m_server));
    QCOMPARE(resumed.count(), 1);
    QVERIFY(client->send(KeyboardPacket(&key)));
    QTRY_COMPARE(resumed.count(), 2);
}

void tst_huxRemoteWindowServerSession::refusesBadFirstPacket_data()
{
    QTest::addColumn<QByteArray>("firstBytes");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<int>("expectedFailures");

    QTest::newRow("header without client UUID")
        << headerBytes(QUuid(), IPacket::InputStreamType)
        << QStringLiteral("Bad header packet.*no client UUID") << 1;
    QTest::newRow("ping instead of a header")
        << bytesOf(PingPacket()) << QStringLiteral("^Bad header packet.$") << 1;
    QTest::newRow("unknown stream type")
        << headerBytes(QUuid::createUuid(), 0) << QStringLiteral("Unknown stream type 0") << 0;
}

void tst_huxRemoteWindowServerSession::refusesBadFirstPacket()
{
    QFETCH(QByteArray, firstBytes);
    QFETCH(QString, warning);
    QFETCH(int, expectedFailures);

    startServer();
    QSignalSpy failures(m_server, &huxRemoteWindowServer::clientConnectionFailure);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    StreamTestClient client(m_server->serverPort(), QUuid());
    QVERIFY(client.openWithRawHeader(firstBytes));
    QVERIFY(client.waitForServerClose());
    if (expectedFailures > 0) {
        QTRY_COMPARE(failures.count(), expectedFailures);
    } else {
        QTest::qWait(100); // a failure would be reported by now, however late
        QCOMPARE(failures.count(), 0);
    }
}

void tst_huxRemoteWindowServerSession::refusesSecondStreamOfOneType()
{
    startServer();
    const auto client = pairedClient();
    QVERIFY(client);
    QSignalSpy failures(m_server, &huxRemoteWindowServer::clientConnectionFailure);

    // a second secret of its own gets the connection past admission to the pairing
    const QByteArray secondSecret = huxAdmissionSecret::generate();
    QVERIFY(m_server->admitClient(secondSecret));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing a second connection"));
    StreamTestClient duplicate(m_server->serverPort(), client->uuid());
    duplicate.setAdmissionSecret(secondSecret);
    QVERIFY(duplicate.open());
    QVERIFY(duplicate.waitForServerClose());
    QTRY_COMPARE(failures.count(), 1);

    // the first connection still serves
    QVERIFY(client->awaitPaired(*m_server));
    m_server->onInactivityDetected();
    QCOMPARE(nextQuitReason(*client), int(QuitPacket::QuitOnInactivity));
}

void tst_huxRemoteWindowServerSession::refusesHeaderWithoutValidSecret_data()
{
    QTest::addColumn<QByteArray>("firstBytes");

    const QByteArray admitted = testSecretFor(admittedUuid);
    QTest::newRow("legacy header (version 123)") << legacyInputHeaderBytes();
    QTest::newRow("header of version 124")
        << headerBytes(admittedUuid, IPacket::InputStreamType, admitted,
                       IPacket::VersionedHeaderStreamVersion);
    QTest::newRow("no secret") << headerBytes(admittedUuid, IPacket::InputStreamType);
    QTest::newRow("secret never admitted")
        << headerBytes(admittedUuid, IPacket::InputStreamType, huxAdmissionSecret::generate());
    QByteArray oneBitOff = admitted;
    oneBitOff[31] = char(oneBitOff.at(31) ^ 1);
    QTest::newRow("admitted secret with one bit changed")
        << headerBytes(admittedUuid, IPacket::InputStreamType, oneBitOff);
}

// Only a client the broker sent gets past the header: everything else is
// closed before a worker exists, and the host hears of a failed connection.
void tst_huxRemoteWindowServerSession::refusesHeaderWithoutValidSecret()
{
    QFETCH(QByteArray, firstBytes);

    startServer();
    admitTestClient(*m_server, admittedUuid);
    QSignalSpy failures(m_server, &huxRemoteWindowServer::clientConnectionFailure);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Refused a connection without a valid admission secret"));
    StreamTestClient client(m_server->serverPort(), admittedUuid);
    QVERIFY(client.openWithRawHeader(firstBytes));
    QVERIFY(client.waitForServerClose());
    QTRY_COMPARE(failures.count(), 1);
}

void tst_huxRemoteWindowServerSession::secretAdmitsOneClientsPairOnly()
{
    startServer();
    admitTestClient(*m_server, admittedUuid);
    QSignalSpy failures(m_server, &huxRemoteWindowServer::clientConnectionFailure);
    const auto refusal = QRegularExpression("Refused a connection without a valid admission secret");

    StreamTestClient input(m_server->serverPort(), admittedUuid, IPacket::InputStreamType);
    QVERIFY(input.open());
    QVERIFY(input.awaitPaired(*m_server));

    // another client that learnt the secret is refused while the first is in
    QTest::ignoreMessage(QtWarningMsg, refusal);
    StreamTestClient thief(m_server->serverPort(), otherUuid, IPacket::VideoStreamType);
    thief.setAdmissionSecret(testSecretFor(admittedUuid));
    QVERIFY(thief.open());
    QVERIFY(thief.waitForServerClose());
    QTRY_COMPARE(failures.count(), 1);
    // the client itself is not disturbed by it
    QVERIFY(input.awaitPaired(*m_server));
}

// A peer without a valid secret sees no byte of the session and moves nothing in it.
void tst_huxRemoteWindowServerSession::refusedPeerGetsNoFrameAndDrivesNothing()
{
    startServer();
    QSignalSpy studies(m_server, &huxRemoteWindowServer::studyOpenRequested);
    QSignalSpy resumed(m_server, &huxRemoteWindowServer::interactionResumed);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Refused a connection without a valid admission secret"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Refused a connection without a valid admission secret"));

    // one after the other: the test's message handler takes one warning at a time
    StreamTestClient video(m_server->serverPort(), otherUuid, IPacket::VideoStreamType);
    QVERIFY(video.open());
    QVERIFY(video.waitForServerClose());
    StreamTestClient input(m_server->serverPort(), otherUuid, IPacket::InputStreamType);
    QVERIFY(input.open());
    // input right behind the header, before the server could have closed the
    // connection (a write after it did fails, which changes nothing)
    StudyPacket study;
    study.setStudyInstanceUID(QByteArrayLiteral("1.2.3"));
    input.send(study);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    input.send(KeyboardPacket(&key));
    QVERIFY(input.waitForServerClose());
    QCOMPARE(video.socket().bytesAvailable(), qint64(0));
    QCOMPARE(input.socket().bytesAvailable(), qint64(0));
    QTest::qWait(200); // anything replayed would be delivered by now
    QCOMPARE(studies.count(), 0);
    QCOMPARE(resumed.count(), 0);
}

// A peer that sends bad headers, or comes without an admission secret, again
// and again: each refusal is reported to the host, but the log tells each
// kind's first five and counts the rest, so that the session's log (which
// the broker bounds) keeps room for what else happens.
void tst_huxRemoteWindowServerSession::onePeersRefusalsAreSummarized()
{
    constexpr int Rounds = 8;
    startServer();
    QSignalSpy failures(m_server, &huxRemoteWindowServer::clientConnectionFailure);
    testSupport::messageRecorder recorder;
    for (int i = 0; i < Rounds; ++i) {
        StreamTestClient badHeader(m_server->serverPort(), QUuid());
        QVERIFY(badHeader.openWithRawHeader(bytesOf(PingPacket())));
        QVERIFY(badHeader.waitForServerClose());
        StreamTestClient unadmitted(m_server->serverPort(), QUuid::createUuid());
        QVERIFY(unadmitted.open());
        QVERIFY(unadmitted.waitForServerClose());
    }
    QTRY_COMPARE(failures.count(), 2 * Rounds);
    const auto count = [&recorder](const QString &text) {
        return recorder.lines().filter(text).size();
    };
    QCOMPARE(count(QStringLiteral("telvora.app: Bad header packet.")), 5);
    QCOMPARE(count(QStringLiteral("Refused a connection without a valid admission secret")), 5);

    // the counts of the interval that runs when the session ends are not lost
    delete m_server;
    m_server = nullptr;
    QStringList summaries = recorder.lines().filter(QStringLiteral(" more "));
    summaries.sort();
    QCOMPARE(summaries,
             QStringList({ "telvora.app: 3 more bad header packets from 127.0.0.1 in the last "
                           "minute",
                           "telvora.app: 3 more connections without a valid admission secret from "
                           "127.0.0.1 in the last minute" }));
}

void tst_huxRemoteWindowServerSession::acceptsHeaderInTwoPieces()
{
    startServer();
    admitTestClient(*m_server, admittedUuid);
    // the header comes in two pieces, 100 ms apart
    const QByteArray header =
        headerBytes(admittedUuid, IPacket::InputStreamType, testSecretFor(admittedUuid));
    StreamTestClient client(m_server->serverPort(), admittedUuid);
    QVERIFY(client.openWithRawHeader(header.left(20)));
    QTest::qWait(100);
    QCOMPARE(client.socket().write(header.mid(20)), qint64(header.size() - 20));
    QVERIFY(client.awaitPaired(*m_server));

    m_server->onInactivityDetected();
    QCOMPARE(nextQuitReason(client), int(QuitPacket::QuitOnInactivity));
}

void tst_huxRemoteWindowServerSession::destructorStopsThreadWaitingForHeader()
{
    // the destructor waits this long for each connection thread, at most
    constexpr int ThreadStopWaitMs = 5000;
    acceptCountingServer *server = new acceptCountingServer;
    m_server = server;
    m_server->setWidget(m_window, nullptr);
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    StreamTestClient silent(m_server->serverPort(), QUuid::createUuid());
    QVERIFY(silent.openWithRawHeader(QByteArray()));
    // accepted: its connection thread waits for a header
    QTRY_COMPARE(server->accepted, 1);

    // The thread ends when asked to, and the destructor returns as it ends:
    // a thread that did not would be waited for and then left running, which
    // the destructor reports. The clock guards against a hang only.
    testSupport::messageRecorder messages;
    QElapsedTimer clock;
    clock.start();
    delete m_server;
    m_server = nullptr;
    QVERIFY2(clock.elapsed() < 10 * ThreadStopWaitMs, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(
        messages.matching(QtWarningMsg, QStringLiteral("Connection thread still running")).size(),
        0);
    QVERIFY(silent.waitForServerClose());
}

void tst_huxRemoteWindowServerSession::endingSessionClosesNewConnections_data()
{
    QTest::addColumn<bool>("acceptedBeforeTheEnd");
    QTest::newRow("connecting after the end") << false;
    QTest::newRow("accepted before the end, header after") << true;
}

// A client that comes while the host ends the session must not wait for
// pictures that never come: its connection closes at once.
void tst_huxRemoteWindowServerSession::endingSessionClosesNewConnections()
{
    QFETCH(bool, acceptedBeforeTheEnd);
    acceptCountingServer server;
    server.setWidget(m_window, nullptr);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // the host ends the session when its last client leaves, as the demo server does
    connect(&server, &huxRemoteWindowServer::clientsDisconnected, &server,
            [&server] { server.closeNewConnections(); });
    QSignalSpy ended(&server, &huxRemoteWindowServer::clientsDisconnected);

    StreamTestClient first(server.serverPort(), QUuid::createUuid());
    admitTestClient(server, first.uuid());
    QVERIFY(first.open());
    QVERIFY(first.awaitPaired(server));
    StreamTestClient late(server.serverPort(), QUuid::createUuid());
    admitTestClient(server, late.uuid());
    if (acceptedBeforeTheEnd) {
        // its thread waits for the header while the session ends
        QVERIFY(late.openWithRawHeader(QByteArray()));
        QTRY_COMPARE(server.accepted, 2);
    }
    first.close();
    QTRY_COMPARE(ended.count(), 1);

    if (acceptedBeforeTheEnd) {
        const QByteArray header =
            headerBytes(late.uuid(), IPacket::InputStreamType, testSecretFor(late.uuid()));
        QCOMPARE(late.socket().write(header), qint64(header.size()));
        QVERIFY(late.socket().flush());
    } else {
        QVERIFY(late.open());
    }
    QVERIFY(late.waitForServerClose());
    // it never joined the table: no second end of the session
    QCOMPARE(ended.count(), 1);
}

// The master hears of each viewer, and the host learns each new number of
// viewers (the master not counted) once.
void tst_huxRemoteWindowServerSession::masterIsToldOfViewersJoiningAndLeaving()
{
    startServer();
    QSignalSpy viewerCounts(m_server, &huxRemoteWindowServer::viewerCountChanged);
    const auto counts = [&viewerCounts] {
        QList<int> told;
        for (const QList<QVariant> &arguments : qAsConst(viewerCounts))
            told << arguments.at(0).toInt();
        return told;
    };
    const auto master = pairedClient();
    QVERIFY(master);
    auto first = pairedClient();
    QVERIFY(first);
    QCOMPARE(nextViewerChange(*master), joined(2));
    auto second = pairedClient();
    QVERIFY(second);
    QCOMPARE(nextViewerChange(*master), joined(3));
    QCOMPARE(counts(), QList<int>({ 1, 2 }));
    QCOMPARE(m_server->viewerCount(), 2);

    first->close();
    QCOMPARE(nextViewerChange(*master), left(2));
    second->close();
    QCOMPARE(nextViewerChange(*master), left(1));
    QCOMPARE(counts(), QList<int>({ 1, 2, 1, 0 }));

    // the viewers were told of nobody: the first packet a late one gets is
    // a cursor change, which every client gets
    const auto late = pairedClient();
    QVERIFY(late);
    QCOMPARE(nextViewerChange(*master), joined(2));
    QCOMPARE(counts(), QList<int>({ 1, 2, 1, 0, 1 }));
    huxCursorManager::instance()->setCursor(huxCursorManager::PanCursor);
    huxCursorManager::instance()->restoreCursor();
    const std::unique_ptr<IPacket> packet = late->nextPacket();
    QVERIFY(packet);
    QCOMPARE(packet->type(), int(IPacket::CursorPacketType));
}

void tst_huxRemoteWindowServerSession::masterIsToldWhoJoins_data()
{
    QTest::addColumn<int>("masterVersion");
    QTest::addColumn<QString>("toldName");
    QTest::newRow("master of 126") << int(IPacket::ViewerNameStreamVersion) << "jdoe";
    QTest::newRow("master of 125: no name") << int(IPacket::AdmissionStreamVersion) << "";
}

// The user the broker admitted a viewer for reaches the master with the
// viewer's joining and leaving, when the master's version carries names.
void tst_huxRemoteWindowServerSession::masterIsToldWhoJoins()
{
    QFETCH(int, masterVersion);
    QFETCH(QString, toldName);

    startServer();
    StreamTestClient master(m_server->serverPort(), QUuid::createUuid());
    admitTestClient(*m_server, master.uuid());
    QVERIFY(master.openWithRawHeader(headerBytes(master.uuid(), IPacket::InputStreamType,
                                                 testSecretFor(master.uuid()), masterVersion)));
    QVERIFY(master.awaitPaired(*m_server));

    const QByteArray secret = huxAdmissionSecret::generate();
    QVERIFY(m_server->admitClient(secret, QStringLiteral("jdoe")));
    StreamTestClient viewer(m_server->serverPort(), QUuid::createUuid());
    viewer.setAdmissionSecret(secret);
    QVERIFY(viewer.open());
    QVERIFY(viewer.awaitPaired(*m_server));
    QCOMPARE(nextViewerName(master), qMakePair(int(ViewerPacket::ViewerJoined), toldName));
    viewer.close();
    QCOMPARE(nextViewerName(master), qMakePair(int(ViewerPacket::ViewerLeft), toldName));
}

void tst_huxRemoteWindowServerSession::fullSessionTurnsTheNextClientAway_data()
{
    QTest::addColumn<int>("limit"); // 0: the default
    QTest::addColumn<int>("clientsLetIn");

    QTest::newRow("default: four") << 0 << 4;
    QTest::newRow("two") << 2 << 2;
    QTest::newRow("below one: the master alone") << -3 << 1;
}

void tst_huxRemoteWindowServerSession::fullSessionTurnsTheNextClientAway()
{
    QFETCH(int, limit);
    QFETCH(int, clientsLetIn);

    huxSettingsManager *settings = huxSettingsManager::instance();
    const huxSettings::Setting &setting = huxSettings::Telvora::maxViewersPerSession;
    const auto restore = qScopeGuard([&] { settings->setValue(setting, setting.defaultValue()); });
    if (limit != 0) {
        QVERIFY(settings->setValue(setting, limit));
        if (limit < 1)
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Setting telvora/maxViewersPerSession = "
                                                           "%1 out of range 1..2147483647; using 1")
                                                .arg(limit)));
    }
    startServer();
    QSignalSpy failures(m_server, &huxRemoteWindowServer::clientConnectionFailure);
    std::vector<std::unique_ptr<StreamTestClient>> clients;
    for (int i = 0; i < clientsLetIn; ++i) {
        clients.push_back(pairedClient());
        QVERIFY(clients.back());
        if (i > 0)
            QCOMPARE(nextViewerChange(*clients.front()), joined(i + 1));
    }

    // the next client's video connection comes first, then its input connection
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Session full: client .* refused; %1 "
                                                           "clients are in the session")
                                                .arg(clientsLetIn)));
    const QUuid uuid = QUuid::createUuid();
    admitTestClient(*m_server, uuid);
    StreamTestClient video(m_server->serverPort(), uuid, IPacket::VideoStreamType);
    QVERIFY(video.open());
    StreamTestClient input(m_server->serverPort(), uuid, IPacket::InputStreamType);
    QVERIFY(input.open());
    QCOMPARE(nextQuitReason(input), int(QuitPacket::QuitOnSessionFull));
    // the reason, then the end of the input stream; the video connection
    // stays until the client, told why, closes it
    QVERIFY(input.waitForServerClose());
    QCOMPARE(video.socket().state(), QAbstractSocket::ConnectedState);
    video.close();

    // a viewer leaving makes room for the next one
    if (clientsLetIn > 1) {
        clients.back()->close();
        QCOMPARE(nextViewerChange(*clients.front()), left(clientsLetIn - 1));
        const auto next = pairedClient();
        QVERIFY(next);
        QCOMPARE(nextViewerChange(*clients.front()), joined(clientsLetIn));
    }
    // a refusal is no failure of the connection
    QCOMPARE(failures.count(), 0);
}

QTEST_MAIN(tst_huxRemoteWindowServerSession)
#include "tst_huxRemoteWindowServerSession.moc"
