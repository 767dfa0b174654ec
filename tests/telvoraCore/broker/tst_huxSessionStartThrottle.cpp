// The broker's pause after session servers that keep failing to start.

#include "huxSessionStartThrottle.h"

#include <QtTest>

namespace {

constexpr int MaxFailures = 3;
constexpr int FirstPauseMs = 300;
constexpr int LongestPauseMs = 1000;
const QRegularExpression PauseWarning(QStringLiteral("^Session servers failed to start"));

} // namespace

class tst_huxSessionStartThrottle : public QObject
{
    Q_OBJECT

private slots:
    void refusesOnlyAfterFailuresInARow_data();
    void refusesOnlyAfterFailuresInARow();
    void pausesGrowAndEndWithAReadyServer();
};

void tst_huxSessionStartThrottle::refusesOnlyAfterFailuresInARow_data()
{
    QTest::addColumn<QString>("verdicts"); // f: failed, r: ready
    QTest::addColumn<bool>("refuses");

    QTest::newRow("none") << "" << false;
    QTest::newRow("two failures") << "ff" << false;
    QTest::newRow("three failures") << "fff" << true;
    QTest::newRow("a ready server between") << "ffrff" << false;
    QTest::newRow("three after a ready server") << "ffrfff" << true;
}

void tst_huxSessionStartThrottle::refusesOnlyAfterFailuresInARow()
{
    QFETCH(QString, verdicts);
    QFETCH(bool, refuses);
    huxSessionStartThrottle throttle(MaxFailures, 60000, 60000);
    for (const QChar verdict : verdicts) {
        if (verdict == QLatin1Char('f')) {
            if (throttle.failuresInARow() == MaxFailures - 1)
                QTest::ignoreMessage(QtWarningMsg, PauseWarning);
            throttle.recordFailure(QStringLiteral("program ended with exit code 1"));
        } else {
            throttle.recordReady();
        }
    }
    QCOMPARE(!throttle.refusal().isEmpty(), refuses);
    if (refuses)
        QCOMPARE(throttle.refusal(),
                 QStringLiteral("Session servers failed to start 3 times in a row (last: program "
                                "ended with exit code 1); new sessions are refused for 60 more "
                                "seconds"));
}

void tst_huxSessionStartThrottle::pausesGrowAndEndWithAReadyServer()
{
    huxSessionStartThrottle throttle(MaxFailures, FirstPauseMs, LongestPauseMs);
    throttle.recordFailure(QStringLiteral("a"));
    throttle.recordFailure(QStringLiteral("b"));
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(QStringLiteral("^Session servers failed to start 3 times in a row "
                                          "\\(last: c\\): new sessions are refused for 1 s$")));
    throttle.recordFailure(QStringLiteral("c"));

    // each pause ends by itself; the one start it lets through fails again at
    // once into a pause twice as long, at most the longest
    QElapsedTimer clock;
    for (const int pauseMs : { FirstPauseMs, 2 * FirstPauseMs, LongestPauseMs, LongestPauseMs }) {
        clock.start();
        QVERIFY(!throttle.refusal().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(throttle.refusal().isEmpty(), 10 * LongestPauseMs);
        QVERIFY2(clock.elapsed() >= pauseMs - 50, qPrintable(QString::number(clock.elapsed())));
        QTest::ignoreMessage(QtWarningMsg, PauseWarning);
        throttle.recordFailure(QStringLiteral("again"));
    }
    QVERIFY(throttle.refusal().contains(QLatin1String("failed to start 7 times in a row")));

    // a server that comes up ends the run: the next failures start over
    throttle.recordReady();
    QCOMPARE(throttle.refusal(), QString());
    throttle.recordFailure(QStringLiteral("d"));
    throttle.recordFailure(QStringLiteral("e"));
    QCOMPARE(throttle.refusal(), QString());
}

QTEST_GUILESS_MAIN(tst_huxSessionStartThrottle)
#include "tst_huxSessionStartThrottle.moc"
