// Whole sessions: the controller against the telvora-broker program and the
// demo session server (tools/), all on loopback.

#include "controllerTestSupport.h"

#include "huxAdmissionSecret.h"
#include "huxClientOfBroker.h"
#include "huxAdmissionSecret.h"
#include "huxRemoteWindowServer.h"
#include "huxTlsFingerprint.h"
#include "tlsTestSupport.h"
#include "huxSharedImageBuffer.h"
#include "huxStandardMessages.h"
#include "huxTelvoraClientController.h"
#include "huxVideoDecoderWorker.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace testSupport;

namespace {

const QSize WindowSize(800, 600);
const QRegularExpression ShortSessionId(QStringLiteral("^Connected to session (\\d{8})$"));
constexpr int ConnectTimeoutMs = 40000;
// a session server starts, logs a line or ends within this even on a busy
// machine: only a hang takes longer
constexpr int ProgramWaitMs = 60000;

/*!
 * One client: its session window, the picture record its decoder fills and
 * its controller. The image decoder is chosen, so that pictures arrive as
 * BGRA pixels without an OpenGL context of the client's own.
 */
struct sessionClient
{
    sessionClient(const QString &host, quint16 port, bool bypassBroker)
    {
        window.resize(WindowSize);
        controller.setMessageBoxPresenter(boxes.presenter());
        // the server is new to this client: its certificate is accepted on first use
        controller.setQuestionPresenter([this](const huxClientMessageBox &question) {
            trustQuestions.append(question.text());
            return true;
        });
        controller.setClientType(QStringLiteral("telvora-server-desktop"));
        controller.setClientScreenSize(QSize(1920, 1080));
        controller.setClientSize(WindowSize);
        controller.setBrokerHost(host);
        controller.setBrokerPort(port);
        controller.setTelvoraClientWidget(&window);
        controller.setVideoDecoderType(huxVideoDecoderWorker::ImageDecoder);
        controller.setBypassBroker(bypassBroker);
        controller.setSharedImageBuffer(pictures);
    }

    QSize pictureWindowSize()
    {
        QMutexLocker lock(&pictures->mutex);
        return pictures->windowSize;
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const QVariantList &arguments : messageSpy)
            texts.append(arguments.first().toString());
        return texts;
    }

    //! Without the line of a certificate question, which only the first test of a broker sees.
    QStringList messagesAfterTrust() const
    {
        QStringList texts = messages();
        if (!texts.isEmpty() && texts.first().startsWith(QStringLiteral("Asking ")))
            texts.removeFirst();
        return texts;
    }

    QString sessionId() const
    {
        const QStringList texts = messages();
        for (const QString &text : texts) {
            const QRegularExpressionMatch match = ShortSessionId.match(text);
            if (match.hasMatch())
                return match.captured(1);
        }
        return QString();
    }

    testSessionWindow window;
    const QSharedPointer<huxSharedImageBuffer> pictures =
        QSharedPointer<huxSharedImageBuffer>::create();
    messageBoxLog boxes;
    QStringList trustQuestions;
    huxTelvoraClientController controller;
    QSignalSpy connected { &controller, &huxTelvoraClientController::connectedToServer };
    QSignalSpy failed { &controller, &huxTelvoraClientController::connectionFailed };
    QSignalSpy quitRequested { &controller, &huxTelvoraClientController::quitRequested };
    QSignalSpy forceQuit { &controller, &huxTelvoraClientController::forceQuit };
    QSignalSpy messageSpy { &controller, &huxTelvoraClientController::showMessage };
};

} // namespace

class tst_huxTelvoraClientControllerSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void newSessionThroughTheBroker();
    void joinedClientSeesTheSharingClientLeave();
    void joiningAnUnknownSession();
    void refusalsTellTheirCause_data();
    void refusalsTellTheirCause();
    void sessionBeyondTheBrokersBoundsIsToldInItsWords();
    void directSessionWithoutBroker();
    void endingSessionServerSendsTheClientAway();
    void untrustedServerGetsNothing_data();
    void untrustedServerGetsNothing();

private:
    void clickReachesTheServedWindow(sessionClient &client,
                                     const std::function<bool(const QRegularExpression &)> &seen);

    brokerRun m_broker;
    QPoint m_openStudyButton;
};

