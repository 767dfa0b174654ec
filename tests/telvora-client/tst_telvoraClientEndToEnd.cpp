// The telvora-client program in a whole session: the telvora-broker program
// starts the demo session server, the client shows its window, clicks and
// a second instance's study request reach it. Over TLS, the client pinned to
// the broker's certificate; a man in the middle with a certificate of his own
// learns nothing, a client without its dialog asks nobody whether to trust a
// server it does not know, and the unencrypted protocol runs a session only
// when both ends are set to it. Runs under Xvfb; the pictures are compared by
// ffmpeg, the windows driven by xdotool.

#include "clientSession.h"
#include "controllerTestSupport.h"
#include "huxServerTrust.h"
#include "huxTlsFingerprint.h"
#include "huxTlsServerSocket.h"
#include "servedWindowPicture.h"
#include "testPorts.h"
#include "tlsTestSupport.h"
#include "x11TestTools.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSslSocket>
#include <QTcpServer>
#include <QtTest>

using namespace testSupport;

namespace {

constexpr int StartMs = clientProgramStepMs;

/*!
 * A man in the middle on loopback: a TLS server with a certificate of its
 * own (tlsTest::impostorIdentity()) where a client expects its broker. It
 * shows its certificate in every handshake and counts what its clients send
 * over the encrypted connection.
 * Lives in the test's thread, whose waits keep the event loop turning.
 */
class impostorServer : public QTcpServer
{
public:
    bool start() { return listen(QHostAddress::LocalHost, 0); }
    int connections() const { return m_connections; }
    int closedConnections() const { return m_closed; }
    qint64 bytesAfterHandshake() const { return m_bytes; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = qobject_cast<QSslSocket *>(
            huxTlsServerSocket::adopt(descriptor, tlsTest::impostorIdentity(), this));
        if (!socket)
            return;
        ++m_connections;
        connect(socket, &QAbstractSocket::disconnected, this, [this] { ++m_closed; });
        connect(socket, &QIODevice::readyRead, this,
                [this, socket] { m_bytes += socket->readAll().size(); });
    }

private:
    int m_connections = 0;
    int m_closed = 0;
    qint64 m_bytes = 0;
};

QString escaped(const QString &text)
{
    return QRegularExpression::escape(text);
}

} // namespace

class tst_telvoraClientEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void brokerHostFromTheSystemConfiguration();
    void clientShowsTheServedWindow();
    void clickReachesTheServedButton();
    void secondInstanceHandsItsStudyOver();
    void manInTheMiddleLearnsNothing_data();
    void manInTheMiddleLearnsNothing();
    void unknownServerWithoutDialogIsRefused_data();
    void unknownServerWithoutDialogIsRefused();
    void plainProtocolOnBothEnds();
    void plainBrokerIsNoTlsServer();

private:
    QTemporaryDir m_pictures;
    brokerRun m_broker;
    std::unique_ptr<clientSession> m_session;
    qulonglong m_window = 0;
};

void tst_telvoraClientEndToEnd::initTestCase()
{
    QVERIFY(m_pictures.isValid());
    m_session = std::make_unique<clientSession>(demoSession::size);
    clientProgramHome &home = m_session->home();
    QVERIFY(home.isValid());
    QVERIFY2(m_broker.startForSnapshots(m_pictures.filePath(QStringLiteral("served.png")), 2),
             qPrintable(m_broker.output()));

    // Only the machine's broker host leads to the broker: the user's setting does not.
    QVERIFY(home.setSystemBrokerHost(QStringLiteral("127.0.0.1")));
    {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("telvora/brokerHost"),
                          QStringLiteral("no-broker.invalid"));
    }

    QVERIFY2(m_session->start(m_broker,
                              { QStringLiteral("--decoder"), QStringLiteral("image") },
                              demoSession::startMs),
             qPrintable(m_session->error()));
    m_window = m_session->window();
}

void tst_telvoraClientEndToEnd::cleanupTestCase()
{
    m_session.reset();
}

void tst_telvoraClientEndToEnd::brokerHostFromTheSystemConfiguration()
{
    // the session runs (initTestCase): the client found the broker on 127.0.0.1
    QVERIFY(m_session->client().standardError().contains(
        QStringLiteral("using registry value for broker address: \"127.0.0.1\"")));
}

void tst_telvoraClientEndToEnd::clientShowsTheServedWindow()
{
    const double quality =
        m_session->waitForServedPicture(m_pictures, QStringLiteral("client.png"));
    QVERIFY2(quality >= demoSession::minimumPsnr,
             qPrintable(
                 QStringLiteral("PSNR %1 dB; pictures in %2").arg(quality).arg(m_pictures.path())));
}

