// The broker's login checks off its thread: the verdict comes back to the
// runner's thread, once, within the deadline; a client that left gets none
// and costs no directory question.

#include "huxLoginCheckRunner.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// A check that answers as told, after its gate opens; counts what it was asked.
class scriptedCheck : public huxLoginCheck
{
public:
    Verdict check(const QString &userName, const QString &password) const override
    {
        asked.fetchAndAddOrdered(1);
        {
            QMutexLocker lock(&mutex);
            threads.append(QThread::currentThread());
        }
        // never for ever: a test that forgets the gate still ends
        gate.tryAcquire(1, 30000);
        if (userName == QLatin1String("jdoe") && password == QLatin1String("jdoe-pw"))
            return { Accepted, QStringLiteral("member of \"Staff\"") };
        return { WrongCredentials, QString() };
    }

    mutable QSemaphore gate;
    mutable QAtomicInt asked;
    mutable QMutex mutex;
    mutable QList<QThread *> threads;
};

struct Answer
{
    int count = 0;
    huxLoginCheck::Verdict verdict;
    QThread *thread = nullptr;
};

} // namespace

class tst_huxLoginCheckRunner : public QObject
{
    Q_OBJECT

private slots:
    void verdictComesBackToTheRunnersThread_data();
    void verdictComesBackToTheRunnersThread();
    void deadlineRefusesAsUnchecked();
    void clientThatLeftGetsNoVerdictNorQuestion();
    void checksRunSideBySideUpToTheLimit();
};

void tst_huxLoginCheckRunner::verdictComesBackToTheRunnersThread_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("result");
    QTest::newRow("accepted") << "jdoe-pw" << int(huxLoginCheck::Accepted);
    QTest::newRow("wrong password") << "wrong" << int(huxLoginCheck::WrongCredentials);
}

void tst_huxLoginCheckRunner::verdictComesBackToTheRunnersThread()
{
    QFETCH(QString, password);
    QFETCH(int, result);
    const auto check = std::make_shared<scriptedCheck>();
    check->gate.release(1);
    huxLoginCheckRunner runner(check, 10000, 2);
    QObject client;
    Answer answer;
    runner.check(&client, QStringLiteral("jdoe"), password,
                 [&answer](const huxLoginCheck::Verdict &verdict) {
                     ++answer.count;
                     answer.verdict = verdict;
                     answer.thread = QThread::currentThread();
                 });
    QCOMPARE(answer.count, 0); // never at once, in the caller's stack
    QTRY_COMPARE_WITH_TIMEOUT(answer.count, 1, 10000);
    QCOMPARE(int(answer.verdict.result), result);
    QCOMPARE(answer.thread, QThread::currentThread());
    QCOMPARE(check->threads.size(), 1);
    QVERIFY(check->threads.constFirst() != QThread::currentThread());
}

void tst_huxLoginCheckRunner::deadlineRefusesAsUnchecked()
{
    const auto check = std::make_shared<scriptedCheck>();
    constexpr int DeadlineMs = 200;
    huxLoginCheckRunner runner(check, DeadlineMs, 1);
    QObject client;
    Answer answer;
    QElapsedTimer clock;
    clock.start();
    runner.check(&client, QStringLiteral("jdoe"), QStringLiteral("jdoe-pw"),
                 [&answer](const huxLoginCheck::Verdict &verdict) {
                     ++answer.count;
                     answer.verdict = verdict;
                 });
    QTRY_COMPARE_WITH_TIMEOUT(answer.count, 1, 10 * DeadlineMs);
    QVERIFY(clock.elapsed() >= DeadlineMs);
    QCOMPARE(int(answer.verdict.result), int(huxLoginCheck::Unchecked));
    QVERIFY(answer.verdict.detail.contains(QLatin1String("no answer within 0.2 s")));
    // the late verdict is dropped
    check->gate.release(1);
    QTRY_COMPARE(check->asked.loadAcquire(), 1);
    QTest::qWait(100);
    QCOMPARE(answer.count, 1);
}

void tst_huxLoginCheckRunner::clientThatLeftGetsNoVerdictNorQuestion()
{
    const auto check = std::make_shared<scriptedCheck>();
    huxLoginCheckRunner runner(check, 10000, 1);
    auto busy = std::make_unique<QObject>();
    auto waiting = std::make_unique<QObject>();
    int answers = 0;
    const auto count = [&answers](const huxLoginCheck::Verdict &) {
        ++answers;
    };
    runner.check(busy.get(), QStringLiteral("a"), QStringLiteral("a"), count);
    QTRY_COMPARE(check->asked.loadAcquire(), 1);
    // the second waits for the one thread; its client leaves meanwhile
    runner.check(waiting.get(), QStringLiteral("b"), QStringLiteral("b"), count);
    waiting.reset();
    busy.reset();
    check->gate.release(2);
    QTest::qWait(300);
    QCOMPARE(answers, 0);
    QCOMPARE(check->asked.loadAcquire(), 1);
}

void tst_huxLoginCheckRunner::checksRunSideBySideUpToTheLimit()
{
    const auto check = std::make_shared<scriptedCheck>();
    huxLoginCheckRunner runner(check, 10000, 2);
    QObject client;
    int answers = 0;
    for (int i = 0; i < 3; ++i)
        runner.check(&client, QStringLiteral("jdoe"), QStringLiteral("jdoe-pw"),
                     [&answers](const huxLoginCheck::Verdict &) { ++answers; });
    QTRY_COMPARE(check->asked.loadAcquire(), 2);
    QTest::qWait(100);
    QCOMPARE(check->asked.loadAcquire(), 2); // the third waits for a thread
    check->gate.release(3);
    QTRY_COMPARE_WITH_TIMEOUT(answers, 3, 10000);
}

QTEST_GUILESS_MAIN(tst_huxLoginCheckRunner)
#include "tst_huxLoginCheckRunner.moc"
