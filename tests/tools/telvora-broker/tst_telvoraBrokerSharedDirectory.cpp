// Two telvora-broker programs, as on two hosts, sharing one session
// directory in a PostgreSQL server of the test's own, reached over verified
// TLS (verify-full, the server's certificate from the test's CA for
// "localhost"): each broker on a loopback address of its own (127.0.0.2,
// 127.0.0.3) with its own data and demo session servers. A session is joined through its own host's broker,
// which alone hands its server the viewer's secret; the other broker knows
// the session and refuses the join; a broker that dies loses its sessions to
// the lease; a directory that goes away stops new sessions only, and its
// return needs no broker restart.

#include "brokerRun.h"
#include "brokerTestSupport.h"
#include "clientSession.h"
#include "huxStandardMessages.h"
#include "postgresTestServer.h"
#include "testCertificateAuthority.h"
#include "testPorts.h"

#include <QFile>
#include <QtTest>

#include <memory>

using namespace testSupport;

namespace {

const QString HostA = QStringLiteral("127.0.0.2");
const QString HostB = QStringLiteral("127.0.0.3");
const QString Database = QStringLiteral("telvora");
const QString User = QStringLiteral("telvora");
const QString Password = QStringLiteral("s3cret-of-the-directory");
// a demo session server's start on a busy machine
constexpr int SessionStartMs = 60000;
// the lease (30 s), and the other broker's next look at it (every 10 s), with room
constexpr int LeaseRunsOutMs = 120000;
// a refusal or a recovery the broker notices within a few seconds
constexpr int DirectoryChangeMs = 60000;
const QSize SessionSize(640, 480);
const QString OtherHostsSession = QStringLiteral("Session Id %1 cannot be joined: its server runs "
                                                 "on another host and takes viewers only through "
                                                 "that host's broker");

using brokerTest::BrokerAnswer;

BrokerAnswer negotiate(const QString &host, const brokerRun &broker,
                       const QString &joinedShortId = QString())
{
    return brokerTest::negotiate(host, broker.port(), SessionSize, joinedShortId, SessionStartMs,
                                 broker.peerCheck());
}

} // namespace

class tst_telvoraBrokerSharedDirectory : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void joinThroughTheSessionsBrokerShowsTheSession();
    void killedBrokerLosesItsSessionsToTheLease();
    void directoryAwayRefusesNewSessionsOnly();
    void startNeedsOneWritableHostOfTheList();
    void settingsWrittenByHand();
    void refusals_data();
    void refusals();
    void hostileShortIdsFindNothing();

private:
    //! A broker of the shared directory, as the host whose session servers other hosts reach at
    //! address.
    std::unique_ptr<brokerRun> newBroker(const QString &name, const QString &address,
                                         const QString &hosts = QStringLiteral("localhost"));
    bool startBroker(brokerRun &broker, int maxSessions = 3);

    std::unique_ptr<postgresTestServer> m_postgres;
    // a server without TLS, started by the test that needs it
    std::unique_ptr<postgresTestServer> m_postgresWithoutTls;
    QTemporaryDir m_secrets;
    QString m_passwordFile;
    QString m_otherCaFile; // a CA that signed nothing the servers show
};

void tst_telvoraBrokerSharedDirectory::initTestCase()
{
    const QString missing = postgresTestServer::missingReason();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    m_postgres = std::make_unique<postgresTestServer>();
    m_postgres->setTlsEnabled(true);
    QVERIFY2(m_postgres->start(), qPrintable(m_postgres->error()));
    QVERIFY(m_secrets.isValid());
    testCertificateAuthority other(m_secrets.path());
    QVERIFY2(other.create(), qPrintable(other.error()));
    m_otherCaFile = other.caCertificateFile();
    m_passwordFile = m_secrets.filePath(QStringLiteral("directory.password"));
    QFile file(m_passwordFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(Password.toUtf8() + '\n') > 0);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
}

void tst_telvoraBrokerSharedDirectory::init()
{
    // an empty directory for every test
    QVERIFY(m_postgres->createDatabase(Database, User, Password));
}

