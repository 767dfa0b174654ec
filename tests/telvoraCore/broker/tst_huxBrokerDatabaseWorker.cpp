// The broker's database worker: jobs in order on a thread of their own,
// answers in the caller's thread, deadlines that hold whatever the job does,
// and a statement cut at its deadline on a PostgreSQL server that stopped
// answering it.

#include "huxBrokerDatabase.h"
#include "huxBrokerDatabaseWorker.h"
#include "huxPostgresDatabaseHandle.h"
#include "huxStorage.h"
#include "postgresTestServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace testSupport;

namespace {

// what an answer that comes at once may take on a busy machine
constexpr int AnswerMs = 10000;

huxBrokerDatabase *sqliteDatabase()
{
    const QDir folder(huxStorage::applicationDataLocation());
    for (const QString &file : folder.entryList({ "broker.db*" }, QDir::Files))
        QFile::remove(folder.filePath(file));
    return new huxBrokerDatabase;
}

// A job that holds the worker until the test releases it.
struct Gate
{
    QSemaphore entered;
    QSemaphore release;
    std::function<int(huxBrokerDatabase &)> job(int value)
    {
        return [this, value](huxBrokerDatabase &) {
            entered.release();
            release.tryAcquire(1, AnswerMs);
            return value;
        };
    }
};

} // namespace

class tst_huxBrokerDatabaseWorker : public QObject
{
    Q_OBJECT

private slots:
    void answersInOrderInTheCallersThread();
    void deadlines_data();
    void deadlines();
    void answersNothingOnceTheReceiverIsGone();
    void runAndWaitIsBounded();
    void stopsWithoutTheQueuedJobs();
    void cutEndsAStatementTheServerDoesNotAnswer_data();
    void cutEndsAStatementTheServerDoesNotAnswer();
};

void tst_huxBrokerDatabaseWorker::answersInOrderInTheCallersThread()
{
    huxBrokerDatabaseWorker worker(sqliteDatabase());
    QObject receiver;
    QList<int> answers;
    QList<QThread *> jobThreads;
    QList<QThread *> answerThreads;
    for (int i = 0; i < 5; ++i)
        worker.submit<int>(
            AnswerMs, &receiver,
            [i, &jobThreads](huxBrokerDatabase &) {
                jobThreads.append(QThread::currentThread());
                return i;
            },
            [&](std::optional<int> answer) {
                answers.append(answer.value_or(-1));
                answerThreads.append(QThread::currentThread());
            });
    QCOMPARE(worker.pendingJobs(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), 5, AnswerMs);
    QCOMPARE(answers, QList<int>({ 0, 1, 2, 3, 4 }));
    for (QThread *thread : qAsConst(answerThreads))
        QCOMPARE(thread, QThread::currentThread());
    for (QThread *thread : qAsConst(jobThreads))
        QVERIFY(thread != QThread::currentThread());
    QCOMPARE(worker.pendingJobs(), 0);
    QCOMPARE(worker.missedDeadlines(), 0);
}

void tst_huxBrokerDatabaseWorker::deadlines_data()
{
    QTest::addColumn<bool>("startedBeforeTheDeadline");
    // the job holds the worker past its deadline: heard as missed at the
    // deadline, its result goes to late
    QTest::newRow("running") << true;
    // the job waits behind another past its deadline: missed, and never run
    QTest::newRow("queued") << false;
}

void tst_huxBrokerDatabaseWorker::deadlines()
{
    QFETCH(bool, startedBeforeTheDeadline);
    huxBrokerDatabaseWorker worker(sqliteDatabase());
    QObject receiver;
    Gate gate;
    std::atomic<bool> ran { false };
    std::optional<std::optional<int>> answer;
    std::optional<int> late;
    if (!startedBeforeTheDeadline)
        worker.submit<int>(AnswerMs * 2, &receiver, gate.job(1), [](std::optional<int>) {});
    worker.submit<int>(
        200, &receiver,
        [&](huxBrokerDatabase &database) {
            ran = true;
            return gate.job(2)(database);
        },
        [&](std::optional<int> result) { answer = result; },
        [&](int result) { late = result; });
    QVERIFY(gate.entered.tryAcquire(1, AnswerMs));
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), AnswerMs);
    // heard while the job still holds the worker: at the deadline, not at its end
    QVERIFY(!answer->has_value());
    QCOMPARE(worker.missedDeadlines(), 1);

    gate.release.release();
    QTRY_COMPARE_WITH_TIMEOUT(worker.pendingJobs(), 0, AnswerMs);
    QCOMPARE(ran.load(), startedBeforeTheDeadline);
    QCOMPARE(late, startedBeforeTheDeadline ? std::optional<int>(2) : std::nullopt);
}

void tst_huxBrokerDatabaseWorker::answersNothingOnceTheReceiverIsGone()
{
    huxBrokerDatabaseWorker worker(sqliteDatabase());
    auto receiver = std::make_unique<QObject>();
    Gate gate;
    bool answered = false;
    worker.submit<int>(AnswerMs, receiver.get(), gate.job(1),
                       [&](std::optional<int>) { answered = true; });
    worker.submit<int>(50, receiver.get(), gate.job(2),
                       [&](std::optional<int>) { answered = true; });
    QVERIFY(gate.entered.tryAcquire(1, AnswerMs));
    receiver.reset();
    gate.release.release(2);
    QTRY_COMPARE_WITH_TIMEOUT(worker.pendingJobs(), 0, AnswerMs);
    QVERIFY(!answered);
}

