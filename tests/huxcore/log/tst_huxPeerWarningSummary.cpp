// One peer's repeated warnings: the first few in full, then one summary line
// per interval, per peer and kind; a quiet peer has its full lines again.

#include "huxPeerWarningSummary.h"
#include "messageRecorder.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <vector>

using testSupport::messageRecorder;

namespace {

Q_LOGGING_CATEGORY(lcTest, "test.summary")

constexpr int MaxLogged = 3;
constexpr int LongIntervalMs = 3600000; // never ends by itself during a test

// Admits count warnings of a kind from a peer, logging those admitted as a caller does.
int warn(huxPeerWarningSummary &summary, const QString &peer, const QString &what, int count)
{
    int admitted = 0;
    for (int i = 0; i < count; ++i) {
        if (summary.admit(peer, what)) {
            qCWarning(lcTest).noquote() << "Refused" << what << "from" << peer;
            ++admitted;
        }
    }
    return admitted;
}

QStringList summaries(const messageRecorder &recorder)
{
    QStringList lines;
    for (const messageRecorder::message &m : recorder.messages()) {
        if (m.text.contains(QLatin1String(" more ")))
            lines << m.category + QLatin1String(": ") + m.text;
    }
    return lines;
}

} // namespace

class tst_huxPeerWarningSummary : public QObject
{
    Q_OBJECT

private slots:
    void firstFewThenOneLinePerInterval_data();
    void firstFewThenOneLinePerInterval();
    void aPeerThatKeepsOnGetsSummariesOnly();
    void aQuietPeerStartsOver();
    void theTimerEndsTheInterval();
    void theLastIntervalIsSummarizedAtTheEnd();
    void peersBeyondTheBoundAreCountedTogether();
    void admitsFromManyThreads();
};

void tst_huxPeerWarningSummary::firstFewThenOneLinePerInterval_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("admitted");
    QTest::addColumn<QStringList>("summary");

    QTest::newRow("fewer than the bound") << 2 << 2 << QStringList();
    QTest::newRow("the bound") << MaxLogged << MaxLogged << QStringList();
    QTest::newRow("one more") << MaxLogged + 1 << MaxLogged
                              << QStringList { "test.summary: 1 more bad header packets from "
                                               "192.0.2.7 in the last minute" };
    QTest::newRow("a flood") << 8375 << MaxLogged
                             << QStringList { "test.summary: 8372 more bad header packets from "
                                              "192.0.2.7 in the last minute" };
}

void tst_huxPeerWarningSummary::firstFewThenOneLinePerInterval()
{
    QFETCH(int, count);
    QFETCH(int, admitted);
    QFETCH(QStringList, summary);

    huxPeerWarningSummary warnings(lcTest, MaxLogged, 60000);
    messageRecorder recorder;
    QCOMPARE(warn(warnings, "192.0.2.7", "bad header packets", count), admitted);
    // another peer and another kind have bounds of their own
    QCOMPARE(warn(warnings, "192.0.2.8", "bad header packets", 1), 1);
    QCOMPARE(warn(warnings, "192.0.2.7", "connections without an admission secret", 1), 1);
    QCOMPARE(recorder.messages().size(), admitted + 2);
    warnings.endInterval();
    QCOMPARE(summaries(recorder), summary);
    for (const messageRecorder::message &m : recorder.messages())
        QCOMPARE(m.type, QtWarningMsg);
}

void tst_huxPeerWarningSummary::aPeerThatKeepsOnGetsSummariesOnly()
{
    huxPeerWarningSummary warnings(lcTest, MaxLogged, 120000);
    messageRecorder recorder;
    QCOMPARE(warn(warnings, "2001:db8::1", "refusals", 10), MaxLogged);
    warnings.endInterval();
    QCOMPARE(warn(warnings, "2001:db8::1", "refusals", 5), 0);
    warnings.endInterval();
    warnings.endInterval(); // nothing new: no line
    QCOMPARE(
        summaries(recorder),
        QStringList({ "test.summary: 7 more refusals from 2001:db8::1 in the last 2 minutes",
                      "test.summary: 5 more refusals from 2001:db8::1 in the last 2 minutes" }));
}