void tst_telvoraBrokerSharedDirectory::cleanupTestCase()
{
    if (m_postgresWithoutTls)
        QVERIFY2(m_postgresWithoutTls->stop(), qPrintable(m_postgresWithoutTls->error()));
    if (m_postgres)
        QVERIFY2(m_postgres->stop(), qPrintable(m_postgres->error()));
}

std::unique_ptr<brokerRun> tst_telvoraBrokerSharedDirectory::newBroker(const QString &name,
                                                                       const QString &address,
                                                                       const QString &hosts)
{
    auto broker = std::make_unique<brokerRun>();
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryEngine"),
                       QStringLiteral("postgresql"));
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryHosts"), hosts);
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryPort"), m_postgres->port());
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryDatabase"), Database);
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryUser"), User);
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryPasswordFile"), m_passwordFile);
    // as a site's brokers reach a directory on another host
    broker->setSetting(QStringLiteral("telvora/sessionDirectorySslMode"),
                       QStringLiteral("verify-full"));
    broker->setSetting(QStringLiteral("telvora/sessionDirectorySslRootCertificate"),
                       m_postgres->caCertificateFile());
    broker->setSetting(QStringLiteral("telvora/brokerName"), name);
    broker->setSetting(QStringLiteral("telvora/sessionServerAddress"), address);
    // every "host" of this site is this machine, each on a loopback address of its own
    broker->setSetting(QStringLiteral("telvora/sessionServerAddressMayBeLoopback"), true);
    broker->setSetting(QStringLiteral("telvora/listenAddress"), address);
    return broker;
}

bool tst_telvoraBrokerSharedDirectory::startBroker(brokerRun &broker, int maxSessions)
{
    const quint16 firstPort = unusedPorts(maxSessions);
    return firstPort && broker.start(firstPort, maxSessions);
}

void tst_telvoraBrokerSharedDirectory::joinThroughTheSessionsBrokerShowsTheSession()
{
    QTemporaryDir pictures;
    QVERIFY(pictures.isValid());
    const QString snapshot = pictures.filePath(QStringLiteral("served.png"));
    auto first = newBroker(QStringLiteral("host-a"), HostA);
    QVERIFY2(first->startForSnapshots(snapshot, 2), qPrintable(first->output()));
    auto second = newBroker(QStringLiteral("host-b"), HostB);
    QVERIFY2(startBroker(*second), qPrintable(second->output()));

    clientSession sharing(SessionSize);
    QVERIFY(sharing.home().isValid());
    QVERIFY2(sharing.start(*first,
                           { QStringLiteral("--hostname"), HostA, QStringLiteral("--decoder"),
                             QStringLiteral("image") },
                           SessionStartMs),
             qPrintable(sharing.error() + first->output()));
    QVERIFY(!sharing.sessionId().isEmpty());

    // the second broker knows the session, and sends the viewer to its host's broker
    const BrokerAnswer refused = negotiate(HostB, *second, sharing.sessionId());
    QCOMPARE(refused.result, int(huxStandardMessages::BrokerRejectedError));
    QCOMPARE(refused.refusal, OtherHostsSession.arg(sharing.sessionId()));

    // a viewer with a home of its own joins through the first broker
    clientSession joining(SessionSize, QPoint(SessionSize.width(), 0));
    QVERIFY(joining.home().isValid());
    QVERIFY2(
        joining.start(*first,
                      { QStringLiteral("--hostname"), HostA, QStringLiteral("--decoder"),
                        QStringLiteral("image"), QStringLiteral("--join"), sharing.sessionId() },
                      SessionStartMs),
        qPrintable(joining.error() + first->output()));
    QCOMPARE(joining.sessionId(), sharing.sessionId());
    const double psnr = joining.waitForServedPicture(pictures, QStringLiteral("joined.png"));
    QVERIFY2(
        psnr >= demoSession::minimumPsnr,
        qPrintable(QStringLiteral("PSNR %1 dB; pictures in %2").arg(psnr).arg(pictures.path())));

    // new sessions start on the broker's own host
    const BrokerAnswer own = negotiate(HostB, *second);
    QCOMPARE(own.result, 0);
    QCOMPARE(own.host, HostB);
}

