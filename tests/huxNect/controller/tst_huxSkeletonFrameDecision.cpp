#include "QDefaultSkeletonPose.h"
#include "QSkeletonDataController.h"
#include "huxSkeletonFrameDecision_p.h"
#include "huxSkeletonStateMachine_p.h"
#include "huxSyntheticUser.h"

#include <QMetaMethod>
#include <QTest>

namespace {
using P = QSkeletonPose;
using Decision = huxSkeletonFrameDecision;

// a pose list as recognized: detected (1.0), undetermined (0.5) or clearly not (0.0)
struct Poses
{
    QList<P::QSkeletonPoseType> detected;
    QList<P::QSkeletonPoseType> undetermined;
    QList<P::QSkeletonPoseType> rejected;
};

// the name of the controller signal that fires the trigger
QString nameOf(Decision::Trigger trigger)
{
    return QString::fromLatin1(
        QMetaMethod::fromSignal(huxSkeletonStateMachine::signalOf(trigger)).name());
}

// the arm's steps as "trigger" or "trigger [top]" / "trigger [side]"
QStringList stepsOf(const Decision &decision, QSkeletonData::QSkeletonSide side)
{
    QStringList steps;
    const QVector<Decision::ArmStep> armSteps = decision.armSteps(side);
    for (const Decision::ArmStep &step : armSteps) {
        const QString gate = step.gate == Decision::TopArea ? QStringLiteral(" [top]")
            : step.gate == Decision::SideArea               ? QStringLiteral(" [side]")
                                                            : QString();
        steps << nameOf(step.trigger) + gate;
    }
    return steps;
}

bool isLeftPose(P::QSkeletonPoseType type)
{
    return type == P::LeftArmDefaultPose || type == P::LeftArmInFront
        || type == P::LeftArmInsidePointUpArea || type == P::LeftArmInsidePointLeftArea;
}

// the right centred hand, 100 in front of the chest, pushed `ahead` further forward
QSkeletonData pushingRightHand(float ahead)
{
    QSkeletonData frame = huxSyntheticUser(1).nextFrame();
    QSkeletonDataPoint hand = frame.rightCenteredHand();
    const QVector3D inFront = frame.torso().vec() + QVector3D(150.0f, 250.0f, -100.0f);
    hand.setLastVec(inFront);
    hand.setVec(inFront - QVector3D(0.0f, 0.0f, ahead));
    frame.setRightCenteredHand(hand);
    return frame;
}
} // namespace

Q_DECLARE_METATYPE(Poses)

class tst_huxSkeletonFrameDecision : public QObject
{
    Q_OBJECT
private slots:
    void triggersFromPoses_data();
    void triggersFromPoses();
    void laterPoseOfATypeReplacesEarlier();
    void armCrossingTheBodyPlane();
    void inwardCrossingOnlyAboutToInteract();

private:
    QList<QSkeletonPose *> make(const Poses &poses);
    QList<QSharedPointer<QSkeletonPose>> m_owned;
};

QList<QSkeletonPose *> tst_huxSkeletonFrameDecision::make(const Poses &poses)
{
    QList<QSkeletonPose *> made;
    auto add = [&](const QList<P::QSkeletonPoseType> &types, float confidence) {
        for (P::QSkeletonPoseType type : types) {
            m_owned << QSharedPointer<QSkeletonPose>(new QDefaultSkeletonPose(type, confidence));
            made << m_owned.last().data();
        }
    };
    add(poses.detected, 1.0f);
    add(poses.undetermined, 0.5f);
    add(poses.rejected, 0.0f);
    return made;
}

void tst_huxSkeletonFrameDecision::triggersFromPoses_data()
{
    QTest::addColumn<Poses>("poses");
    QTest::addColumn<bool>("reliableArms");
    QTest::addColumn<QString>("region");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QStringList>("right");
    const QStringList none;
    QTest::newRow("both arms rest")
        << Poses { { P::LeftArmDefaultPose, P::RightArmDefaultPose }, {}, {} } << true
        << "internalEnterDefault" << none << none;
    QTest::newRow("both rest and more: each arm on its own")
        << Poses { { P::LeftArmDefaultPose, P::RightArmDefaultPose, P::LeftArmInFront }, {}, {} }
        << true << "internalEnterLeftRightState" << QStringList { "internalLeftArmEnterDefault" }
        << QStringList { "internalRightArmEnterDefault" };
    QTest::newRow("both arms in front")
        << Poses { { P::LeftArmInFront, P::RightArmInFront }, {}, {} } << true
        << "internalEnterTouchInteractive" << none << none;
    QTest::newRow("both in front, one resting")
        << Poses { { P::LeftArmInFront, P::RightArmInFront, P::RightArmDefaultPose }, {}, {} }
        << true << "internalEnterLeftRightState" << QStringList { "internalLeftArmEnterFront" }
        << QStringList { "internalRightArmEnterDefault" };
    QTest::newRow("areas enter, gated by their suppression")
        << Poses { { P::LeftArmInsidePointUpArea, P::LeftArmInsidePointLeftArea }, {}, {} } << true
        << "internalEnterLeftRightState"
        << QStringList { "internalLeftEnterTop [top]", "internalEnterLeft [side]" }
        << QStringList { "internalRightIntermediate" };
    QTest::newRow("a clear no leaves, an undetermined pose does nothing")
        << Poses { {},
                   { P::RightArmInsidePointUpArea, P::RightArmInFront },
                   { P::LeftArmInsidePointUpArea, P::LeftArmInFront,
                     P::RightArmInsidePointRightArea } }
        << true << "internalEnterLeftRightState"
        << QStringList { "internalLeftLeaveTop [top]", "internalLeftArmLeaveFront",
                         "internalLeftIntermediate" }
        << QStringList { "internalLeaveRight [side]", "internalRightIntermediate" };
    QTest::newRow("no pose and unreliable arms: nothing")
        << Poses {} << false << "internalEnterLeftRightState" << none << none;
}

