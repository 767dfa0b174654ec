// The telvora-broker program with its directory login against the suite's
// slapd over TLS: members of the authorized group start and join sessions,
// every other login is refused with its own code, a directory that cannot
// check a login is told apart (its reason in the broker's log only), the
// session's row names who started it, and settings that cannot work stop
// the broker at its start in one line.

#include "brokerRun.h"
#include "brokerTestSupport.h"
#include "directoryLogin.h"
#include "huxStandardMessages.h"
#include "huxTestSlapd.h"
#include "testPorts.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

using namespace testSupport;
using brokerTest::BrokerAnswer;

namespace {

// a demo session server's start on a busy machine
constexpr int SessionStartMs = 60000;
const QSize SessionSize(640, 480);

BrokerAnswer logIn(const brokerRun &broker, const QString &userName, const QString &password,
                   const QString &joinedShortId = QString())
{
    return brokerTest::negotiate(QStringLiteral("127.0.0.1"), broker.port(), SessionSize,
                                 joinedShortId, SessionStartMs, broker.peerCheck(), userName,
                                 password);
}

// Runs Debian's sqlite3 shell on the broker's session database.
QString sqlite3(const QString &database, const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), { database, sql });
    if (!shell.waitForFinished(30000) || shell.exitCode() != 0)
        return QStringLiteral("<sqlite3 failed: %1>")
            .arg(QString::fromUtf8(shell.readAllStandardError()));
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

} // namespace

Q_DECLARE_METATYPE(directoryLogin::Trust)

class tst_telvoraBrokerLogin : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void membersStartAndJoin();
    void refusedLogins_data();
    void refusedLogins();
    void directoryThatCannotCheck_data();
    void directoryThatCannotCheck();
    void settingsThatCannotWorkStopTheStart_data();
    void settingsThatCannotWorkStopTheStart();

private:
    huxTestSlapd m_slapd;
};

void tst_telvoraBrokerLogin::initTestCase()
{
    QVERIFY2(m_slapd.start(), qPrintable(m_slapd.errorString()));
}

void tst_telvoraBrokerLogin::membersStartAndJoin()
{
    brokerRun broker;
    QString error;
    QVERIFY2(directoryLogin::configure(broker, m_slapd, &error), qPrintable(error));
    QVERIFY2(broker.start(unusedPorts(2), 2), qPrintable(broker.output()));

    const BrokerAnswer started =
        logIn(broker, QStringLiteral("jdoe"), QStringLiteral("jdoe-pw"));
    QVERIFY2(started.result == 0, qPrintable(broker.output()));
    const BrokerAnswer joined =
        logIn(broker, QStringLiteral("mroe"), QStringLiteral("mroe-pw"), started.shortId);
    QVERIFY2(joined.result == 0, qPrintable(broker.output()));
    QCOMPARE(joined.sessionUuid, started.sessionUuid);

    QCOMPARE(sqlite3(broker.dataPath() + QStringLiteral("/broker.db"),
                     QStringLiteral("SELECT short_id, started_by FROM sessions")),
             started.shortId + QStringLiteral("|jdoe"));
    const QString log = broker.output();
    QVERIFY2(log.contains(QStringLiteral("Login of \"jdoe\" from 127.0.0.1 accepted (member of "
                                         "\"Staff\")")),
             qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression(started.shortId
                                             + " of \"telvora-server-desktop\" on port \\d+ "
                                               "started by \"jdoe\"")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("as user \"mroe\"")), qPrintable(log));
    // the directory's password lies in its file alone, the users' nowhere
    for (const QString &secret :
         { QStringLiteral("jdoe-pw"), QStringLiteral("mroe-pw"), huxTestSlapd::adminPassword() })
        QVERIFY2(!log.contains(secret), qPrintable(log));
}

void tst_telvoraBrokerLogin::refusedLogins_data()
{
    QTest::addColumn<QString>("userName"); // null: no login given
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("wrong password") << "jdoe"
                                    << "not-jdoe-pw" << int(huxStandardMessages::LoginFailedError)
                                    << "Wrong user name or password";
    QTest::newRow("empty password")
        << "jdoe"
        << "" << int(huxStandardMessages::LoginFailedError) << "Wrong user name or password";
    QTest::newRow("unknown user") << "nobody"
                                  << "nobody-pw" << int(huxStandardMessages::LoginFailedError)
                                  << "Wrong user name or password";
    QTest::newRow("not a member of Staff")
        << "jane"
        << "jane-pw" << int(huxStandardMessages::LoginNotAuthorizedError)
        << "The user is not a member of a group allowed to start or join sessions";
    QTest::newRow("no login") << QString() << QString()
                              << int(huxStandardMessages::LoginRequiredError)
                              << "Login required: this broker takes only clients that give a "
                                 "user name and password";
}