void tst_telvoraBrokerSharedDirectory::killedBrokerLosesItsSessionsToTheLease()
{
    auto first = newBroker(QStringLiteral("host-a"), HostA);
    QVERIFY2(startBroker(*first), qPrintable(first->output()));
    auto second = newBroker(QStringLiteral("host-b"), HostB);
    QVERIFY2(startBroker(*second), qPrintable(second->output()));

    const BrokerAnswer ofFirst = negotiate(HostA, *first);
    QCOMPARE(ofFirst.result, 0);
    const BrokerAnswer ofSecond = negotiate(HostB, *second);
    QCOMPARE(ofSecond.result, 0);
    // while the first's lease runs, the second knows its session
    QCOMPARE(negotiate(HostB, *second, ofFirst.shortId).refusal,
             OtherHostsSession.arg(ofFirst.shortId));

    QVERIFY(first->kill());
    // once the lease ran out, the second sends nobody to the first one's sessions
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     return negotiate(HostB, *second, ofFirst.shortId).result
                         == huxStandardMessages::SessionNotFoundError;
                 },
                 LeaseRunsOutMs),
             qPrintable(second->output()));

    // the first, back, keeps to its own rows: the second's session stays there
    QVERIFY2(first->restart(), qPrintable(first->output()));
    QCOMPARE(negotiate(HostA, *first, ofSecond.shortId).refusal,
             OtherHostsSession.arg(ofSecond.shortId));
    const BrokerAnswer stillThere = negotiate(HostB, *second, ofSecond.shortId);
    QCOMPARE(stillThere.result, 0);
    QCOMPARE(stillThere.sessionUuid, ofSecond.sessionUuid);
    QCOMPARE(stillThere.host, HostB);
    QVERIFY2(!second->output().contains(QLatin1String("Session directory unreachable")),
             qPrintable(second->output()));
}

void tst_telvoraBrokerSharedDirectory::directoryAwayRefusesNewSessionsOnly()
{
    auto broker = newBroker(QStringLiteral("host-a"), HostA);
    QVERIFY2(startBroker(*broker), qPrintable(broker->output()));
    const BrokerAnswer streaming = negotiate(HostA, *broker);
    QCOMPARE(streaming.result, 0);

    QVERIFY2(m_postgres->stop(), qPrintable(m_postgres->error()));
    QElapsedTimer away;
    away.start();
    const BrokerAnswer refused = negotiate(HostA, *broker);
    QCOMPARE(refused.result, int(huxStandardMessages::BrokerRejectedError));
    QCOMPARE(refused.refusal, QStringLiteral("Session directory unreachable"));
    qInfo() << "new session refused" << away.elapsed() << "ms after the directory went away";
    QCOMPARE(negotiate(HostA, *broker, streaming.shortId).refusal,
             QStringLiteral("Session directory unreachable"));
    // the session's server goes on
    QVERIFY2(!broker->output().contains(QStringLiteral("on port %1 ended").arg(streaming.port)),
             qPrintable(broker->output()));

    QVERIFY2(m_postgres->startAgain(), qPrintable(m_postgres->error()));
    BrokerAnswer next;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     next = negotiate(HostA, *broker);
                     return next.result == 0;
                 },
                 DirectoryChangeMs),
             qPrintable(broker->output()));
    QVERIFY(next.port != streaming.port);
    // the session that streamed on is in the directory again
    const BrokerAnswer joined = negotiate(HostA, *broker, streaming.shortId);
    QCOMPARE(joined.result, 0);
    QCOMPARE(joined.sessionUuid, streaming.sessionUuid);
}

