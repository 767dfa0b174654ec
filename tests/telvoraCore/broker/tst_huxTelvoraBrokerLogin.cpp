// Who may start and join sessions: a broker whose setting login is
// "directory" asks a login check of its program's (here a scripted one) for
// every client, refuses each failed login with its own code and words, limits
// failed logins, records who started a session and tells the session server
// who joins. A broker without login refuses to start where others reach it.

#include "brokerTestSupport.h"

#include "huxLoginCheck.h"
#include "huxLoginSettingKeys.h"
#include "huxSettingsManager.h"
#include "huxTcpCommandClientToBrokerHandshake.h"
#include "huxTelvoraBroker.h"
#include "messageRecorder.h"

#include <QAtomicInt>
#include <QtTest>

#include <memory>

using namespace testSupport;
using namespace brokerTest;

namespace {

// The directory of the tests: jdoe is a member, jane is not, "down" finds
// the directory unreachable; any other login is wrong.
class scriptedDirectory : public huxLoginCheck
{
public:
    Verdict check(const QString &userName, const QString &password) const override
    {
        asked.fetchAndAddOrdered(1);
        if (userName == QLatin1String("down"))
            return { Unchecked,
                     QStringLiteral("binding to ldap.example failed with "
                                    "LDAP_SERVER_DOWN") };
        if (userName == QLatin1String("jdoe") && password == QLatin1String("jdoe-pw"))
            return { Accepted, QStringLiteral("member of \"Staff\"") };
        if (userName == QLatin1String("mroe") && password == QLatin1String("mroe-pw"))
            return { Accepted, QStringLiteral("member of \"Staff\"") };
        if (userName == QLatin1String("jane") && password == QLatin1String("jane-pw"))
            return { NotAuthorized, QString() };
        return { WrongCredentials, QString() };
    }

    mutable QAtomicInt asked;
};

struct Reply
{
    int code = 0; // 0: none came
    QString error;
    QUuid sessionUuid;
    QString shortId;
    int streamVersion = 0;
};

const QString wrongLogin = QStringLiteral("Wrong user name or password");

} // namespace

class tst_huxTelvoraBrokerLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void loginDecides_data();
    void loginDecides();
    void membersStartAndJoinByName();
    void failedLoginsAreLimitedPerUserAndAddress();
    void uncheckedLoginsAreNotCounted();
    void namesAreEscapedAndPasswordsNeverLogged();
    void noLoginIgnoresLoginFields();
    void startNeedsALoginAwayFromLoopback_data();
    void startNeedsALoginAwayFromLoopback();

private:
    void startBroker(const QString &login, bool withCheck = true);
    Reply handshake(const QMap<QString, QVariant> &options, const QString &userName,
                    const QString &password, bool withLogin = true,
                    const QHostAddress &from = QHostAddress());

    std::shared_ptr<scriptedDirectory> m_directory;
    std::unique_ptr<FakeServerRecords> m_records;
    std::unique_ptr<huxTelvoraBroker> m_broker;
    QList<std::shared_ptr<HandshakeClient>> m_clients;
};

void tst_huxTelvoraBrokerLogin::init()
{
    m_records = std::make_unique<FakeServerRecords>();
    m_directory = std::make_shared<scriptedDirectory>();
    configureBroker();
}

void tst_huxTelvoraBrokerLogin::cleanup()
{
    m_clients.clear();
    m_broker.reset();
    m_records.reset();
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::login,
                                             huxSettings::Telvora::login.defaultValue(), true);
}

void tst_huxTelvoraBrokerLogin::startBroker(const QString &login, bool withCheck)
{
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::login, login, true);
    m_broker = std::make_unique<huxTelvoraBroker>();
    m_broker->setClientPort(0);
    if (withCheck)
        m_broker->setLoginCheck(m_directory);
    QVERIFY(m_broker->start());
}