void tst_huxTelvoraClientControllerSession::initTestCase()
{
    const quint16 firstServerPort = unusedPorts(3);
    QVERIFY(firstServerPort);
    QVERIFY2(m_broker.start(firstServerPort, 3), qPrintable(m_broker.output()));
    m_openStudyButton = demoButtonCentre(WindowSize, QStringLiteral("Open study"));
    QVERIFY(!m_openStudyButton.isNull());
}

void tst_huxTelvoraClientControllerSession::clickReachesTheServedWindow(
    sessionClient &client, const std::function<bool(const QRegularExpression &)> &seen)
{
    QTest::mouseClick(&client.window, Qt::LeftButton, Qt::NoModifier, m_openStudyButton);
    // the first patient is selected in the demo window
    QVERIFY(seen(QRegularExpression(QStringLiteral("Demo action: Open study: Sample\\^Anna"))));
}

void tst_huxTelvoraClientControllerSession::newSessionThroughTheBroker()
{
    sessionClient client(QStringLiteral("127.0.0.1"), m_broker.port(), false);
    client.controller.initialize();
    QTRY_COMPARE_WITH_TIMEOUT(client.connected.count(), 1, ConnectTimeoutMs);

    // met for the first time, the broker's certificate was shown to the user
    QCOMPARE(client.trustQuestions.size(), 1);
    QVERIFY2(client.trustQuestions.first().contains(QStringLiteral("SHA-256 fingerprint")),
             qPrintable(client.trustQuestions.first()));
    const QStringList messages = client.messages();
    QCOMPARE(messages.size(), 5);
    QCOMPARE(messages.at(0),
             QStringLiteral("Asking 127.0.0.1:%1 for its certificate.").arg(m_broker.port()));
    QCOMPARE(messages.at(1), QStringLiteral("Connecting to Telvora-Broker 127.0.0.1."));
    QCOMPARE(messages.at(2), QStringLiteral("Broker negotiation complete"));
    QCOMPARE(messages.at(3), QStringLiteral("Connecting to Telvora server 127.0.0.1."));
    const QString sessionId = client.sessionId();
    QVERIFY2(!sessionId.isEmpty(), qPrintable(messages.at(4)));
    QCOMPARE(client.window.windowTitle(), QStringLiteral("Session ID - %1").arg(sessionId));
    QCOMPARE(client.window.viewMode(), huxTelvoraClientWidgetBase::NewSession);
    QVERIFY(client.window.isVisible());

    const QString serverLog = m_broker.serverLogPath();
    clickReachesTheServedWindow(client, [&](const QRegularExpression &pattern) {
        return waitForFileLine(serverLog, pattern, ProgramWaitMs).hasMatch();
    });
    QCOMPARE(client.boxes.count(), 0);
    QCOMPARE(client.failed.count(), 0);

    // the served window streams, at the client's size
    QTRY_COMPARE_WITH_TIMEOUT(client.pictureWindowSize(), WindowSize, ProgramWaitMs);
}

void tst_huxTelvoraClientControllerSession::joinedClientSeesTheSharingClientLeave()
{
    auto sharing =
        std::make_unique<sessionClient>(QStringLiteral("127.0.0.1"), m_broker.port(), false);
    sharing->controller.initialize();
    QTRY_COMPARE_WITH_TIMEOUT(sharing->connected.count(), 1, ConnectTimeoutMs);
    const QString sessionId = sharing->sessionId();
    QVERIFY(!sessionId.isEmpty());

    // the second client joins by the short id, through its dialog
    sessionClient joining(QStringLiteral("127.0.0.1"), m_broker.port(), false);
    joining.controller.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                            sessionId);
    joining.controller.showDialogAndStartConnect();
    QTRY_COMPARE_WITH_TIMEOUT(joining.connected.count(), 1, ConnectTimeoutMs);
    QCOMPARE(joining.sessionId(), sessionId);
    QCOMPARE(joining.window.viewMode(), huxTelvoraClientWidgetBase::JoinedSession);
    // the joined window keeps the shared session's size, and says so
    QVERIFY2(joining.window.windowTitle().startsWith(
                 QStringLiteral("Session ID - %1 (joined: the window keeps the shared session's "
                                "size")
                     .arg(sessionId)),
             qPrintable(joining.window.windowTitle()));

    // the joined client sees the sharing client's window
    QTRY_COMPARE_WITH_TIMEOUT(joining.pictureWindowSize(), WindowSize, ProgramWaitMs);

    // the sharing client leaves; the joined one, which came through its dialog, may connect anew
    sharing.reset();
    QTRY_COMPARE_WITH_TIMEOUT(joining.quitRequested.count(), 1, 40000);
    QCOMPARE(joining.forceQuit.count(), 0);
    QCOMPARE(joining.boxes.count(), 1);
    QCOMPARE(joining.boxes.at(0).kind(), huxClientMessageBox::SessionClosed);
    QCOMPARE(joining.boxes.at(0).title(), QStringLiteral("Session closed"));
    QCOMPARE(joining.boxes.at(0).text(),
             QStringLiteral("Your session has been closed because the person sharing it with you "
                            "closed it.\nThank you for using Telvora!"));
    QVERIFY(!joining.window.isVisible());
}