void tst_telvoraBrokerSharedDirectory::startNeedsOneWritableHostOfTheList()
{
    // nothing listens on 127.0.0.4: libpq goes on to the next host
    auto broker = newBroker(QStringLiteral("host-a"), HostA, QStringLiteral("127.0.0.4,localhost"));
    QVERIFY2(startBroker(*broker), qPrintable(broker->output()));
    QCOMPARE(negotiate(HostA, *broker).result, 0);
}

// The host list as a site writes it into the file, without quotes and with a
// space after the comma (QSettings reads it as a list), the port and the
// time-outs as plain text.
void tst_telvoraBrokerSharedDirectory::settingsWrittenByHand()
{
    auto broker = newBroker(QStringLiteral("host-a"), HostA);
    broker->setSettingText(QStringLiteral("telvora/sessionDirectoryHosts"), "127.0.0.4, localhost");
    broker->setSettingText(QStringLiteral("telvora/sessionDirectoryPort"),
                           QByteArray::number(m_postgres->port()));
    broker->setSettingText(QStringLiteral("telvora/sessionDirectoryConnectTimeout"), "3");
    broker->setSettingText(QStringLiteral("telvora/sessionDirectoryStatementTimeout"), "5");
    QVERIFY2(startBroker(*broker), qPrintable(broker->output()));
    QCOMPARE(negotiate(HostA, *broker).result, 0);
}

void tst_telvoraBrokerSharedDirectory::refusals_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariantMap>("furtherSettings");
    QTest::addColumn<QString>("refusal");

    const QVariantMap none;
    QTest::newRow("directory unreachable")
        << "telvora/sessionDirectoryHosts" << QVariant("127.0.0.4") << none
        << "Cannot reach the database, user telvora, database telvora on 127.0.0.4, port ";
    QTest::newRow("wrong password")
        << "telvora/sessionDirectoryPasswordFile" << QVariant("wrong") << none
        << "Cannot reach the database, user telvora, database telvora on localhost, port ";
    // verify-full: a directory whose TLS cannot be checked is refused, in one line
    QTest::newRow("directory without TLS")
        << "telvora/sessionDirectoryPort" << QVariant("<server without TLS>") << none
        << "Cannot reach the database, user telvora, database telvora on localhost, port "
           "<port> : the server does not offer TLS (ssl is off there, or it is not the database "
           "server), and sslmode verify-full takes no connection without TLS (libpq: ";
    QTest::newRow("certificate of another CA")
        << "telvora/sessionDirectorySslRootCertificate" << QVariant("<other CA>") << none
        << "on localhost, port <port> : the server's certificate is not trusted: the CA in "
           "<other CA> did not sign it, or it has expired (libpq: ";
    // the certificate names localhost and 127.0.0.1
    QTest::newRow("certificate for another name")
        << "telvora/sessionDirectoryHosts" << QVariant("127.0.0.2") << none
        << "on 127.0.0.2, port <port> : the server's certificate is made for another name than "
           "the host connected to (libpq: ";
    QTest::newRow("verify-full without a CA file")
        << "telvora/sessionDirectorySslRootCertificate" << QVariant(QString()) << none
        << "Setting telvora/sessionDirectorySslRootCertificate is empty: the session directory "
           "on localhost is reached with sslmode verify-full, which checks the server's "
           "certificate against the site's CA; name the CA's certificate file there";
    QTest::newRow("password file others may read")
        << "telvora/sessionDirectoryPasswordFile" << QVariant("group-readable") << none
        << "may be used by others (mode 0640): only its owner may read it";
    QTest::newRow("no server address") << "telvora/sessionServerAddress" << QVariant(QString())
                                       << none << "Setting telvora/sessionServerAddress is empty";
    QTest::newRow("loopback server address")
        << "telvora/sessionServerAddressMayBeLoopback" << QVariant(false) << none
        << "Setting telvora/sessionServerAddress is 127.0.0.2, a loopback address that no other "
           "host can reach";
    // other hosts' clients are sent to the session servers, which would listen on loopback
    QTest::newRow("loopback listen address")
        << "telvora/sessionServerAddressMayBeLoopback" << QVariant(false)
        << QVariantMap { { "telvora/sessionServerAddress", "192.0.2.10" } }
        << "Setting telvora/listenAddress is 127.0.0.2, a loopback address: clients of other "
           "hosts could not reach this host's session servers at 192.0.2.10";
    QTest::newRow("the name of a running broker")
        << "telvora/brokerName" << QVariant("host-b") << none << "Another broker named \"host-b\"";
}