Reply tst_huxTelvoraBrokerLogin::handshake(const QMap<QString, QVariant> &options,
                                           const QString &userName, const QString &password,
                                           bool withLogin, const QHostAddress &from)
{
    auto client = std::make_shared<HandshakeClient>(quint16(m_broker->clientPort()), from);
    m_clients.append(client);
    Reply reply;
    if (!client->isConnected())
        return reply;
    huxTcpCommandClientToBrokerHandshake command(QStringLiteral("telvora-server-desktop"),
                                                 QSize(1024, 768), options);
    if (withLogin)
        command.setLogin(userName, password);
    client->send(command);
    if (!QTest::qWaitFor([&] { return !client->replies.isEmpty() || client->closedByBroker; },
                         BrokerAnswerBoundMs)
        || client->replies.isEmpty())
        return reply;
    const huxTcpCommandBrokerToClientHandshake &answer = client->replies.constFirst();
    reply.code = answer.responseCode();
    reply.error = answer.error();
    reply.sessionUuid = answer.sessionUuid();
    reply.shortId = answer.shortSessionId();
    reply.streamVersion = answer.streamVersion();
    return reply;
}

QMap<QString, QVariant> currentOptions()
{
    return { { QStringLiteral("clientVersion"), 126 },
             { QStringLiteral("minServerVersion"), 125 } };
}

void tst_huxTelvoraBrokerLogin::loginDecides_data()
{
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<bool>("withLogin");
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("asked"); // questions to the directory

    const QVariantMap current = currentOptions();
    QTest::newRow("a member") << current << true << "jdoe"
                              << "jdoe-pw" << 1 << QString() << 1;
    QTest::newRow("no login")
        << current << false << ""
        << "" << 7
        << "Login required: this broker takes only clients that give a user name and password" << 0;
    QTest::newRow("an empty user name") << current << true << ""
                                        << "x" << 7
                                        << "Login required: this broker takes only clients that "
                                           "give a user name and password"
                                        << 0;
    QTest::newRow("a wrong password") << current << true << "jdoe"
                                      << "wrong" << 8 << wrongLogin << 1;
    QTest::newRow("an empty password") << current << true << "jdoe"
                                       << "" << 8 << wrongLogin << 0;
    QTest::newRow("an unknown user") << current << true << "nobody"
                                     << "x" << 8 << wrongLogin << 1;
    QTest::newRow("not a member")
        << current << true << "jane"
        << "jane-pw" << 9 << "The user is not a member of a group allowed to start or join sessions"
        << 1;
    QTest::newRow("the directory is down")
        << current << true << "down"
        << "x" << 10 << "The directory could not check the login" << 1;
    // a client of 125 can give no login: refused as too old before anything else
    QTest::newRow("a client of 125")
        << QVariantMap { { "clientVersion", 125 }, { "minServerVersion", 125 } } << true << "jdoe"
        << "jdoe-pw" << 6 << "Client version (125) is too old for server (126)." << 0;
}

void tst_huxTelvoraBrokerLogin::loginDecides()
{
    QFETCH(QVariantMap, options);
    QFETCH(bool, withLogin);
    QFETCH(QString, userName);
    QFETCH(QString, password);
    QFETCH(int, code);
    QFETCH(QString, error);
    QFETCH(int, asked);

    startBroker(QStringLiteral("directory"));
    if (code == 10)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^The directory could not check the login of "
                                                "\"down\": binding to ldap.example failed"));
    const Reply reply = handshake(options, userName, password, withLogin);
    QCOMPARE(reply.code, code);
    if (code == 1) {
        QCOMPARE(reply.streamVersion, 126);
        QCOMPARE(m_records->records().size(), 1);
    } else {
        QCOMPARE(reply.error, error);
        QCOMPARE(m_records->records().size(), 0); // nothing started
    }
    QCOMPARE(m_directory->asked.loadAcquire(), asked);
}

