// The broker's session rows, read and changed behind its back with Debian's
// sqlite3 shell.

#include "brokerTestSupport.h"

#include "huxFileSystemHelper.h"
#include "huxSessionServerLog.h"
#include "huxStorage.h"
#include "huxTelvoraBroker.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <unistd.h>

using namespace brokerTest;

namespace {

QString databasePath()
{
    return huxStorage::applicationDataLocation() + QStringLiteral("/broker.db");
}

// Runs the sqlite3 shell on the broker database; its output, trimmed.
QString sqlite3(const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"),
                { QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), databasePath(), sql });
    if (!shell.waitForFinished(30000) || shell.exitStatus() != QProcess::NormalExit
        || shell.exitCode() != 0) {
        qWarning() << "sqlite3 failed:" << shell.readAllStandardError();
        return QStringLiteral("<sqlite3 failed>");
    }
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

} // namespace

class tst_huxTelvoraBrokerSessions : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void startClearsStaleRows();
    void rowLivesWithServer();
    void rowCountsTheViewersItsServerReports();
    void runningServerKeepsItsPortWithoutRow();
    void serverOfAnEarlierBrokerTakesNoViewer();
    void failedInsertStopsServer();
    void clientLeavingBeforeReadyFreesTheSlot();
    void forceShutdownRemovesRows();
    void unusableDatabaseFailsStart();
    void databaseServesOneBrokerAtATime();
    void lockIsNeverTakenThroughALink_data();
    void lockIsNeverTakenThroughALink();
    void serverOutputIsKeptPerSession();
    void shortSessionsLeaveARunningSessionsLog();

private:
    huxTcpCommandBrokerToClientHandshake newSession();

    std::unique_ptr<FakeServerRecords> m_records;
    std::unique_ptr<huxTelvoraBroker> m_broker;
    QList<std::shared_ptr<HandshakeClient>> m_clients;
};

void tst_huxTelvoraBrokerSessions::init()
{
    // a fresh database for every test: nothing a test did to it outlives it
    QFile::remove(databasePath());
    m_records = std::make_unique<FakeServerRecords>();
    configureBroker(freeSlotPort(), 2);
    m_broker = startedBroker();
    QVERIFY(m_broker);
}

void tst_huxTelvoraBrokerSessions::cleanup()
{
    m_clients.clear();
    m_broker.reset();
    m_records.reset();
}

huxTcpCommandBrokerToClientHandshake tst_huxTelvoraBrokerSessions::newSession()
{
    auto client = std::make_shared<HandshakeClient>(quint16(m_broker->clientPort()));
    m_clients.append(client);
    client->sendHandshake(clientOptions());
    if (!QTest::qWaitFor([&] { return !client->replies.isEmpty() || client->closedByBroker; },
                         BrokerAnswerBoundMs))
        qWarning() << "The broker did not answer";
    return client->replies.value(0, huxTcpCommandBrokerToClientHandshake(huxTcpCommand()));
}

void tst_huxTelvoraBrokerSessions::startClearsStaleRows()
{
    m_broker.reset();
    // a row whose port nothing holds: no server of an earlier run is left
    QCOMPARE(sqlite3(QStringLiteral("INSERT INTO sessions (session_id, short_id, port) VALUES "
                                    "('{6ba7b810-9dad-11d1-80b4-00c04fd430c8}', '00000001', %1);"
                                    "SELECT count(*) FROM sessions;")
                         .arg(freeSlotPort())),
             QStringLiteral("1"));
    QTest::ignoreMessage(QtWarningMsg, "Cleared 1 sessions from table.");
    m_broker = startedBroker();
    QVERIFY(m_broker);
    QCOMPARE(sqlite3("SELECT count(*) FROM sessions;"), QStringLiteral("0"));
}

void tst_huxTelvoraBrokerSessions::rowLivesWithServer()
{
    const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
    const huxTcpCommandBrokerToClientHandshake reply = newSession();
    QCOMPARE(reply.responseCode(), 1);

    // the row is there while the program runs
    const QString row = sqlite3("SELECT session_id, short_id, hostname, port, width, height, "
                                "app_type FROM sessions;");
    QCOMPARE(row,
             QStringLiteral("%1|%2||%3|1344|756|telvora-server-desktop")
                 .arg(reply.sessionUuid().toString(QUuid::WithBraces), reply.shortSessionId(),
                      QString::number(freeSlotPort())));
    const qint64 started = sqlite3("SELECT start_dt FROM sessions;").toLongLong();
    QVERIFY(started >= before.toMSecsSinceEpoch());
    QVERIFY(started <= QDateTime::currentMSecsSinceEpoch());

    // and gone once it has ended
    const qint64 pid = m_records->recordOf(reply.sessionUuid()).pid;
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QTRY_COMPARE(sqlite3("SELECT count(*) FROM sessions;"), QStringLiteral("0"));
}