void tst_telvoraClientEndToEnd::clickReachesTheServedButton()
{
    const QString snapshot = m_pictures.filePath(QStringLiteral("served.png"));
    QVERIFY(requestServedSnapshot(snapshot));
    const QPoint openStudy = servedControl(snapshot, QStringLiteral("Open study"));
    QVERIFY(!openStudy.isNull());
    QVERIFY(clickAt(m_window, openStudy));
    // the first patient is selected in the demo window
    QVERIFY(waitForFileLine(
                m_broker.serverLogPath(),
                QRegularExpression(QStringLiteral("Demo action: Open study: Sample\\^Anna")), 15000)
                .hasMatch());
}

void tst_telvoraClientEndToEnd::secondInstanceHandsItsStudyOver()
{
    clientProgramRun second(m_session->home());
    QVERIFY(second.start(
        { QStringLiteral("--query"), QStringLiteral("telvora://open?studyuid=1.2.3") }));
    QCOMPARE(second.waitForExit(20000), 0);

    const QByteArray fingerprint =
        QCryptographicHash::hash("1.2.3", QCryptographicHash::Sha256).toHex().left(12);
    QVERIFY(
        waitForFileLine(m_broker.serverLogPath(),
                        QRegularExpression(QStringLiteral("Client asks for a study, fingerprint ")
                                           + QString::fromLatin1(fingerprint)),
                        15000)
            .hasMatch());
}

void tst_telvoraClientEndToEnd::manInTheMiddleLearnsNothing_data()
{
    QTest::addColumn<bool>("pinned"); // else accepted on first use before
    QTest::newRow("pinned on the command line") << true;
    QTest::newRow("accepted on first use") << false;
}

// The client is aimed at a server that shows another certificate than the
// broker's, which it trusts: it names both fingerprints and sends nothing
// over the connection, nor asks anyone to trust the new one.
void tst_telvoraClientEndToEnd::manInTheMiddleLearnsNothing()
{
    QFETCH(bool, pinned);

    impostorServer impostor;
    QVERIFY(impostor.start());
    const quint16 port = impostor.serverPort();
    const QString brokerFingerprint = m_broker.certificateFingerprint();
    const QString impostorFingerprint =
        huxTlsFingerprint::toText(tlsTest::impostorIdentity().fingerprint());
    QVERIFY(!brokerFingerprint.isEmpty());
    QVERIFY(brokerFingerprint != impostorFingerprint);

    clientProgramHome home;
    const QString known = huxServerTrust::serverKey(QStringLiteral("127.0.0.1"), port);
    if (!pinned) {
        QSettings settings(home.settingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("telvora/knownServerFingerprints"),
                          QVariantMap { { known, brokerFingerprint } });
    }
    clientProgramRun client(home);
    QStringList arguments { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--port"),     QString::number(port),
                            QStringLiteral("--no-dialog"), QStringLiteral("--no-update-check") };
    if (pinned)
        arguments << QStringLiteral("--pin-fingerprint") << brokerFingerprint;
    QVERIFY(client.start(arguments));

    QVERIFY2(client
                 .waitForLine(QRegularExpression(
                                  QStringLiteral("Expected SHA-256 fingerprint %1, the server "
                                                 "presented %2")
                                      .arg(escaped(brokerFingerprint),
                                           escaped(impostorFingerprint))),
                              StartMs)
                 .hasMatch(),
             qPrintable(client.standardError()));
    const QString title = QStringLiteral("^Connection to Broker 127\\.0\\.0\\.1:%1 failed$").arg(port);
    const qulonglong box = waitForWindow(title, StartMs, client.processId());
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, title, QStringLiteral("Return")));
    QCOMPARE(client.waitForExit(clientProgramStepMs), 2);

    // The handshake showed the client the impostor's certificate (its log
    // names it); the client closed every connection without a byte of its
    // own over it (it may not even have finished its half of the handshake).
    QTRY_VERIFY_WITH_TIMEOUT(impostor.connections() >= 1
                                 && impostor.closedConnections() == impostor.connections(),
                             10000);
    QCOMPARE(impostor.bytesAfterHandshake(), qint64(0));
    // and the fingerprint accepted before is the one the client keeps
    QSettings settings(home.settingsFile(), QSettings::IniFormat);
    const QVariantMap stored =
        settings.value(QStringLiteral("telvora/knownServerFingerprints")).toMap();
    QCOMPARE(stored.value(known).toString(), pinned ? QString() : brokerFingerprint);
    QVERIFY(!client.standardError().contains(QLatin1String("The user trusts")));
}

void tst_telvoraClientEndToEnd::unknownServerWithoutDialogIsRefused_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--no-dialog") << QStringList { QStringLiteral("--hostname"),
                                                  QStringLiteral("127.0.0.1"),
                                                  QStringLiteral("--port"),
                                                  QString::number(m_broker.port()),
                                                  QStringLiteral("--no-dialog") };
    QTest::newRow("--query") << QStringList {
        QStringLiteral("--query"),
        QStringLiteral("telvora://open?brokerHost=127.0.0.1&brokerPort=%1").arg(m_broker.port())
    };
}