void tst_telvoraBrokerSharedDirectory::refusals()
{
    QFETCH(QString, setting);
    QFETCH(QVariant, value);
    QFETCH(QVariantMap, furtherSettings);
    QFETCH(QString, refusal);

    auto running = newBroker(QStringLiteral("host-b"), HostB);
    QVERIFY2(startBroker(*running), qPrintable(running->output()));

    QVariant written = value;
    quint16 port = m_postgres->port();
    if (value == QVariant("<server without TLS>")) {
        if (!m_postgresWithoutTls) {
            m_postgresWithoutTls = std::make_unique<postgresTestServer>();
            QVERIFY2(m_postgresWithoutTls->start(), qPrintable(m_postgresWithoutTls->error()));
        }
        QVERIFY(m_postgresWithoutTls->createDatabase(Database, User, Password));
        port = m_postgresWithoutTls->port();
        written = port;
    } else if (value == QVariant("<other CA>")) {
        written = m_otherCaFile;
    }
    refusal.replace(QLatin1String("<port>"), QString::number(port));
    refusal.replace(QLatin1String("<other CA>"), m_otherCaFile);
    const QString wrongPassword = QStringLiteral("not-the-password-42");
    if (value == QVariant("wrong") || value == QVariant("group-readable")) {
        const QString path = m_secrets.filePath(value.toString());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(wrongPassword.toUtf8()) > 0);
        file.close();
        QVERIFY(file.setPermissions(value == QVariant("wrong")
                                        ? QFile::ReadOwner | QFile::WriteOwner
                                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        written = path;
    }
    auto broker = newBroker(QStringLiteral("host-a"), HostA);
    broker->setSetting(setting, written);
    for (auto it = furtherSettings.cbegin(); it != furtherSettings.cend(); ++it)
        broker->setSetting(it.key(), it.value());
    QVERIFY(!startBroker(*broker));
    const QString log = broker->output();
    QVERIFY2(log.contains(refusal), qPrintable(log));
    // said once, in one line
    const int refusalAt = log.indexOf(refusal);
    const int lineStart = log.lastIndexOf(QLatin1Char('\n'), refusalAt) + 1;
    const QString line = log.mid(lineStart, log.indexOf(QLatin1Char('\n'), refusalAt) - lineStart);
    QCOMPARE(log.count(line), 1);
    QVERIFY2(!log.contains(wrongPassword) && !log.contains(Password), qPrintable(log));
    if (value == QVariant("wrong"))
        QVERIFY2(log.contains(QLatin1String("password authentication failed")), qPrintable(log));
    // the broker already running goes on
    QCOMPARE(negotiate(HostB, *running).result, 0);
}

void tst_telvoraBrokerSharedDirectory::hostileShortIdsFindNothing()
{
    auto broker = newBroker(QStringLiteral("host-a"), HostA);
    QVERIFY2(startBroker(*broker), qPrintable(broker->output()));
    const BrokerAnswer created = negotiate(HostA, *broker);
    QCOMPARE(created.result, 0);
    for (const QString &hostile :
         { QStringLiteral("' OR '1'='1"), QStringLiteral("1; DROP TABLE sessions; --"),
           QStringLiteral("%"), QStringLiteral("\\\\'") }) {
        QCOMPARE(negotiate(HostA, *broker, hostile).result,
                 int(huxStandardMessages::SessionNotFoundError));
    }
    QCOMPARE(m_postgres->psql(Database, QStringLiteral("SELECT short_id FROM sessions")),
             created.shortId);
}

QTEST_GUILESS_MAIN(tst_telvoraBrokerSharedDirectory)
#include "tst_telvoraBrokerSharedDirectory.moc"
