// One peer's repeated warnings: the first few in full, then one summary line
// per interval, per peer and kind; a quiet peer has its full lines again.
// Many peers together: a bounded number of lines per interval, then one line
// for all of them.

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
// a bound on all peers' lines that the tests of one peer's never reach
constexpr int AnyTotal = 1 << 20;
constexpr int LongIntervalMs = 3600000; // never ends by itself during a test
// the bound on all peers' lines of the tests of many peers
constexpr int Total = 10;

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
    void manyPeersGetBoundedLinesInTotal_data();
    void manyPeersGetBoundedLinesInTotal();
    void theTotalBoundIsPerInterval();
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

    huxPeerWarningSummary warnings(lcTest, MaxLogged, AnyTotal, 60000);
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
    huxPeerWarningSummary warnings(lcTest, MaxLogged, AnyTotal, 120000);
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
    huxPeerWarningSummary warnings(lcTest, MaxLogged, AnyTotal, LongIntervalMs);
    QCOMPARE(warn(warnings, "192.0.2.7", "refusals", 5), MaxLogged);
    warnings.endInterval(); // the interval it warned in
    warnings.endInterval(); // a whole interval without a word from it
    QCOMPARE(warn(warnings, "192.0.2.7", "refusals", 5), MaxLogged);
}

void tst_huxPeerWarningSummary::theTimerEndsTheInterval()
{
    constexpr int IntervalMs = 100;
    huxPeerWarningSummary warnings(lcTest, 1, AnyTotal, IntervalMs);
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
        huxPeerWarningSummary warnings(lcTest, MaxLogged, AnyTotal, LongIntervalMs);
        warn(warnings, "192.0.2.7", "refusals", MaxLogged + 2);
    }
    QCOMPARE(summaries(recorder).size(), 1);
    QVERIFY(summaries(recorder).constFirst().contains(QLatin1String("2 more refusals")));
}

void tst_huxPeerWarningSummary::peersBeyondTheBoundAreCountedTogether()
{
    huxPeerWarningSummary warnings(lcTest, 1, AnyTotal, LongIntervalMs);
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

void tst_huxPeerWarningSummary::manyPeersGetBoundedLinesInTotal_data()
{
    QTest::addColumn<int>("peers");
    QTest::addColumn<QStringList>("kinds"); // each peer warns once of each, in turn
    QTest::addColumn<int>("rounds");
    QTest::addColumn<int>("admitted");
    QTest::addColumn<QStringList>("summary");

    const QStringList refusals { "refusals" };
    QTest::newRow("few peers, within both bounds") << 3 << refusals << 2 << 6 << QStringList();
    QTest::newRow("per-peer summaries that fit the bound")
        << 2 << refusals << 5 << 6
        << QStringList { "test.summary: 2 more refusals from 192.0.2.1 in the last minute",
                         "test.summary: 2 more refusals from 192.0.2.2 in the last minute" };
    QTest::newRow("per-peer summaries that do not fit")
        << 5 << refusals << 4 << Total
        << QStringList { "test.summary: 10 more warnings from 5 peers in the last minute: "
                         "10 refusals" };
    QTest::newRow("100 peers, one refusal each")
        << 100 << refusals << 1 << Total
        << QStringList { "test.summary: 90 more warnings from 90 peers in the last minute: "
                         "90 refusals" };
    QTest::newRow("30 peers, two kinds")
        << 30 << QStringList { "refusals", "bad header packets" } << 1 << Total
        << QStringList { "test.summary: 50 more warnings from 25 peers in the last minute: "
                         "25 bad header packets, 25 refusals" };
}

// However many peers warn, an interval has at most Total + 1 lines: the
// full lines, then one that sums up what the per-peer summaries would say
// when those do not fit.
void tst_huxPeerWarningSummary::manyPeersGetBoundedLinesInTotal()
{
    QFETCH(int, peers);
    QFETCH(QStringList, kinds);
    QFETCH(int, rounds);
    QFETCH(int, admitted);
    QFETCH(QStringList, summary);

    huxPeerWarningSummary warnings(lcTest, MaxLogged, Total, 60000);
    messageRecorder recorder;
    int logged = 0;
    for (int round = 0; round < rounds; ++round) {
        for (int peer = 1; peer <= peers; ++peer) {
            for (const QString &what : qAsConst(kinds))
                logged += warn(warnings, QStringLiteral("192.0.2.%1").arg(peer), what, 1);
        }
    }
    QCOMPARE(logged, admitted);
    warnings.endInterval();
    QCOMPARE(summaries(recorder), summary);
    QVERIFY(recorder.messages().size() <= Total + 1);
}

void tst_huxPeerWarningSummary::theTotalBoundIsPerInterval()
{
    huxPeerWarningSummary warnings(lcTest, 1, Total, LongIntervalMs);
    messageRecorder recorder;
    for (int peer = 0; peer < 3 * Total; ++peer)
        warn(warnings, QStringLiteral("10.0.0.%1").arg(peer), "refusals", 1);
    warnings.endInterval();
    // the next interval has its full lines again, for peers new and old
    QCOMPARE(warn(warnings, "192.0.2.1", "refusals", 1), 1);
    QCOMPARE(warn(warnings, "10.0.0.29", "refusals", 1), 1);
    QCOMPARE(warn(warnings, "10.0.0.0", "refusals", 1), 0); // its one line is logged
    warnings.endInterval();
    QCOMPARE(summaries(recorder),
             QStringList({ "test.summary: 20 more warnings from 20 peers in the last 60 "
                           "minutes: 20 refusals",
                           "test.summary: 1 more refusals from 10.0.0.0 in the last 60 minutes" }));
}

// Connection threads of a server warn at once: each warning is either logged
// or counted, never both, never lost.
void tst_huxPeerWarningSummary::admitsFromManyThreads()
{
    constexpr int Threads = 8;
    constexpr int PerThread = 2000;
    huxPeerWarningSummary warnings(lcTest, MaxLogged, AnyTotal, LongIntervalMs);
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
