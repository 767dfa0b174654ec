#include "QVeltaptouchHandPoseDetector.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int open = 2; // OpenHorizontal
constexpr int other = 0; // Default
constexpr int none = 1; // UnDetermined

// Ticks are driven by the test: without an event loop running, no timer
// fires, so the sequences below do not depend on the machine's load.
class Detector : public QVeltaptouchHandPoseDetector
{
public:
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            onDetectionTimerTimeout();
    }
};

// every signal of the detector, in order, as "name(value)"
class Recorder : public QObject
{
public:
    explicit Recorder(QVeltaptouchHandPoseDetector *detector)
    {
        const auto record = [this](const char *name) {
            return [this, name](int value) {
                events.append(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(value));
            };
        };
        connect(detector, &QVeltaptouchHandPoseDetector::started, this, record("started"));
        connect(detector, &QVeltaptouchHandPoseDetector::progressed, this, record("progressed"));
        connect(detector, &QVeltaptouchHandPoseDetector::canceled, this, record("canceled"));
        connect(detector, &QVeltaptouchHandPoseDetector::completed, this, record("completed"));
    }
    QStringList takeEvents() { return std::exchange(events, {}); }
    QStringList events;
};

} // namespace

class tst_QVeltaptouchHandPoseDetector : public QObject
{
    Q_OBJECT
private slots:
    void steadyPoseCompletes();
    void thirdMismatchCancels();
    void holdOffIgnoresTheSamePose();
    void idleAndDisabledDetectorsStayQuiet();
    void sampleGapCancels();
    void holdOffEndsAfterTwoSeconds();
};

void tst_QVeltaptouchHandPoseDetector::steadyPoseCompletes()
{
    Detector detector;
    Recorder recorder(&detector);
    detector.setHandPose(open);
    QVERIFY(detector.isActive());
    QCOMPARE(recorder.takeEvents(), QStringList({ "started(2)" }));

    detector.tick(5);
    detector.setHandPose(open);
    QCOMPARE(detector.matchCount(), 2);
    QVERIFY(recorder.takeEvents().isEmpty());
    detector.tick(); // tick 6
    detector.tick(); // tick 7
    QCOMPARE(recorder.takeEvents(), QStringList({ "progressed(0)", "progressed(5)" }));

    detector.tick(17); // to tick 24
    QCOMPARE(recorder.takeEvents().last(), QStringLiteral("progressed(94)"));
    detector.tick(); // tick 25 completes
    QCOMPARE(recorder.takeEvents(),
             QStringList({ "progressed(100)", "progressed(100)", "completed(2)" }));
    QVERIFY(!detector.isActive());
    QCOMPARE(detector.matchCount(), 0);
}

void tst_QVeltaptouchHandPoseDetector::thirdMismatchCancels()
{
    Detector detector;
    Recorder recorder(&detector);
    detector.setHandPose(open);
    detector.setHandPose(other);
    detector.setHandPose(other);
    detector.setHandPose(open);
    QVERIFY(detector.isActive());
    detector.setHandPose(other);
    QVERIFY(!detector.isActive());
    detector.setHandPose(other);
    QVERIFY(detector.isActive());
    QCOMPARE(recorder.takeEvents(), QStringList({ "started(2)", "canceled(2)", "started(0)" }));
}

void tst_QVeltaptouchHandPoseDetector::holdOffIgnoresTheSamePose()
{
    Detector detector;
    Recorder recorder(&detector);
    detector.setHandPose(open);
    detector.tick(25);
    QCOMPARE(recorder.takeEvents().last(), QStringLiteral("completed(2)"));

    detector.setHandPose(open);
    detector.setHandPose(none); // keeps the hold-off
    detector.setHandPose(open);
    QVERIFY(!detector.isActive());
    QVERIFY(recorder.takeEvents().isEmpty());

    detector.setHandPose(other); // another pose starts at once
    QCOMPARE(recorder.takeEvents(), QStringList({ "started(0)" }));
    detector.reset();
    detector.setHandPose(open); // the hold-off is over
    QCOMPARE(recorder.takeEvents(), QStringList({ "canceled(0)", "started(2)" }));
}

void tst_QVeltaptouchHandPoseDetector::idleAndDisabledDetectorsStayQuiet()
{
    Detector detector;
    Recorder recorder(&detector);
    detector.setHandPose(none);
    detector.reset();
    QVERIFY(recorder.takeEvents().isEmpty());

    detector.setHandPose(open);
    detector.setEnabled(false);
    detector.setEnabled(false);
    QVERIFY(!detector.enabled());
    QCOMPARE(recorder.takeEvents(), QStringList({ "started(2)", "canceled(2)" }));
    detector.setHandPose(open);
    QVERIFY(!detector.isActive());
    QVERIFY(recorder.takeEvents().isEmpty());

    detector.setEnabled(true);
    detector.setHandPose(open);
    QCOMPARE(recorder.takeEvents(), QStringList({ "started(2)" }));
}

void tst_QVeltaptouchHandPoseDetector::sampleGapCancels()
{
    QVeltaptouchHandPoseDetector detector;
    QSignalSpy canceled(&detector, &QVeltaptouchHandPoseDetector::canceled);
    QSignalSpy completed(&detector, &QVeltaptouchHandPoseDetector::completed);
    detector.setHandPose(open);
    // no further sample: the 150 ms gap ends it long before 800 ms of ticks
    QTRY_COMPARE(canceled.count(), 1);
    QCOMPARE(canceled.at(0).at(0).toInt(), open);
    QVERIFY(!detector.isActive());
    QCOMPARE(completed.count(), 0);
}

void tst_QVeltaptouchHandPoseDetector::holdOffEndsAfterTwoSeconds()
{
    Detector detector;
    QSignalSpy started(&detector, &QVeltaptouchHandPoseDetector::started);
    detector.setHandPose(open);
    detector.tick(25);
    QElapsedTimer sinceCompletion;
    sinceCompletion.start();
    // repeat the pose until it is taken again: not before the hold-off ends
    QTRY_VERIFY_WITH_TIMEOUT((detector.setHandPose(open), started.count() == 2), 30000);
    QVERIFY(sinceCompletion.elapsed() >= 1900);
}

QTEST_GUILESS_MAIN(tst_QVeltaptouchHandPoseDetector)
#include "tst_QVeltaptouchHandPoseDetector.moc"
