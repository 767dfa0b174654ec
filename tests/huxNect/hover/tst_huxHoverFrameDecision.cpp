#include "huxHoverControllerHarness.h"
#include "huxHoverFrameDecision_p.h"

#include <QTest>

#include <cmath>
#include <limits>

using huxHoverControllerHarness::open;
using huxHoverControllerHarness::pointing;
using Decision = huxHoverFrameDecision;
using Finger = QVeltapTouchData::Finger;
using Fingers = QList<Finger>;

Q_DECLARE_METATYPE(Finger)
Q_DECLARE_METATYPE(Decision::Context)
Q_DECLARE_METATYPE(Decision::Hand)
Q_DECLARE_METATYPE(Decision::Interaction)
Q_DECLARE_METATYPE(Decision::PoseStep)

namespace {
// a finger at depth y (0 is the plane, negative in front of it)
Finger at(int id, double y)
{
    return pointing(id, 100, y, 100);
}

Decision::Context context(int touchFingerId = -1, double hysteresis = 0.0, bool single = false,
                          bool multi = false)
{
    Decision::Context c;
    c.touchFingerId = touchFingerId;
    c.hysteresis = hysteresis;
    c.maximumDistance = 200.0;
    c.singleInteractive = single;
    c.multiInteractive = multi;
    return c;
}

QString touchingIds(const Fingers &fingers)
{
    QStringList ids;
    for (const Finger &finger : fingers)
        ids << QString::number(finger.id) + (finger.touching ? QStringLiteral("t") : QString());
    return ids.join(QLatin1Char(','));
}
} // namespace

// Which fingers of a frame count and touch, and where the frame leads the
// state machine.
class tst_huxHoverFrameDecision : public QObject
{
    Q_OBJECT
private slots:
    void fingersAreKeptAndClassified_data();
    void fingersAreKeptAndClassified();
    void proximityIsOneAtThePlaneAndFinite_data();
    void proximityIsOneAtThePlaneAndFinite();
    void frameLeadsToHandAndInteraction_data();
    void frameLeadsToHandAndInteraction();
};

void tst_huxHoverFrameDecision::fingersAreKeptAndClassified_data()
{
    QTest::addColumn<Fingers>("raw");
    QTest::addColumn<Decision::Context>("context");
    QTest::addColumn<QString>("expected"); // ids of the kept fingers, t when touching

    Finger undetermined = at(3, 0);
    undetermined.handPose = QVeltapTouchData::UnDetermined;
    QTest::newRow("undetermined and too far dropped")
        << Fingers { at(1, 0), undetermined, at(4, -201), at(5, -200) } << context() << "1t,5";
    QTest::newRow("the pressing finger touches within the hysteresis")
        << Fingers { at(1, -10), at(2, -10) } << context(1, 20) << "1t,2";
    QTest::newRow("NaN hysteresis is none")
        << Fingers { at(1, -10) } << context(1, std::numeric_limits<double>::quiet_NaN()) << "1";
    QTest::newRow("idle: no band") << Fingers { at(1, 0), at(2, -50) } << context() << "1t,2";
    QTest::newRow("single: fingers in the band touch")
        << Fingers { at(1, 0), at(2, -50), at(3, -150) } << context(-1, 0, true) << "1t,2t,3";
    QTest::newRow("multi: the band grows by the hysteresis")
        << Fingers { at(1, 0), at(2, -120) } << context(-1, 30, false, true) << "1t,2t";
    QTest::newRow("single: the band does not grow")
        << Fingers { at(1, 0), at(2, -120) } << context(-1, 30, true) << "1t,2";
    QTest::newRow("no band without a touching main finger")
        << Fingers { at(1, -5), at(2, -50) } << context(-1, 0, true) << "1,2";
}

void tst_huxHoverFrameDecision::fingersAreKeptAndClassified()
{
    QFETCH(Fingers, raw);
    QFETCH(Decision::Context, context);
    QFETCH(QString, expected);
    QCOMPARE(touchingIds(Decision::classify(raw, context)), expected);
}