void tst_huxTelvoraBrokerSessions::rowCountsTheViewersItsServerReports()
{
    const huxTcpCommandBrokerToClientHandshake first = newSession();
    QCOMPARE(first.responseCode(), 1);
    QCOMPARE(sqlite3("SELECT COALESCE(viewer_count, 'none') FROM sessions;"),
             QStringLiteral("none"));
    for (int viewers = 1; viewers <= 2; ++viewers) {
        auto joining = std::make_shared<HandshakeClient>(quint16(m_broker->clientPort()));
        m_clients.append(joining);
        QMap<QString, QVariant> options = clientOptions();
        options.insert(QStringLiteral("sessionId"), first.shortSessionId());
        joining->sendHandshake(options);
        QTRY_COMPARE_WITH_TIMEOUT(joining->replies.size(), 1, BrokerAnswerBoundMs);
        QCOMPARE(joining->replies.constFirst().responseCode(), 1);
        QTRY_COMPARE(sqlite3("SELECT viewer_count FROM sessions;"), QString::number(viewers));
    }
}

void tst_huxTelvoraBrokerSessions::runningServerKeepsItsPortWithoutRow()
{
    const huxTcpCommandBrokerToClientHandshake first = newSession();
    QCOMPARE(first.port(), freeSlotPort());
    QCOMPARE(sqlite3("DELETE FROM sessions; SELECT changes();"), QStringLiteral("1"));

    // the program on the first slot still runs: its port is not handed out again
    const huxTcpCommandBrokerToClientHandshake second = newSession();
    QCOMPARE(second.responseCode(), 1);
    QCOMPARE(second.port(), freeSlotPort() + 1);
    QCOMPARE(newSession().error(), QStringLiteral("No free slots."));
}