void tst_telvoraBrokerLogin::refusedLogins()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(int, result);
    QFETCH(QString, refusal);

    brokerRun broker;
    QString error;
    QVERIFY2(directoryLogin::configure(broker, m_slapd, &error), qPrintable(error));
    QVERIFY2(broker.start(unusedPorts(1), 1), qPrintable(broker.output()));
    const BrokerAnswer answer = logIn(broker, userName, password);
    QCOMPARE(answer.result, result);
    QCOMPARE(answer.refusal, refusal);
    const QString log = broker.output();
    QVERIFY2(!log.contains(QLatin1String("New session")), qPrintable(log));
    if (!userName.isNull())
        QVERIFY2(
            log.contains(QStringLiteral("Refusing client 127.0.0.1 (user \"%1\")").arg(userName)),
            qPrintable(log));
    if (!password.isEmpty())
        QVERIFY2(!log.contains(password), qPrintable(log));
}

void tst_telvoraBrokerLogin::directoryThatCannotCheck_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<directoryLogin::Trust>("trust");
    QTest::addColumn<QString>("reason"); // in the broker's log

    QTest::newRow("no directory at the port")
        << false << directoryLogin::Trust::TestCa
        << "the directory cannot be reached: ";
    QTest::newRow("a certificate nobody vouches for")
        << true << directoryLogin::Trust::SystemDefault
        // told apart from a directory that is down
        << "the directory's certificate is not trusted: ";
}

// The client learns only that the directory could not check its login; the
// administrator finds why in the broker's log. It is counted against nobody.
void tst_telvoraBrokerLogin::directoryThatCannotCheck()
{
    QFETCH(bool, reachable);
    QFETCH(directoryLogin::Trust, trust);
    QFETCH(QString, reason);

    brokerRun broker;
    QString error;
    QVERIFY2(
        directoryLogin::configure(broker, m_slapd, &error, trust, reachable ? 0 : unusedPorts(1)),
        qPrintable(error));
    QVERIFY2(broker.start(unusedPorts(1), 1), qPrintable(broker.output()));
    for (int i = 0; i < 6; ++i) {
        const BrokerAnswer answer =
            logIn(broker, QStringLiteral("jdoe"), QStringLiteral("jdoe-pw"));
        QCOMPARE(answer.result, int(huxStandardMessages::LoginUncheckedError));
        QCOMPARE(answer.refusal, QStringLiteral("The directory could not check the login"));
    }
    const QString log = broker.output();
    QVERIFY2(log.contains(QRegularExpression("The directory could not check the login of \"jdoe\": "
                                             + reason)),
             qPrintable(log));
    QVERIFY2(!log.contains(QLatin1String("Logins of user")), qPrintable(log));
}

void tst_telvoraBrokerLogin::settingsThatCannotWorkStopTheStart_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("line");

    QTest::newRow("no authorized group")
        << "loginDirectoryGroups" << QVariant(QStringList())
        << "Setting telvora/loginDirectoryGroups is empty: only members of the groups it names "
           "may start and join sessions";
    QTest::newRow("no directory server") << "loginDirectoryServer" << QVariant(QString())
                                         << "Setting telvora/loginDirectoryServer is empty";
    QTest::newRow("a port that is none")
        << "loginDirectoryPort" << QVariant(70000)
        << "Setting telvora/loginDirectoryPort is \"70000\", no port";
    QTest::newRow("a service account without its password")
        << "loginDirectoryBindPasswordFile" << QVariant(QString())
        << "Setting telvora/loginDirectoryBindPasswordFile is empty, but "
           "telvora/loginDirectoryBindUserDn names a service account";
    QTest::newRow("no login while listening for every address")
        << "login" << QVariant(QStringLiteral("none"))
        << "Setting telvora/login is \"none\" while the broker listens on 0.0.0.0, not on "
           "loopback";
}

void tst_telvoraBrokerLogin::settingsThatCannotWorkStopTheStart()
{
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QString, line);

    brokerRun broker;
    QString error;
    QVERIFY2(directoryLogin::configure(broker, m_slapd, &error), qPrintable(error));
    broker.setSetting(QStringLiteral("telvora/") + key, value);
    broker.setSetting(QStringLiteral("telvora/listenAddress"), QStringLiteral("0.0.0.0"));
    QVERIFY(!broker.start(unusedPorts(1), 1));
    const QString output = broker.output();
    QVERIFY2(output.contains(line), qPrintable(output));
    // said once, and nothing listens
    QCOMPARE(output.count(QStringLiteral("Setting telvora/")), 1);
}

QTEST_GUILESS_MAIN(tst_telvoraBrokerLogin)
#include "tst_telvoraBrokerLogin.moc"