void tst_huxTelvoraClientControllerSession::joiningAnUnknownSession()
{
    sessionClient client(QStringLiteral("127.0.0.1"), m_broker.port(), false);
    client.controller.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                           QStringLiteral("87654321"));
    client.controller.initialize();
    QTRY_COMPARE_WITH_TIMEOUT(client.quitRequested.count(), 1, ConnectTimeoutMs);

    QCOMPARE(client.failed.count(), 1);
    QCOMPARE(client.connected.count(), 0);
    QCOMPARE(client.messagesAfterTrust(),
             QStringList({ QStringLiteral("Connecting to Telvora-Broker 127.0.0.1."),
                           QStringLiteral("Broker connection failed.") }));
    QCOMPARE(client.boxes.count(), 1);
    QCOMPARE(client.boxes.at(0).kind(), huxClientMessageBox::Warning);
    QCOMPARE(client.boxes.at(0).title(),
             QStringLiteral("Connection to Broker 127.0.0.1:%1 failed").arg(m_broker.port()));
    // which session was not found, in the broker's words
    QCOMPARE(client.boxes.at(0).text(),
             huxStandardMessages::errorCodeToString(huxStandardMessages::SessionNotFoundError)
                 + QStringLiteral("\nThe broker says: Session Id 87654321 not found"));
    QVERIFY(!client.window.isVisible());
}

void tst_huxTelvoraClientControllerSession::refusalsTellTheirCause_data()
{
    QTest::addColumn<int>("maxSessions");
    QTest::addColumn<bool>("serverProgram");
    QTest::addColumn<bool>("display"); // the broker's session servers have one
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<QString>("brokerLog"); // the broker's own line for the cause

    QTest::newRow("no session slot")
        << 0 << true << true
        << huxStandardMessages::errorCodeToString(huxStandardMessages::BrokerNoFreeSlotError)
            + QStringLiteral("\nThe broker says: No free slots.")
        << QStringLiteral("Setting telvora/maxSessions is \"0\"");
    QTest::newRow("no session server program")
        << 1 << false << true
        << QStringLiteral("The broker could not start a session server. Please tell your "
                          "administrator: the broker's log says why.")
        << QStringLiteral("does not exist");
    // the session server ends at its start, which the user must not take for slowness
    QTest::newRow("no display for the session server")
        << 1 << true << false
        << QStringLiteral("The session server could not start: it ended before it was ready. "
                          "Please tell your administrator: the session server's log says why, "
                          "on the broker's computer, in the broker's log folder "
                          "(sessions/telvora-server-desktop-<session UUID>.log).")
        << QStringLiteral("Session servers need a display, and none is reachable");
}

// The broker answers both with the same code: its words tell the user which
// cause it is, and its log says more.
void tst_huxTelvoraClientControllerSession::refusalsTellTheirCause()
{
    QFETCH(int, maxSessions);
    QFETCH(bool, serverProgram);
    QFETCH(bool, display);
    QFETCH(QString, boxText);
    QFETCH(QString, brokerLog);

    brokerRun broker;
    if (!display)
        broker.removeFromEnvironment({ QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"),
                                       QStringLiteral("QT_QPA_PLATFORM") });
    QVERIFY2(broker.start(unusedPort(), maxSessions), qPrintable(broker.output()));
    if (!serverProgram)
        QVERIFY(QFile::remove(broker.serverProgramPath()));
    sessionClient client(QStringLiteral("127.0.0.1"), broker.port(), false);
    client.controller.initialize();
    QTRY_COMPARE_WITH_TIMEOUT(client.quitRequested.count(), 1, ConnectTimeoutMs);
    QCOMPARE(client.boxes.count(), 1);
    QCOMPARE(client.boxes.at(0).text(), boxText);
    QTRY_VERIFY2(broker.output().contains(brokerLog), qPrintable(broker.output()));
}

