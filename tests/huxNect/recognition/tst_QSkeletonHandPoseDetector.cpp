#include "QSkeletonHandPoseDetector.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {
constexpr int handL = 2, handElse = 3, handV = 4;

// The detector with its timer slots in reach, so that a test can play the
// timers itself on a simulated clock.
class SteppedDetector : public QSkeletonHandPoseDetector
{
public:
    using QSkeletonHandPoseDetector::onDetectionTimerTimeout;
    using QSkeletonHandPoseDetector::onResetTimerTimeout;
    using QSkeletonHandPoseDetector::reset;
};

// every signal of a detector as "name(value)@ms" on the simulated clock
struct Recorder
{
    explicit Recorder(QSkeletonHandPoseDetector *detector)
    {
        const auto record = [this](const char *name) {
            return [this, name](int value) {
                events << QStringLiteral("%1(%2)@%3").arg(name).arg(value).arg(now);
            };
        };
        QObject::connect(detector, &QSkeletonHandPoseDetector::started, record("started"));
        QObject::connect(detector, &QSkeletonHandPoseDetector::progressed, record("progressed"));
        QObject::connect(detector, &QSkeletonHandPoseDetector::canceled, record("canceled"));
        QObject::connect(detector, &QSkeletonHandPoseDetector::completed, record("completed"));
    }
    int now = 0;
    QStringList events;
};

// Plays frames every 33 ms and the 32 ms detection ticks of a running
// detection from `from` to `to` (exclusive), on the simulated clock.
void play(SteppedDetector &detector, Recorder &recorder, int from, int to,
          const std::function<int(int)> &poseAt)
{
    int nextTick = -1;
    for (int t = from; t < to; ++t) {
        recorder.now = t;
        if (t % 33 == 0) {
            const bool wasActive = detector.isActive();
            detector.setHandPose(poseAt(t));
            if (!wasActive && detector.isActive())
                nextTick = t + 32;
        }
        if (!detector.isActive())
            nextTick = -1;
        if (t == nextTick) {
            detector.onDetectionTimerTimeout();
            nextTick = detector.isActive() ? t + 32 : -1;
        }
    }
}
} // namespace

class tst_QSkeletonHandPoseDetector : public QObject
{
    Q_OBJECT
private slots:
    void timeline();
    void otherPoseEndsHoldOff();
    void mismatches_data();
    void mismatches();
    void disabling();
    void frameGapCancels();
    void gapAfterMismatchCancelIsAnnounced();
    void completesInRealTime();
};

void tst_QSkeletonHandPoseDetector::timeline()
{
    SteppedDetector detector;
    Recorder recorder(&detector);
    play(detector, recorder, 0, 2800, [](int) { return handL; });

    QStringList expected = { "started(2)@0" };
    for (int tick = 6; tick <= 24; ++tick)
        expected << QStringLiteral("progressed(%1)@%2").arg((tick - 6) * 100 / 19).arg(tick * 32);
    expected << "progressed(100)@800"
             << "progressed(100)@800"
             << "completed(2)@800";
    // then the same pose stays silent for the 2 s hold-off
    QCOMPARE(recorder.events, expected);
    QVERIFY(!detector.isActive());
    QCOMPARE(detector.matchCount(), 0);

    // the hold-off ends (its timer resets the detector): the next frame starts again
    recorder.events.clear();
    detector.reset();
    play(detector, recorder, 2800, 2840, [](int) { return handL; });
    QCOMPARE(recorder.events, QStringList({ "started(2)@2805" }));
}

void tst_QSkeletonHandPoseDetector::otherPoseEndsHoldOff()
{
    SteppedDetector detector;
    Recorder recorder(&detector);
    play(detector, recorder, 0, 1000, [](int) { return handL; });
    QVERIFY(recorder.events.contains("completed(2)@800"));
    recorder.events.clear();
    // "no pose" keeps the hold-off; another pose ends it at once
    play(detector, recorder, 1000, 1100, [](int t) { return t < 1056 ? handElse : handV; });
    QCOMPARE(recorder.events, QStringList({ "started(4)@1056" }));
    QCOMPARE(detector.matchCount(), 2); // the frames at 1056 and 1089
}