// A session whose server an earlier broker left running keeps its row and
// port, but no viewer can join it: this broker has no channel to hand its
// server the viewer's secret.
void tst_huxTelvoraBrokerSessions::serverOfAnEarlierBrokerTakesNoViewer()
{
    m_broker.reset();
    QTcpServer leftRunning; // holds the port as that server does
    QVERIFY(leftRunning.listen(QHostAddress::LocalHost));
    QCOMPARE(sqlite3(QStringLiteral("INSERT INTO sessions (session_id, short_id, port) VALUES "
                                    "('{6ba7b810-9dad-11d1-80b4-00c04fd430c8}', '00004711', %1);"
                                    "SELECT count(*) FROM sessions;")
                         .arg(leftRunning.serverPort())),
             QStringLiteral("1"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Kept 1 sessions")));
    m_broker = startedBroker();
    QVERIFY(m_broker);

    HandshakeClient viewer(quint16(m_broker->clientPort()));
    viewer.sendHandshake(joinOptions(QStringLiteral("00004711")));
    QTRY_COMPARE(viewer.replies.size(), 1);
    QCOMPARE(viewer.replies.constFirst().responseCode(), 3);
    QCOMPARE(viewer.replies.constFirst().error(),
             QStringLiteral("Session Id 00004711 cannot be joined: its server was started by an "
                            "earlier run of this broker and takes no new viewers"));
    QCOMPARE(sqlite3("SELECT count(*) FROM sessions;"), QStringLiteral("1"));
}

void tst_huxTelvoraBrokerSessions::failedInsertStopsServer()
{
    sqlite3("CREATE TRIGGER refuse_sessions BEFORE INSERT ON sessions "
            "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;");

    QTest::ignoreMessage(QtWarningMsg, "Failed to insert new session");
    const huxTcpCommandBrokerToClientHandshake refused = newSession();
    QCOMPARE(refused.responseCode(), 2);
    QCOMPARE(refused.error(), QStringLiteral("Failed to create resource"));

    sqlite3("DROP TRIGGER refuse_sessions;");
    const huxTcpCommandBrokerToClientHandshake accepted = newSession();
    QCOMPARE(accepted.responseCode(), 1);
    QCOMPARE(accepted.port(), freeSlotPort());

    // The unrecorded program was stopped (it may not even have come to
    // leave its record), so the one on the first slot is the new session's alone.
    QTest::qWait(500);
    QList<qint64> running;
    for (const FakeServerRecord &record : m_records->records()) {
        if (::kill(pid_t(record.pid), 0) == 0 && !m_records->wasTerminated(record.pid))
            running.append(record.pid);
    }
    QCOMPARE(running, QList<qint64> { m_records->recordOf(accepted.sessionUuid()).pid });
}

void tst_huxTelvoraBrokerSessions::clientLeavingBeforeReadyFreesTheSlot()
{
    // one slot, taken by a server that never reports ready
    m_broker.reset();
    configureBroker(freeSlotPort(), 1);
    m_broker = startedBroker();
    QVERIFY(m_broker);
    auto waiting = std::make_shared<HandshakeClient>(quint16(m_broker->clientPort()));
    m_records->setMode(QStringLiteral("silent"));
    waiting->sendHandshake(clientOptions());
    QTRY_COMPARE_WITH_TIMEOUT(m_records->records().size(), 1, BrokerAnswerBoundMs);
    const qint64 silentPid = m_records->records().constFirst().pid;
    QTRY_COMPARE(sqlite3("SELECT count(*) FROM sessions;"), QStringLiteral("1"));

    // the waiting client leaves: program, row and port go with it
    waiting->close();
    QTRY_VERIFY_WITH_TIMEOUT(m_records->wasTerminated(silentPid), 10000);
    QTRY_COMPARE(sqlite3("SELECT count(*) FROM sessions;"), QStringLiteral("0"));
    m_records->setMode(QStringLiteral("ready"));
    const huxTcpCommandBrokerToClientHandshake next = newSession();
    QCOMPARE(next.responseCode(), 1);
    QCOMPARE(next.port(), freeSlotPort());
}

void tst_huxTelvoraBrokerSessions::forceShutdownRemovesRows()
{
    QCOMPARE(newSession().responseCode(), 1);
    QCOMPARE(newSession().responseCode(), 1);
    QCOMPARE(sqlite3("SELECT count(*) FROM sessions;"), QStringLiteral("2"));
    m_broker->forceShutdown();
    QCOMPARE(sqlite3("SELECT count(*) FROM sessions;"), QStringLiteral("0"));
}

void tst_huxTelvoraBrokerSessions::unusableDatabaseFailsStart()
{
    m_broker.reset();
    // a file that is no SQLite database where the session table should be
    QFile file(databasePath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(QByteArray(4096, 'x')) == 4096);
    file.close();

    huxTelvoraBroker broker;
    broker.setClientPort(0);
    QTest::ignoreMessage(QtCriticalMsg, "Failed to initialize database");
    QVERIFY(!broker.start());
}

void tst_huxTelvoraBrokerSessions::databaseServesOneBrokerAtATime()
{
    QCOMPARE(newSession().responseCode(), 1);

    // a second broker on the same database refuses before it clears the table
    {
        huxTelvoraBroker second;
        second.setClientPort(0);
        QTest::ignoreMessage(
            QtCriticalMsg,
            QRegularExpression(
                QStringLiteral("^The session database .*broker.db is in use by another broker "
                               "\\(process %1\\)")
                    .arg(QCoreApplication::applicationPid())));
        QVERIFY(!second.start());
    }
    QCOMPARE(sqlite3("SELECT count(*) FROM sessions;"), QStringLiteral("1"));

    // the first one's end frees the database for the next
    m_broker.reset();
    m_broker = startedBroker();
    QVERIFY(m_broker);
    QCOMPARE(sqlite3("SELECT count(*) FROM sessions;"), QStringLiteral("0"));
}

void tst_huxTelvoraBrokerSessions::lockIsNeverTakenThroughALink_data()
{
    QTest::addColumn<bool>("hardLink");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("symbolic link to a file to be")
        << false
        << QStringLiteral("^Cannot open the session "
                          "database's lock .*broker.db.lock");
    QTest::newRow("hard link to a file of the user's")
        << true << QStringLiteral("^The session database's lock .*broker.db.lock is not a file");
}

void tst_huxTelvoraBrokerSessions::lockIsNeverTakenThroughALink()
{
    QFETCH(bool, hardLink);
    QFETCH(QString, refusal);
    m_broker.reset();
    const QString lockPath = databasePath() + QStringLiteral(".lock");
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    const QByteArray kept("the user's own words");
    QVERIFY(QFile::remove(lockPath));
    if (hardLink) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(kept) == kept.size());
        file.close();
        QCOMPARE(
            ::link(QFile::encodeName(target).constData(), QFile::encodeName(lockPath).constData()),
            0);
    } else {
        QVERIFY(QFile::link(target, lockPath));
    }

    huxTelvoraBroker broker;
    broker.setClientPort(0);
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(refusal));
    QVERIFY(!broker.start());
    if (hardLink) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), kept);
    } else {
        QVERIFY(!QFileInfo::exists(target));
    }
    QVERIFY(QFile::remove(lockPath));
}