// The broker refuses a session larger than it serves before it starts
// anything; the user reads what is allowed in the broker's words.
void tst_huxTelvoraClientControllerSession::sessionBeyondTheBrokersBoundsIsToldInItsWords()
{
    brokerRun broker;
    broker.setSetting(QStringLiteral("telvora/maxSessionPixels"), 640 * 480);
    QVERIFY2(broker.start(unusedPort(), 1), qPrintable(broker.output()));
    sessionClient client(QStringLiteral("127.0.0.1"), broker.port(), false);
    client.controller.initialize();
    QTRY_COMPARE_WITH_TIMEOUT(client.quitRequested.count(), 1, ConnectTimeoutMs);
    QCOMPARE(client.failed.count(), 1);
    QCOMPARE(client.boxes.count(), 1);
    QCOMPARE(client.boxes.at(0).text(),
             huxStandardMessages::errorCodeToString(huxStandardMessages::BrokerRejectedError)
                 + QStringLiteral("\nThe broker says: Session size 800x600 is larger than this "
                                  "broker serves (at most 307200 pixels)"));
    QVERIFY(!QFile::exists(broker.serverLogPath()));
}

void tst_huxTelvoraClientControllerSession::directSessionWithoutBroker()
{
    const quint16 port = unusedPort();
    QVERIFY(port);
    // started by hand, the server admits the clients whose secrets a file of
    // the user's holds
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray secret = huxAdmissionSecret::generate();
    QFile admissionFile(folder.filePath(QStringLiteral("admitted")));
    QVERIFY(admissionFile.open(QIODevice::WriteOnly)
            && admissionFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
            && admissionFile.write(huxAdmissionSecret::toText(secret).toLatin1() + '\n') > 0);
    admissionFile.close();
    huxTestProgram server;
    QVERIFY(
        server.start(QStringLiteral(TELVORA_SERVER_PROGRAM),
                     { QStringLiteral("--port"), QString::number(port), QStringLiteral("--size"),
                       QStringLiteral("%1x%2").arg(WindowSize.width()).arg(WindowSize.height()),
                       QStringLiteral("--admission-file"), admissionFile.fileName(),
                       QStringLiteral("--tls-certificate"), tlsTest::serverCertificatePath(),
                       QStringLiteral("--tls-key"), tlsTest::serverKeyPath() }));
    QVERIFY2(server
                 .waitForLine(QRegularExpression(QStringLiteral("^TELVORA_SERVER_IS_READY$")),
                              ProgramWaitMs)
                 .hasMatch(),
             qPrintable(server.output()));

    auto client = std::make_unique<sessionClient>(QStringLiteral("127.0.0.1"), port, true);
    client->controller.setAdmissionSecret(secret);
    // the server's certificate is known beforehand (as --pin-fingerprint gives it)
    huxServerTrust trust;
    trust.setPinnedFingerprint(tlsTest::serverIdentity().fingerprint());
    client->controller.setServerTrust(trust);
    client->controller.initialize();
    QTRY_COMPARE_WITH_TIMEOUT(client->connected.count(), 1, ConnectTimeoutMs);
    QCOMPARE(client->messages().first(), QStringLiteral("Connecting to Telvora server 127.0.0.1."));
    clickReachesTheServedWindow(*client, [&](const QRegularExpression &pattern) {
        return server.waitForLine(pattern, ProgramWaitMs).hasMatch();
    });

    // a second instance's command line asks for a study
    client->controller.parseArguments({ QStringLiteral("telvora-client"), QStringLiteral("--query"),
                                        QStringLiteral("telvora://open?studyuid=1.2.840.10008") });
    const QString fingerprint = QString::fromLatin1(
        QCryptographicHash::hash("1.2.840.10008", QCryptographicHash::Sha256).toHex().left(12));
    QVERIFY2(
        server
            .waitForLine(QRegularExpression(QStringLiteral("Client asks for a study, fingerprint ")
                                            + fingerprint),
                         ProgramWaitMs)
            .hasMatch(),
        qPrintable(server.output()));

    QTRY_COMPARE_WITH_TIMEOUT(client->pictureWindowSize(), WindowSize, ProgramWaitMs);

    // the only client leaves: the session server ends
    client.reset();
    QVERIFY(
        server
            .waitForLine(QRegularExpression(QStringLiteral("The last client left")), ProgramWaitMs)
            .hasMatch());
    // (it may have ended already: QProcess::waitForFinished() would say false then)
    QCOMPARE(server.waitForExit(ProgramWaitMs), 0);
}