void tst_huxBrokerDatabaseWorker::runAndWaitIsBounded()
{
    huxBrokerDatabaseWorker worker(sqliteDatabase());
    QCOMPARE(worker.runAndWait<int>(AnswerMs, [](huxBrokerDatabase &) { return 7; }),
             std::optional<int>(7));
    Gate gate;
    // empty while the job still holds the worker: the wait ended at its deadline
    QCOMPARE(worker.runAndWait<int>(100, gate.job(8)), std::nullopt);
    gate.release.release();
    // the worker goes on with the next job
    QCOMPARE(worker.runAndWait<int>(AnswerMs, [](huxBrokerDatabase &) { return 9; }),
             std::optional<int>(9));
}

void tst_huxBrokerDatabaseWorker::stopsWithoutTheQueuedJobs()
{
    std::atomic<int> ran { 0 };
    std::atomic<bool> runningJobEnded { false };
    Gate gate;
    {
        huxBrokerDatabaseWorker worker(sqliteDatabase(), 200);
        QObject receiver;
        worker.submit<int>(
            AnswerMs, &receiver,
            [&](huxBrokerDatabase &database) {
                const int value = gate.job(1)(database);
                runningJobEnded = true;
                return value;
            },
            {});
        for (int i = 0; i < 2; ++i)
            worker.submit<int>(
                AnswerMs, &receiver,
                [&ran](huxBrokerDatabase &) {
                    ++ran;
                    return 0;
                },
                {});
        QVERIFY(gate.entered.tryAcquire(1, AnswerMs));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not end within"));
    }
    // the worker is gone while its job still runs: it did not wait for it
    QVERIFY(!runningJobEnded);
    gate.release.release();
    QTRY_VERIFY_WITH_TIMEOUT(runningJobEnded, AnswerMs);
    // the queued jobs were skipped: nobody waited for them any more
    QTest::qWait(500);
    QCOMPARE(ran.load(), 0);
}

void tst_huxBrokerDatabaseWorker::cutEndsAStatementTheServerDoesNotAnswer_data()
{
    QTest::addColumn<bool>("connectedBefore");
    // the statement on the connection the worker held
    QTest::newRow("open connection") << true;
    // on a connection the job itself opens (the first job, or one after a cut)
    QTest::newRow("connection the job opens") << false;
}

void tst_huxBrokerDatabaseWorker::cutEndsAStatementTheServerDoesNotAnswer()
{
    QFETCH(bool, connectedBefore);
    const QString missing = postgresTestServer::missingReason();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    postgresTestServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    QVERIFY(server.createDatabase(QStringLiteral("worker"), QStringLiteral("worker"),
                                  QStringLiteral("worker-password")));
    huxPostgresConnection connection;
    connection.hosts = QStringLiteral("localhost");
    connection.port = server.port();
    connection.databaseName = QStringLiteral("worker");
    connection.userName = QStringLiteral("worker");
    connection.password = QStringLiteral("worker-password");
    connection.sslMode = QStringLiteral("prefer");
    // the server would give up on the statement only after a long while
    connection.statementTimeoutMs = 600000;
    // what the job writes outlives the worker, which may leave it running
    std::atomic<bool> deadlinePassed { false };
    std::atomic<qint64> statementMs { -1 };
    huxBrokerDatabaseWorker worker(new huxBrokerDatabase(connection));
    // The thread is up, and holds a connection or none, before the job
    // whose short deadline counts from its submission.
    QVERIFY(worker.runAndWait<bool>(AnswerMs, [connectedBefore](huxBrokerDatabase &database) {
        return !connectedBefore || database.ping();
    }).value_or(false));

    // A statement that does not come back, as on a server that stopped.
    // Without a connection, the job opens one only once its deadline has
    // passed, as when opening it takes long: the cut came while the
    // worker had no socket to shut down.
    QObject receiver;
    std::optional<std::optional<bool>> answer;
    worker.submit<bool>(
        300, &receiver,
        [&, connectedBefore](huxBrokerDatabase &database) {
            if (!connectedBefore) {
                const QDeadlineTimer bound(AnswerMs);
                while (!deadlinePassed && !bound.hasExpired())
                    QThread::msleep(5);
            }
            QElapsedTimer clock;
            clock.start();
            QSqlQuery query(database.openDatabaseConnectionForThread());
            const bool ran = query.exec(QStringLiteral("SELECT pg_sleep(600)"));
            statementMs = clock.elapsed();
            return ran;
        },
        [&](std::optional<bool> result) {
            answer = result;
            deadlinePassed = true;
        });
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), AnswerMs);
    QVERIFY(!answer->has_value());
    // cut, the statement ended long before the server's time-out
    QTRY_VERIFY_WITH_TIMEOUT(statementMs.load() >= 0, AnswerMs);
    QVERIFY(statementMs.load() < 60000);
    // and the next job works on a new connection
    QVERIFY(worker.runAndWait<bool>(AnswerMs, [](huxBrokerDatabase &database) {
        return database.ping();
    }).value_or(false));
}

QTEST_GUILESS_MAIN(tst_huxBrokerDatabaseWorker)
#include "tst_huxBrokerDatabaseWorker.moc"