void tst_huxTelvoraBrokerSessions::serverOutputIsKeptPerSession()
{
    m_records->setMode(QStringLiteral("ready-in-line"));
    QList<huxTcpCommandBrokerToClientHandshake> replies;
    for (int i = 0; i < 2; ++i) {
        auto client = std::make_shared<HandshakeClient>(quint16(m_broker->clientPort()));
        m_clients.append(client);
        client->sendHandshake(clientOptions());
        QTRY_COMPARE_WITH_TIMEOUT(client->replies.size(), 1, BrokerAnswerBoundMs);
        QCOMPARE(client->replies.first().responseCode(), 1);
        replies.append(client->replies.first());
    }
    for (const huxTcpCommandBrokerToClientHandshake &reply : qAsConst(replies)) {
        const QString path = huxStorage::logDirectory()
            + QStringLiteral("/sessions/telvora-server-desktop-%1.log")
                  .arg(reply.sessionUuid().toString(QUuid::WithoutBraces));
        QFile log(path);
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(path));
        // each session's own line, whole, and only its own
        QCOMPARE(log.readAll(),
                 QStringLiteral("listening on port %1, TELVORA_SERVER_IS_READY, session %2\n")
                     .arg(reply.port())
                     .arg(reply.sessionUuid().toString(QUuid::WithBraces))
                     .toUtf8());
        QCOMPARE(log.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
                 QFileDevice::Permissions());
    }
}

// Sixty short sessions, one after the other on the second slot, while one
// session runs on the first: the logs of ended sessions rotate, the running
// session's log stays however many come after it.
void tst_huxTelvoraBrokerSessions::shortSessionsLeaveARunningSessionsLog()
{
    const QDir sessions(huxStorage::logDirectory() + QStringLiteral("/sessions"));
    QVERIFY(QDir(sessions.path()).removeRecursively());
    const auto startSession = [this](const QString &fakeMode) {
        // the slot of the short session before may not be free yet
        QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            m_records->setMode(fakeMode);
            HandshakeClient client(quint16(m_broker->clientPort()));
            client.sendHandshake(clientOptions());
            if (!QTest::qWaitFor([&] { return !client.replies.isEmpty() || client.closedByBroker; },
                                 BrokerAnswerBoundMs))
                break;
            if (!client.replies.isEmpty() && client.replies.first().responseCode() == 1) {
                client.close();
                return client.replies.first().sessionUuid();
            }
            QTest::qWait(20);
        }
        return QUuid();
    };

    const QUuid running = startSession(QStringLiteral("ready-in-line"));
    QVERIFY(!running.isNull());
    const QString runningLog = sessions.filePath(QStringLiteral("telvora-server-desktop-%1.log")
                                                     .arg(running.toString(QUuid::WithoutBraces)));
    QTRY_VERIFY(QFileInfo(runningLog).size() > 0);
    const QByteArray runningOutput = huxFileSystemHelper::readFile(runningLog);

    QList<QUuid> shortSessions;
    for (int i = 0; i < 60; ++i) {
        const QUuid session = startSession(QStringLiteral("ready-then-exit0"));
        QVERIFY2(!session.isNull(), qPrintable(QString::number(i)));
        shortSessions.append(session);
    }
    // every short one has ended: the slot takes a last one at once
    QVERIFY(!startSession(QStringLiteral("ready-then-exit0")).isNull());

    QVERIFY2(QFileInfo::exists(runningLog), qPrintable(sessions.entryList().join('\n')));
    QCOMPARE(huxFileSystemHelper::readFile(runningLog), runningOutput);
    QVERIFY(runningOutput.contains(running.toString().toUtf8()));
    const QStringList logs = sessions.entryList({ QStringLiteral("*.log") }, QDir::Files);
    QVERIFY2(logs.size() <= huxSessionServerLog::Limits().maxFiles, qPrintable(logs.join('\n')));
    // the oldest short sessions' logs made room
    QVERIFY(!logs.contains(QStringLiteral("telvora-server-desktop-%1.log")
                               .arg(shortSessions.first().toString(QUuid::WithoutBraces))));
}

QTEST_GUILESS_MAIN(tst_huxTelvoraBrokerSessions)
#include "tst_huxTelvoraBrokerSessions.moc"