// The session's row, its server's session message and each admit message
// name the user; the log says who started, joined and logged in.
void tst_huxTelvoraBrokerLogin::membersStartAndJoinByName()
{
    startBroker(QStringLiteral("directory"));
    messageRecorder recorder;
    const Reply started =
        handshake(currentOptions(), QStringLiteral("jdoe"), QStringLiteral("jdoe-pw"));
    QCOMPARE(started.code, 1);
    QMap<QString, QVariant> join = currentOptions();
    join.insert(QStringLiteral("sessionId"), started.shortId);
    const Reply joined = handshake(join, QStringLiteral("mroe"), QStringLiteral("mroe-pw"));
    QCOMPARE(joined.code, 1);
    QCOMPARE(joined.sessionUuid, started.sessionUuid);
    // a non-member joins nothing
    QCOMPARE(handshake(join, QStringLiteral("jane"), QStringLiteral("jane-pw")).code, 9);

    QTRY_COMPARE(m_records->recordOf(started.sessionUuid).admitMessages().size(), 1);
    const FakeServerRecord server = m_records->recordOf(started.sessionUuid);
    QCOMPARE(server.sessionMessage().value("startedBy").toString(), QStringLiteral("jdoe"));
    QCOMPARE(server.admitMessages().size(), 1);
    QCOMPARE(server.admitMessages().constFirst().value("userName").toString(),
             QStringLiteral("mroe"));
    // the login stays with the broker: not an option, not an argument
    QVERIFY(!server.sessionMessage().value("clientOptions").toObject().contains("password"));
    for (const QString &argument : server.arguments)
        QVERIFY(!argument.contains(QLatin1String("jdoe")));

    const QString log = recorder.lines().join(QLatin1Char('\n'));
    QVERIFY2(log.contains(QRegularExpression(
                 "Login of \"jdoe\" from 127\\.0\\.0\\.1 accepted \\(member of \"Staff\"\\)")),
             qPrintable(log));
    QVERIFY2(log.contains(QRegularExpression("New session \\S+ " + started.shortId
                                             + " of \"telvora-server-desktop\" on port \\d+ "
                                               "started by \"jdoe\"")),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Client joins session %1 as viewer 1 as user \"mroe\"")
                              .arg(started.shortId)),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("Refusing client 127.0.0.1 (user \"jane\") with code 9")),
             qPrintable(log));
}

// Five wrong passwords for one user, or ten from one address, and that user
// or address is refused for the rest of the minute as for a wrong password,
// without a question to the directory; other users and addresses are not.
void tst_huxTelvoraBrokerLogin::failedLoginsAreLimitedPerUserAndAddress()
{
    startBroker(QStringLiteral("directory"));
    for (int i = 0; i < 5; ++i)
        QCOMPARE(handshake(currentOptions(), QStringLiteral("jdoe"), QStringLiteral("guess"), true,
                           QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i)))
                     .code,
                 8);
    QCOMPARE(m_directory->asked.loadAcquire(), 5);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Logins of user \"jdoe\" failed 5 times within 60 s"));
    const Reply blocked = handshake(currentOptions(), QStringLiteral("JDoe"),
                                    QStringLiteral("jdoe-pw"), true, QHostAddress("127.0.0.20"));
    QCOMPARE(blocked.code, 8);
    QCOMPARE(blocked.error, wrongLogin);
    QCOMPARE(m_directory->asked.loadAcquire(), 5);
    // another user gets in
    QCOMPARE(handshake(currentOptions(), QStringLiteral("mroe"), QStringLiteral("mroe-pw"), true,
                       QHostAddress("127.0.0.20"))
                 .code,
             1);

    // an address that guesses many names
    const QHostAddress guesser(QStringLiteral("127.0.0.30"));
    for (int i = 0; i < 10; ++i)
        QCOMPARE(handshake(currentOptions(), QStringLiteral("user%1").arg(i), QStringLiteral("x"),
                           true, guesser)
                     .code,
                 8);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Peer 127\\.0\\.0\\.30: logins failed 10 times"));
    QCOMPARE(handshake(currentOptions(), QStringLiteral("mroe"), QStringLiteral("mroe-pw"), true,
                       guesser)
                 .code,
             8);
}