void tst_huxHoverFrameDecision::proximityIsOneAtThePlaneAndFinite_data()
{
    QTest::addColumn<double>("hysteresis");
    QTest::newRow("none") << 0.0;
    QTest::newRow("usual") << 20.0;
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("at the range") << 100.0;
    QTest::newRow("beyond the range") << 500.0;
}

void tst_huxHoverFrameDecision::proximityIsOneAtThePlaneAndFinite()
{
    QFETCH(double, hysteresis);
    const Fingers fingers =
        Decision::classify({ at(1, 0), at(2, -50), at(3, -100) }, context(-1, hysteresis));
    QCOMPARE(fingers.size(), 3);
    QCOMPARE(fingers[0].proximity, 1.0);
    for (const Finger &finger : fingers)
        QVERIFY2(std::isfinite(finger.proximity), qPrintable(QString::number(finger.id)));
    QVERIFY(fingers[1].proximity < fingers[0].proximity);
    QVERIFY(fingers[2].proximity < fingers[1].proximity);
    QVERIFY(qAbs(fingers[2].proximity) < 1e-9); // nothing left at the end of the range
}

void tst_huxHoverFrameDecision::frameLeadsToHandAndInteraction_data()
{
    QTest::addColumn<Fingers>("raw");
    QTest::addColumn<int>("touchFingerId");
    QTest::addColumn<Decision::Hand>("hand");
    QTest::addColumn<Decision::Interaction>("interaction");
    QTest::addColumn<Decision::PoseStep>("poseStep");

    Finger fast = at(1, -50);
    fast.handSpeed = QVector3D(6, 0, 0);
    QTest::newRow("no finger") << Fingers {} << -1 << Decision::NoHand << Decision::NoInteraction
                               << Decision::PointingPose;
    QTest::newRow("pointing, hovering") << Fingers { at(1, -50) } << -1 << Decision::PointingHand
                                        << Decision::NoInteraction << Decision::PointingPose;
    QTest::newRow("pointing, one touches")
        << Fingers { at(1, 0), at(2, -50) } << -1 << Decision::PointingHand
        << Decision::SingleInteraction << Decision::PointingPose;
    QTest::newRow("pointing, the pressing one touches")
        << Fingers { at(1, 0) } << 1 << Decision::PointingHand << Decision::SingleInteraction
        << Decision::PointingPose;
    QTest::newRow("pointing, another than the pressing one touches")
        << Fingers { at(1, -50), at(2, 0) } << 1 << Decision::PointingHand
        << Decision::NoInteraction << Decision::PointingPose;
    QTest::newRow("pointing, two touch")
        << Fingers { at(1, 0), at(2, 0) } << -1 << Decision::PointingHand
        << Decision::MultiInteraction << Decision::PointingPose;
    QTest::newRow("open hand, hovering")
        << Fingers { open(1, 100, -50, 100) } << -1 << Decision::OpenHand << Decision::NoInteraction
        << Decision::OpenPose;
    QTest::newRow("open hand, touching")
        << Fingers { open(1, 100, 0, 100) } << -1 << Decision::OpenHand
        << Decision::SingleInteraction << Decision::OpenPose;
    QTest::newRow("open hand with two touching fingers points")
        << Fingers { open(1, 100, 0, 100), open(2, 120, 0, 100) } << -1 << Decision::PointingHand
        << Decision::MultiInteraction << Decision::PointingPose;
    QTest::newRow("fast hand") << Fingers { fast } << -1 << Decision::PointingHand
                               << Decision::NoInteraction << Decision::RestartPoseDetection;
}

void tst_huxHoverFrameDecision::frameLeadsToHandAndInteraction()
{
    QFETCH(Fingers, raw);
    QFETCH(int, touchFingerId);
    QFETCH(Decision::Hand, hand);
    QFETCH(Decision::Interaction, interaction);
    QFETCH(Decision::PoseStep, poseStep);
    const Decision decision(Decision::classify(raw, context(touchFingerId)), touchFingerId);
    QCOMPARE(decision.hand(), hand);
    QCOMPARE(decision.interaction(), interaction);
    QCOMPARE(decision.poseStep(), poseStep);
}

QTEST_MAIN(tst_huxHoverFrameDecision)
#include "tst_huxHoverFrameDecision.moc"