// A server whose host has decided to end the session closes the client's
// connections at once: the client ends its session instead of waiting for
// pictures that never come.
void tst_huxTelvoraClientControllerSession::endingSessionServerSendsTheClientAway()
{
    QWidget served;
    served.resize(WindowSize);
    huxRemoteWindowServer server;
    server.setWidget(&served, nullptr);
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    // a client the server admits, so that only the session's end sends it away
    const QByteArray secret = huxAdmissionSecret::generate();
    QVERIFY(server.admitClient(secret));
    server.closeNewConnections();

    sessionClient client(QStringLiteral("127.0.0.1"), server.serverPort(), true);
    client.controller.setAdmissionSecret(secret);
    // about the session's end, which the transport does not change
    client.controller.setServerTrust(plainProtocolTrust());
    client.controller.initialize();
    // Seen up both before either ended, the session ends; one seen ended
    // before the other came up (or not written at all), the attempt failed.
    // Either way at once, in one box, and a window only for the session.
    QTRY_COMPARE_WITH_TIMEOUT(client.quitRequested.count(), 1, 10000);
    QVERIFY(!client.window.isVisible());
    QCOMPARE(client.forceQuit.count(), 0);
    QCOMPARE(client.boxes.count(), 1);
    QCOMPARE(client.boxes.at(0).title(),
             client.connected.count() == 1 ? QStringLiteral("Session ended")
                                           : QStringLiteral("Connection to Telvora server failed"));
}

void tst_huxTelvoraClientControllerSession::untrustedServerGetsNothing_data()
{
    QTest::addColumn<bool>("knownBefore");
    QTest::newRow("first use, the user says no") << false;
    QTest::newRow("another certificate than the one accepted before") << true;
}

// A server the user does not trust hears nothing of the client: no header,
// no admission secret; the user is told what was refused and why.
void tst_huxTelvoraClientControllerSession::untrustedServerGetsNothing()
{
    QFETCH(bool, knownBefore);
    QWidget served;
    served.resize(WindowSize);
    huxRemoteWindowServer server;
    server.setWidget(&served, nullptr);
    server.setTlsIdentity(tlsTest::impostorIdentity());
    QVERIFY(server.listen(QHostAddress::LocalHost, 0));
    QSignalSpy failures(&server, &huxRemoteWindowServer::clientConnectionFailure);

    sessionClient client(QStringLiteral("127.0.0.1"), server.serverPort(), true);
    client.controller.setAdmissionSecret(huxAdmissionSecret::generate());
    huxServerTrust trust;
    if (knownBefore) {
        trust.remember(QStringLiteral("127.0.0.1"), server.serverPort(),
                       tlsTest::serverIdentity().fingerprint());
    } else {
        client.controller.setQuestionPresenter([&client](const huxClientMessageBox &question) {
            client.trustQuestions.append(question.text());
            return false;
        });
    }
    client.controller.setServerTrust(trust);
    client.controller.initialize();
    QTRY_COMPARE_WITH_TIMEOUT(client.quitRequested.count(), 1, ConnectTimeoutMs);
    QCOMPARE(client.connected.count(), 0);
    QVERIFY(!client.window.isVisible());

    const QString presented = huxTlsFingerprint::toText(tlsTest::impostorIdentity().fingerprint());
    if (knownBefore) {
        // one box, with both fingerprints and what to do
        QCOMPARE(client.boxes.count(), 1);
        const QString text = client.boxes.at(0).text();
        QVERIFY2(text.contains(presented), qPrintable(text));
        QVERIFY2(text.contains(huxTlsFingerprint::toText(tlsTest::serverIdentity().fingerprint())),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("knownServerFingerprints")), qPrintable(text));
    } else {
        QCOMPARE(client.trustQuestions.size(), 1);
        QVERIFY2(client.trustQuestions.first().contains(presented),
                 qPrintable(client.trustQuestions.first()));
        QCOMPARE(client.boxes.count(), 0);
    }
    // the server saw TLS handshakes only: every connection ended without a header
    QTRY_VERIFY_WITH_TIMEOUT(failures.count() >= 1, 40000);
}

QTEST_MAIN(tst_huxTelvoraClientControllerSession)
#include "tst_huxTelvoraClientControllerSession.moc"