void tst_huxSkeletonFrameDecision::triggersFromPoses()
{
    QFETCH(Poses, poses);
    QFETCH(bool, reliableArms);
    QFETCH(QString, region);
    QFETCH(QStringList, left);
    QFETCH(QStringList, right);
    huxSyntheticUser user(1);
    if (!reliableArms) {
        for (QSkeletonData::BodyPartType part :
             { QSkeletonData::LeftHand, QSkeletonData::RightHand })
            user.setConfidence(part, 0.0);
    }
    const QSkeletonData frame = user.nextFrame();
    QCOMPARE(frame.leftArmReliable(), reliableArms);
    const QList<QSkeletonPose *> all = make(poses);
    QList<QSkeletonPose *> leftPoses;
    QList<QSkeletonPose *> rightPoses;
    for (QSkeletonPose *pose : all) {
        if (pose->isDetected())
            (isLeftPose(pose->poseType()) ? leftPoses : rightPoses) << pose;
    }
    const Decision decision(frame, QSkeletonData(), all, leftPoses, rightPoses, false);
    QCOMPARE(nameOf(decision.regionTrigger()), region);
    QCOMPARE(decision.drivesArms(), region == QLatin1String("internalEnterLeftRightState"));
    if (decision.drivesArms()) {
        QCOMPARE(stepsOf(decision, QSkeletonData::LeftSide), left);
        QCOMPARE(stepsOf(decision, QSkeletonData::RightSide), right);
    }
}

void tst_huxSkeletonFrameDecision::laterPoseOfATypeReplacesEarlier()
{
    const QSkeletonData frame = huxSyntheticUser(1).nextFrame();
    const QList<QSkeletonPose *> poses = make({ { P::LeftArmInFront }, {}, { P::LeftArmInFront } });
    const Decision decision(frame, QSkeletonData(), poses, {}, {}, false);
    QCOMPARE(decision.all().value(P::LeftArmInFront), poses.last());
    // the earlier detection still counts as detected
    QVERIFY(decision.detected().contains(P::LeftArmInFront));
    QCOMPARE(decision.poses(), poses);
}

void tst_huxSkeletonFrameDecision::armCrossingTheBodyPlane()
{
    const QSkeletonData reference = huxSyntheticUser(1).nextFrame();
    const QSkeletonData pushing = pushingRightHand(120.0f);
    const Decision forward(pushing, reference, {}, {}, {}, false);
    QCOMPARE(forward.crossing(QSkeletonData::RightSide), 1);
    QVERIFY(forward.moving(QSkeletonData::RightSide));
    QVERIFY(!forward.leaving(QSkeletonData::RightSide));
    QCOMPARE(forward.crossing(QSkeletonData::LeftSide), 0);
    QVERIFY(!forward.moving(QSkeletonData::LeftSide));

    // the same hand drawn back leaves
    QSkeletonData pulling = pushing;
    QSkeletonDataPoint hand = pulling.rightCenteredHand();
    const QVector3D from = hand.vec();
    hand.setVec(hand.lastVec());
    hand.setLastVec(from);
    pulling.setRightCenteredHand(hand);
    const Decision back(pulling, reference, {}, {}, {}, false);
    QCOMPARE(back.crossing(QSkeletonData::RightSide), -1);
    QVERIFY(back.leaving(QSkeletonData::RightSide));

    // ignored crossings are still measured but not acted on
    const Decision ignored(pulling, reference, {}, {}, {}, true);
    QCOMPARE(ignored.crossing(QSkeletonData::RightSide), -1);
    QVERIFY(!ignored.moving(QSkeletonData::RightSide));
    QVERIFY(!ignored.leaving(QSkeletonData::RightSide));

    // without a reference the frame is its own
    const Decision ownReference(pushing, QSkeletonData(), {}, {}, {}, false);
    QCOMPARE(ownReference.crossing(QSkeletonData::RightSide), 1);
}

void tst_huxSkeletonFrameDecision::inwardCrossingOnlyAboutToInteract()
{
    const QSkeletonData reference = huxSyntheticUser(1).nextFrame();
    const QList<QSkeletonPose *> front = make({ { P::RightArmInFront }, {}, {} });
    const Decision pushing(pushingRightHand(120.0f), reference, front, {}, front, false);
    QCOMPARE(stepsOf(pushing, QSkeletonData::RightSide),
             QStringList { "internalRightAboutToInteract" });
    // once the arm no longer crosses inward it interacts
    const Decision steady(reference, reference, front, {}, front, false);
    QCOMPARE(stepsOf(steady, QSkeletonData::RightSide),
             QStringList { "internalRightArmEnterFront" });
    const Decision ignored(pushingRightHand(120.0f), reference, front, {}, front, true);
    QCOMPARE(stepsOf(ignored, QSkeletonData::RightSide),
             QStringList { "internalRightArmEnterFront" });
}

QTEST_GUILESS_MAIN(tst_huxSkeletonFrameDecision)
#include "tst_huxSkeletonFrameDecision.moc"
