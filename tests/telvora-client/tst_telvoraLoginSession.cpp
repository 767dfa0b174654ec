// Who starts and joins a session, end to end: the telvora-broker program with
// its directory login against the suite's slapd over TLS, the demo session
// server and real telvora-client programs that log in with --user and
// --password-file. A member of the authorized group starts a session and
// another joins it, and the first client's window names the joiner; a wrong
// password, an empty one and a user outside the group are each refused with
// a message of their own. Runs under Xvfb.

#include "brokerRun.h"
#include "clientSession.h"
#include "directoryLogin.h"
#include "huxStandardMessages.h"
#include "huxTestSlapd.h"
#include "testPorts.h"
#include "x11TestTools.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace testSupport;

namespace {

// the text of a box the client shows, as its log quotes it
QString failureLine(quint16 brokerPort, int errorCode)
{
    return QStringLiteral("Failure shown: \"Connection to Broker 127.0.0.1:%1 failed: %2\"")
        .arg(brokerPort)
        .arg(huxStandardMessages::errorCodeToString(errorCode));
}

} // namespace

class tst_telvoraLoginSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void firstWindowNamesWhoJoinsAndLeaves();
    void refusedLoginsShowTheirOwnMessage_data();
    void refusedLoginsShowTheirOwnMessage();

private:
    // An owner-only file holding the password on its first line.
    QString passwordFile(const QString &name, const QByteArray &password);
    // The arguments that log in as user with that password.
    QStringList loginArguments(const QString &user, const QByteArray &password);

    QTemporaryDir m_files;
    huxTestSlapd m_slapd;
    brokerRun m_broker;
    std::unique_ptr<clientSession> m_session;
};

QString tst_telvoraLoginSession::passwordFile(const QString &name, const QByteArray &password)
{
    const QString path = m_files.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(password + '\n') < 0)
        qWarning() << "Cannot write" << path;
    return path;
}

QStringList tst_telvoraLoginSession::loginArguments(const QString &user, const QByteArray &password)
{
    return { QStringLiteral("--hostname"),
             QStringLiteral("127.0.0.1"),
             QStringLiteral("--decoder"),
             QStringLiteral("image"),
             QStringLiteral("--user"),
             user,
             QStringLiteral("--password-file"),
             passwordFile(user + QString::number(qHash(password)), password) };
}

void tst_telvoraLoginSession::initTestCase()
{
    QVERIFY(m_files.isValid());
    QVERIFY2(m_slapd.start(), qPrintable(m_slapd.errorString()));
    QString error;
    QVERIFY2(directoryLogin::configure(m_broker, m_slapd, &error), qPrintable(error));
    QVERIFY2(m_broker.start(unusedPorts(2), 2), qPrintable(m_broker.output()));

    m_session = std::make_unique<clientSession>(demoSession::size);
    QVERIFY(m_session->home().isValid());
    QVERIFY2(m_session->start(m_broker, loginArguments(QStringLiteral("jdoe"), "jdoe-pw"),
                              demoSession::startMs),
             qPrintable(m_session->error() + m_broker.output()));
}

void tst_telvoraLoginSession::cleanupTestCase()
{
    m_session.reset();
}

// The second client joins as mroe; the first client's notice names mroe when
// it joins and when it leaves.
void tst_telvoraLoginSession::firstWindowNamesWhoJoinsAndLeaves()
{
    clientSession joining(demoSession::size, QPoint(40, 40));
    QVERIFY2(joining.start(m_broker,
                           loginArguments(QStringLiteral("mroe"), "mroe-pw")
                               + QStringList { QStringLiteral("--join"), m_session->sessionId() },
                           demoSession::startMs),
             qPrintable(joining.error() + m_broker.output()));
    QCOMPARE(joining.sessionId(), m_session->sessionId());
    QVERIFY2(m_session->client()
                 .waitForLine(QRegularExpression(QStringLiteral(
                                  "Viewer notice: \"mroe joined this session \\(2 watching\\)\"")),
                              20000)
                 .hasMatch(),
             qPrintable(m_session->client().standardError()));

    joining.client().terminate();
    QVERIFY2(m_session->client()
                 .waitForLine(QRegularExpression(QStringLiteral(
                                  "Viewer notice: \"mroe left this session \\(1 watching\\)\"")),
                              30000)
                 .hasMatch(),
             qPrintable(m_session->client().standardError()));

    const QString log = m_broker.output();
    QVERIFY2(log.contains(QRegularExpression(QStringLiteral("started by \"jdoe\"$"),
                                             QRegularExpression::MultilineOption)),
             qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("as viewer 1 as user \"mroe\"")), qPrintable(log));
}

void tst_telvoraLoginSession::refusedLoginsShowTheirOwnMessage_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<int>("errorCode");

    QTest::newRow("wrong password")
        << "jdoe" << QByteArray("not-jdoe-pw") << int(huxStandardMessages::LoginFailedError);
    QTest::newRow("empty password")
        << "mroe" << QByteArray() << int(huxStandardMessages::LoginFailedError);
    QTest::newRow("not a member") << "jane" << QByteArray("jane-pw")
                                  << int(huxStandardMessages::LoginNotAuthorizedError);
}

// Without the dialog the client shows the refusal in a box and ends with 2
// once it is closed.
void tst_telvoraLoginSession::refusedLoginsShowTheirOwnMessage()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, password);
    QFETCH(int, errorCode);

    clientProgramHome home;
    clientProgramRun client(home);
    QVERIFY(client.start(loginArguments(user, password)
                         + QStringList { QStringLiteral("--port"), QString::number(m_broker.port()),
                                         QStringLiteral("--no-dialog"),
                                         QStringLiteral("--no-update-check") }
                         + m_broker.clientTrustArguments()));
    const QString title =
        QStringLiteral("^Connection to Broker 127\\.0\\.0\\.1:%1 failed$").arg(m_broker.port());
    const qulonglong box = waitForWindow(title, demoSession::startMs, client.processId());
    QVERIFY2(box, qPrintable(client.standardError()));
    QVERIFY2(client
                 .waitForLine(QRegularExpression(QRegularExpression::escape(
                                  failureLine(m_broker.port(), errorCode))),
                              10000)
                 .hasMatch(),
             qPrintable(client.standardError()));
    QVERIFY(pressUntilClosed(box, title, QStringLiteral("Return")));
    QCOMPARE(client.waitForExit(clientProgramStepMs), 2);
    if (!password.isEmpty())
        QVERIFY(!client.output().contains(QString::fromUtf8(password)));
}

QTEST_GUILESS_MAIN(tst_telvoraLoginSession)
#include "tst_telvoraLoginSession.moc"