// A directory that is away is nobody's guess: its refusals block nobody.
void tst_huxTelvoraBrokerLogin::uncheckedLoginsAreNotCounted()
{
    startBroker(QStringLiteral("directory"));
    for (int i = 0; i < 12; ++i) {
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^The directory could not check the login"));
        QCOMPARE(handshake(currentOptions(), QStringLiteral("down"), QStringLiteral("x")).code, 10);
    }
    QCOMPARE(handshake(currentOptions(), QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")).code,
             1);
}

void tst_huxTelvoraBrokerLogin::namesAreEscapedAndPasswordsNeverLogged()
{
    startBroker(QStringLiteral("directory"));
    messageRecorder recorder;
    const QString forged = QStringLiteral("x\n2026-01-01 00:00:00.000 I telvora.core: Login of "
                                          "\"root\" accepted\x1b[2J");
    QCOMPARE(handshake(currentOptions(), forged, QStringLiteral("Secret-1")).code, 8);
    QCOMPARE(handshake(currentOptions(), QStringLiteral("jdoe"), QStringLiteral("Secret-2")).code,
             8);
    QCOMPARE(handshake(currentOptions(), QStringLiteral("jdoe"), QStringLiteral("jdoe-pw")).code,
             1);
    const QStringList lines = recorder.lines();
    QVERIFY2(lines.contains(QStringLiteral(
                 "telvora.core: Refusing client 127.0.0.1 (user \"x\\n2026-01-01 00:00:00.000 I "
                 "telvora.core: Login of \\\"root\\\" accepted\\u001B[2J\") with code 8 \"Wrong "
                 "user name or password\"")),
             qPrintable(lines.join('\n')));
    for (const QString &line : lines) {
        QVERIFY2(!line.contains(QLatin1String("Secret-")), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("jdoe-pw")), qPrintable(line));
        for (const QChar c : line)
            QVERIFY2(c.unicode() >= 0x20, qPrintable(line));
    }
}

// Without a login a broker takes clients as before; a login they give
// anyway is dropped, recorded nowhere.
void tst_huxTelvoraBrokerLogin::noLoginIgnoresLoginFields()
{
    startBroker(QStringLiteral("none"), false);
    const Reply started =
        handshake(clientOptions(), QStringLiteral("jdoe"), QStringLiteral("anything"));
    QCOMPARE(started.code, 1);
    QCOMPARE(started.streamVersion, 126);
    QCOMPARE(m_directory->asked.loadAcquire(), 0);
    QTRY_VERIFY(!m_records->recordOf(started.sessionUuid).sessionMessage().isEmpty());
    const FakeServerRecord server = m_records->recordOf(started.sessionUuid);
    QVERIFY(!server.sessionMessage().contains("startedBy"));
}

void tst_huxTelvoraBrokerLogin::startNeedsALoginAwayFromLoopback_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("listenAddress");
    QTest::addColumn<bool>("withCheck");
    QTest::addColumn<QString>("critical"); // empty: it starts

    QTest::newRow("none on every address")
        << "none"
        << "0.0.0.0" << true
        << "^Setting telvora/login is \"none\" while the broker listens on 0\\.0\\.0\\.0, not on "
           "loopback";
    QTest::newRow("directory on every address") << "directory"
                                                << "0.0.0.0" << true << "";
    QTest::newRow("directory without a check")
        << "directory"
        << "127.0.0.1" << false
        << "^Setting telvora/login is \"directory\", but this broker program has no directory";
    QTest::newRow("something else")
        << "kerberos"
        << "127.0.0.1" << true
        << "^Setting telvora/login is \"kerberos\": it takes \"none\" or \"directory\"$";
}

void tst_huxTelvoraBrokerLogin::startNeedsALoginAwayFromLoopback()
{
    QFETCH(QString, login);
    QFETCH(QString, listenAddress);
    QFETCH(bool, withCheck);
    QFETCH(QString, critical);

    huxSettingsManager *settings = huxSettingsManager::instance();
    settings->setValue(huxSettings::Telvora::listenAddress, listenAddress, true);
    settings->setValue(huxSettings::Telvora::login, login, true);
    huxTelvoraBroker broker;
    broker.setClientPort(0);
    if (withCheck)
        broker.setLoginCheck(m_directory);
    if (!critical.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(critical));
    QCOMPARE(broker.start(), critical.isEmpty());
}

QTEST_GUILESS_MAIN(tst_huxTelvoraBrokerLogin)
#include "tst_huxTelvoraBrokerLogin.moc"