void tst_huxPeerWarningSummary::aQuietPeerStartsOver()
{
    huxPeerWarningSummary warnings(lcTest, MaxLogged, LongIntervalMs);
    QCOMPARE(warn(warnings, "192.0.2.7", "refusals", 5), MaxLogged);
    warnings.endInterval(); // the interval it warned in
    warnings.endInterval(); // a whole interval without a word from it
    QCOMPARE(warn(warnings, "192.0.2.7", "refusals", 5), MaxLogged);
}

void tst_huxPeerWarningSummary::theTimerEndsTheInterval()
{
    constexpr int IntervalMs = 100;
    huxPeerWarningSummary warnings(lcTest, 1, IntervalMs);
    messageRecorder recorder;
    warn(warnings, "192.0.2.7", "refusals", 4);
    QTRY_COMPARE_WITH_TIMEOUT(summaries(recorder),
                              QStringList { "test.summary: 3 more refusals from 192.0.2.7 in the "
                                            "last 100 ms" },
                              100 * IntervalMs);
}

void tst_huxPeerWarningSummary::theLastIntervalIsSummarizedAtTheEnd()
{
    messageRecorder recorder;
    {
        huxPeerWarningSummary warnings(lcTest, MaxLogged, LongIntervalMs);
        warn(warnings, "192.0.2.7", "refusals", MaxLogged + 2);
    }
    QCOMPARE(summaries(recorder).size(), 1);
    QVERIFY(summaries(recorder).constFirst().contains(QLatin1String("2 more refusals")));
}

void tst_huxPeerWarningSummary::peersBeyondTheBoundAreCountedTogether()
{
    huxPeerWarningSummary warnings(lcTest, 1, LongIntervalMs);
    messageRecorder recorder;
    for (int i = 0; i < huxPeerWarningSummary::MaxKeys; ++i)
        QVERIFY(warnings.admit(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), "refusals"));
    // every further peer shares one bound and one summary
    QCOMPARE(warn(warnings, "192.0.2.1", "refusals", 3), 1);
    QCOMPARE(warn(warnings, "192.0.2.2", "refusals", 3), 0);
    QCOMPARE(warn(warnings, "10.0.0.1", "refusals", 2), 0); // known: its own count
    warnings.endInterval();
    QVERIFY2(summaries(recorder).contains(
                 "test.summary: 5 more refusals from other peers in the last 60 minutes"),
             qPrintable(summaries(recorder).join('\n')));
    QVERIFY(summaries(recorder).contains(
        "test.summary: 2 more refusals from 10.0.0.1 in the last 60 minutes"));
}

// Connection threads of a server warn at once: each warning is either logged
// or counted, never both, never lost.
void tst_huxPeerWarningSummary::admitsFromManyThreads()
{
    constexpr int Threads = 8;
    constexpr int PerThread = 2000;
    huxPeerWarningSummary warnings(lcTest, MaxLogged, LongIntervalMs);
    std::atomic<int> admitted { 0 };
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back(QThread::create([&warnings, &admitted] {
            for (int i = 0; i < PerThread; ++i) {
                if (warnings.admit(QStringLiteral("192.0.2.7"), QStringLiteral("refusals")))
                    ++admitted;
            }
        }));
        threads.back()->start();
    }
    for (const auto &thread : threads)
        QVERIFY(thread->wait(60000));
    QCOMPARE(admitted.load(), MaxLogged);
    messageRecorder recorder;
    warnings.endInterval();
    QCOMPARE(summaries(recorder),
             QStringList { QStringLiteral("test.summary: %1 more refusals from 192.0.2.7 in the "
                                          "last 60 minutes")
                               .arg(Threads * PerThread - MaxLogged) });
}

QTEST_GUILESS_MAIN(tst_huxPeerWarningSummary)
#include "tst_huxPeerWarningSummary.moc"