void tst_QSkeletonHandPoseDetector::mismatches_data()
{
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<bool>("active");
    QTest::newRow("two differing frames tolerated")
        << QList<int>({ handL, handV, handElse, handL }) << QStringList({ "started(2)@0" }) << true;
    QTest::newRow("third one cancels") << QList<int>({ handL, handV, handL, handElse, handV })
                                       << QStringList({ "started(2)@0", "canceled(2)@0" }) << false;
    QTest::newRow("no pose on an idle detector")
        << QList<int>({ handElse, handElse }) << QStringList() << false;
}

void tst_QSkeletonHandPoseDetector::mismatches()
{
    QFETCH(QList<int>, frames);
    QFETCH(QStringList, events);
    QFETCH(bool, active);
    SteppedDetector detector;
    Recorder recorder(&detector);
    for (int frame : frames)
        detector.setHandPose(frame);
    QCOMPARE(recorder.events, events);
    QCOMPARE(detector.isActive(), active);
}

void tst_QSkeletonHandPoseDetector::disabling()
{
    SteppedDetector detector;
    Recorder recorder(&detector);
    QVERIFY(detector.enabled());
    detector.setEnabled(false);
    detector.setHandPose(handL);
    QVERIFY(recorder.events.isEmpty());
    QVERIFY(!detector.isActive());

    detector.setEnabled(true);
    QVERIFY(recorder.events.isEmpty());
    detector.setHandPose(handL);
    detector.setHandPose(handL);
    QCOMPARE(detector.matchCount(), 2);
    detector.setEnabled(false);
    detector.setEnabled(false);
    QCOMPARE(recorder.events, QStringList({ "started(2)@0", "canceled(2)@0" }));
    QVERIFY(!detector.isActive());
    QCOMPARE(detector.matchCount(), 0);
}

void tst_QSkeletonHandPoseDetector::frameGapCancels()
{
    QSkeletonHandPoseDetector detector;
    QSignalSpy canceled(&detector, &QSkeletonHandPoseDetector::canceled);
    detector.setHandPose(handV);
    QVERIFY(detector.isActive());
    QTRY_COMPARE(canceled.count(), 1); // no frame for 150 ms
    QCOMPARE(canceled.at(0).at(0).toInt(), handV);
    QVERIFY(!detector.isActive());
}

void tst_QSkeletonHandPoseDetector::gapAfterMismatchCancelIsAnnounced()
{
    QSkeletonHandPoseDetector detector;
    QSignalSpy canceled(&detector, &QSkeletonHandPoseDetector::canceled);
    for (int frame : { handL, handV, handV, handV })
        detector.setHandPose(frame);
    QCOMPARE(canceled.count(), 1);
    QCOMPARE(canceled.at(0).at(0).toInt(), handL);
    QVERIFY(!detector.isActive());
    // the cancelling frame restarted the gap watchdog: with no frame after it,
    // the gap is announced for "no pose"
    QTRY_COMPARE(canceled.count(), 2);
    QCOMPARE(canceled.at(1).at(0).toInt(), handElse);
    QVERIFY(!detector.isActive());
}

void tst_QSkeletonHandPoseDetector::completesInRealTime()
{
    // frames every 10 ms on the real timers; a gap of over 150 ms on a busy
    // machine cancels an attempt, and the next frame then starts another
    QSkeletonHandPoseDetector detector;
    QSignalSpy completed(&detector, &QSkeletonHandPoseDetector::completed);
    QElapsedTimer sinceStart;
    connect(&detector, &QSkeletonHandPoseDetector::started, [&] { sinceStart.start(); });
    QTimer frames;
    frames.setInterval(10);
    connect(&frames, &QTimer::timeout, [&] { detector.setHandPose(handL); });
    frames.start();
    const QDeadlineTimer deadline(30000);
    while (completed.isEmpty() && !deadline.hasExpired())
        completed.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    QCOMPARE(completed.count(), 1);
    QCOMPARE(completed.at(0).at(0).toInt(), handL);
    // 25 ticks of 32 ms; coarse timers may fire up to 5 % early
    QVERIFY2(sinceStart.elapsed() >= 760, qPrintable(QString::number(sinceStart.elapsed())));
}

QTEST_GUILESS_MAIN(tst_QSkeletonHandPoseDetector)
#include "tst_QSkeletonHandPoseDetector.moc"