// Without the connect dialog nobody is there to compare a fingerprint: the
// client asks no question that could only wait for ever, refuses the broker
// it meets for the first time and names its fingerprint for --pin-fingerprint.
void tst_telvoraClientEndToEnd::unknownServerWithoutDialogIsRefused()
{
    QFETCH(QStringList, arguments);

    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(client.start(arguments + QStringList { QStringLiteral("--no-update-check") }));
    const QString fingerprint = m_broker.certificateFingerprint();
    QVERIFY2(client
                 .waitForLine(QRegularExpression(
                                  QStringLiteral(" C \\S+: This computer has not connected to "
                                                 "127\\.0\\.0\\.1:%1 before.* SHA-256 fingerprint "
                                                 "%2\\..* start the client with "
                                                 "--pin-fingerprint %2")
                                      .arg(m_broker.port())
                                      .arg(escaped(fingerprint))),
                              StartMs)
                 .hasMatch(),
             qPrintable(client.standardError()));
    const QString title = QStringLiteral("^Unknown server 127\\.0\\.0\\.1:%1$").arg(m_broker.port());
    const qulonglong box = waitForWindow(title, StartMs, client.processId());
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, title, QStringLiteral("Return")));
    QCOMPARE(client.waitForExit(clientProgramStepMs), 2);
    // nothing was accepted on the user's behalf, and no session was asked for
    QVERIFY(!QSettings(home.settingsFile(), QSettings::IniFormat)
                 .contains(QStringLiteral("telvora/knownServerFingerprints")));
    QVERIFY(!client.standardError().contains(QLatin1String("Connecting to Telvora-Broker")));

    // the fingerprint it named is the one to pin: with it the client connects
    clientSession pinned(QSize(320, 240), QPoint(demoSession::size.width(), 0));
    QVERIFY2(pinned.start(m_broker,
                          { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                            QStringLiteral("--decoder"), QStringLiteral("image") },
                          demoSession::startMs),
             qPrintable(pinned.error()));
}

// A broker set to the unencrypted protocol and a client told "--plain" run a
// whole session; the broker warns of it.
void tst_telvoraClientEndToEnd::plainProtocolOnBothEnds()
{
    brokerRun plain;
    plain.setSetting(QStringLiteral("telvora/plainProtocol"), true);
    QVERIFY2(plain.start(unusedPorts(2), 1), qPrintable(plain.output()));
    QVERIFY(plain.isPlain());
    QVERIFY2(plain.output().contains(QRegularExpression(QStringLiteral(
                 " W \\S+: The broker and its session servers speak the UNENCRYPTED protocol"))),
             qPrintable(plain.output()));

    // brokerRun gives a client of a plain broker "--plain"
    QCOMPARE(plain.clientTrustArguments(), QStringList { QStringLiteral("--plain") });
    clientSession session(QSize(320, 240), QPoint(demoSession::size.width(), 0));
    QVERIFY2(session.start(plain,
                           { QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                             QStringLiteral("--decoder"), QStringLiteral("image") },
                           demoSession::startMs),
             qPrintable(session.error()));
}

// A client that speaks TLS finds no TLS server in a plain broker: it fails
// rather than falling back to the unencrypted protocol.
void tst_telvoraClientEndToEnd::plainBrokerIsNoTlsServer()
{
    brokerRun plain;
    plain.setSetting(QStringLiteral("telvora/plainProtocol"), true);
    QVERIFY2(plain.start(unusedPorts(2), 1), qPrintable(plain.output()));

    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(client.start({ QStringLiteral("--hostname"), QStringLiteral("127.0.0.1"),
                           QStringLiteral("--port"), QString::number(plain.port()),
                           QStringLiteral("--pin-fingerprint"),
                           huxTlsFingerprint::toText(tlsTest::serverIdentity().fingerprint()),
                           QStringLiteral("--no-dialog"), QStringLiteral("--no-update-check") }));
    const QString title =
        QStringLiteral("^Connection to Broker 127\\.0\\.0\\.1:%1 failed$").arg(plain.port());
    // the broker waits 5 s for a handshake it can read
    const qulonglong box = waitForWindow(title, 60000, client.processId());
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, title, QStringLiteral("Return")));
    QCOMPARE(client.waitForExit(clientProgramStepMs), 2);
    QVERIFY2(!plain.output().contains(QLatin1String("New session")), qPrintable(plain.output()));
}

QTEST_GUILESS_MAIN(tst_telvoraClientEndToEnd)
#include "tst_telvoraClientEndToEnd.moc"
