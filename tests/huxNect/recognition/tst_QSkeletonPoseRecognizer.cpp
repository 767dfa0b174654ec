#include "QSkeletonDataHelper.h"
#include "huxNectCommonHelper.h"
#include "huxRecActivationPose.h"
#include "huxRecActivationPose2.h"
#include "huxRecArmDefaultPose.h"
#include "huxRecArmInFront.h"
#include "huxRecArmInsidePointSideArea.h"
#include "huxRecArmInsidePointUpArea.h"
#include "huxRecFacingPose.h"
#include "huxRecHandPinchPose.h"
#include "huxRecHighConfidenceArmInFront.h"
#include "huxRecSwipePose.h"
#include "huxSyntheticUser.h"

#include <QTest>
#include <QtMath>
#include <functional>

namespace {
using Maker = std::function<QSkeletonPoseRecognizer *()>;
constexpr auto Left = QSkeletonData::LeftSide;
constexpr auto Right = QSkeletonData::RightSide;

template<typename Recognizer, typename... Args> Maker make(Args... args)
{
    return [=] {
        return new Recognizer(args..., huxNectCommonHelper::parameters());
    };
}

QSkeletonData frameWith(const std::function<void(huxSyntheticUser &)> &setUp)
{
    huxSyntheticUser user;
    setUp(user);
    return user.nextFrame();
}

// two frames: the second one's last positions are the first one's
QSkeletonData movedFrame(const std::function<void(huxSyntheticUser &)> &before,
                         const std::function<void(huxSyntheticUser &)> &after)
{
    huxSyntheticUser user;
    before(user);
    user.nextFrame();
    after(user);
    return user.nextFrame();
}

// the right arm stretched from its shoulder at `horizontal` degrees to the
// side of straight ahead
QSkeletonData armAtHorizontalAngle(double horizontal)
{
    QSkeletonData frame = huxSyntheticUser().nextFrame();
    const QVector3D shoulder = frame.rightShoulder().vec();
    const double radians = qDegreesToRadians(horizontal);
    const QVector3D way = horizontal == 45.0
        ? QVector3D(1, 0, -1) // exactly on the limit, in single precision too
        : QVector3D(float(std::sin(radians)), 0, float(-std::cos(radians)));
    const auto place = [&](QSkeletonData::BodyPartType part, float length) {
        QSkeletonDataPoint p = frame.bodyPart(part);
        p.setVec(shoulder + way.normalized() * length);
        frame.setBodyPart(part, p);
    };
    place(QSkeletonData::RightElbow, 280);
    place(QSkeletonData::RightHand, 600);
    place(QSkeletonData::RightCenteredHand, 600);
    return frame;
}

// both forearms held before the torso at 1700, the left one along x; the
// right one along y (crossed) or along x toward the left one (pointing)
QSkeletonData forearms(bool crossed)
{
    QSkeletonData frame = huxSyntheticUser().nextFrame();
    const auto place = [&](QSkeletonData::BodyPartType part, const QVector3D &vec) {
        QSkeletonDataPoint p = frame.bodyPart(part);
        p.setVec(vec);
        frame.setBodyPart(part, p);
    };
    place(QSkeletonData::LeftWrist, { 125, 100, 1700 });
    place(QSkeletonData::LeftElbow, { -125, 100, 1700 });
    if (crossed) {
        place(QSkeletonData::RightWrist, { 10, 225, 1700 });
        place(QSkeletonData::RightElbow, { 10, -25, 1700 });
    } else {
        place(QSkeletonData::RightWrist, { -125, 110, 1700 });
        place(QSkeletonData::RightElbow, { 125, 110, 1700 });
    }
    return frame;
}
} // namespace

Q_DECLARE_METATYPE(Maker)

class tst_QSkeletonPoseRecognizer : public QObject
{
    Q_OBJECT
private slots:
    void rules_data();
    void rules();
    void identifiers();
};

void tst_QSkeletonPoseRecognizer::rules_data()
{
    QTest::addColumn<Maker>("maker");
    QTest::addColumn<QSkeletonData>("frame");
    QTest::addColumn<bool>("alternate");
    QTest::addColumn<int>("expected");
    const int yes = QSkeletonPose::Detected, no = QSkeletonPose::NotDetected,
              undetermined = QSkeletonPose::Undetermined;
    const auto pose = [](QSkeletonData::QSkeletonSide side, huxSyntheticUser::ArmPose armPose) {
        return frameWith([=](huxSyntheticUser &u) { u.setArmPose(side, armPose); });
    };
    const QSkeletonData rest = huxSyntheticUser().nextFrame();
    const QSkeletonData rightUnreliable =
        frameWith([](huxSyntheticUser &u) { u.setConfidence(QSkeletonData::RightHand, 0.9); });

    // in front: leaving limits 45 degrees, entering limits (alternate area) 30 degrees
    QTest::newRow("in front, on the limit")
        << make<huxRecArmInFront>(Right) << armAtHorizontalAngle(45) << false << yes;
    QTest::newRow("in front, past the limit")
        << make<huxRecArmInFront>(Right) << armAtHorizontalAngle(46) << false << no;
    QTest::newRow("in front, alternate limit")
        << make<huxRecArmInFront>(Right) << armAtHorizontalAngle(40) << true << no;
    QTest::newRow("in front, within alternate")
        << make<huxRecArmInFront>(Right) << armAtHorizontalAngle(25) << true << yes;
    QTest::newRow("in front, resting") << make<huxRecArmInFront>(Left) << rest << false << no;
    QTest::newRow("in front, unreliable")
        << make<huxRecArmInFront>(Right) << rightUnreliable << false << undetermined;
    // 40 degrees aside is in front but points at the sensor by less than 0.8
    QTest::newRow("click area, aside")
        << make<huxRecHighConfidenceArmInFront>(Right) << armAtHorizontalAngle(40) << false << no;
    QTest::newRow("click area, ahead")
        << make<huxRecHighConfidenceArmInFront>(Right) << armAtHorizontalAngle(0) << false << yes;
    QTest::newRow("click area, unreliable")
        << make<huxRecHighConfidenceArmInFront>(Right) << rightUnreliable << false << undetermined;

    QTest::newRow("default, resting") << make<huxRecArmDefaultPose>(Left) << rest << false << yes;
    QTest::newRow("default, forward") << make<huxRecArmDefaultPose>(Left)
                                      << pose(Left, huxSyntheticUser::ArmForward) << false << no;
    QTest::newRow("default, behind the body")
        << make<huxRecArmDefaultPose>(Right)
        << frameWith([](huxSyntheticUser &u) { u.setArmRaise(Right, -30); }) << false << yes;
    QTest::newRow("default, unreliable")
        << make<huxRecArmDefaultPose>(Right) << rightUnreliable << false << undetermined;

    QTest::newRow("side area, own side")
        << make<huxRecArmInsidePointSideArea>(Right) << pose(Right, huxSyntheticUser::ArmSideways)
        << false << yes;
    QTest::newRow("side area, left") << make<huxRecArmInsidePointSideArea>(Left)
                                     << pose(Left, huxSyntheticUser::ArmSideways) << false << yes;
    QTest::newRow("side area, forward") << make<huxRecArmInsidePointSideArea>(Right)
                                        << pose(Right, huxSyntheticUser::ArmForward) << false << no;
    QTest::newRow("side area, up") << make<huxRecArmInsidePointSideArea>(Right)
                                   << pose(Right, huxSyntheticUser::ArmUp) << false << no;

    QTest::newRow("up area, raised") << make<huxRecArmInsidePointUpArea>(Left)
                                     << pose(Left, huxSyntheticUser::ArmUp) << false << yes;
    QTest::newRow("up area, sideways") << make<huxRecArmInsidePointUpArea>(Left)
                                       << pose(Left, huxSyntheticUser::ArmSideways) << false << no;
    // swung 130 degrees: above the head but leaning out of the body plane by more than 0.7...
    QTest::newRow("up area, leaning forward")
        << make<huxRecArmInsidePointUpArea>(Left)
        << frameWith([](huxSyntheticUser &u) { u.setArmRaise(Left, 130); }) << false << no;
    // ... which the alternate area's tolerance of 1 accepts
    QTest::newRow("up area, leaning forward, alternate")
        << make<huxRecArmInsidePointUpArea>(Left)
        << frameWith([](huxSyntheticUser &u) { u.setArmRaise(Left, 130); }) << true << yes;

    const QSkeletonData raising =
        movedFrame([](huxSyntheticUser &u) { u.setArmRaise(Right, 80); },
                   [](huxSyntheticUser &u) { u.setArmRaise(Right, 100); });
    QTest::newRow("pinch up") << make<huxRecHandPinchPose>(Right, QSkeletonDataHelper::PinchUp)
                              << raising << false << yes;
    QTest::newRow("pinch down") << make<huxRecHandPinchPose>(Right, QSkeletonDataHelper::PinchDown)
                                << raising << false << no;
    QTest::newRow("pinch right") << make<huxRecHandPinchPose>(Right,
                                                              QSkeletonDataHelper::PinchRight)
                                 << raising << false << no;
    QTest::newRow("swipe up") << make<huxRecSwipePose>(Right, QSkeletonDataHelper::SwipeUp)
                              << raising << false << yes;
    QTest::newRow("swipe left") << make<huxRecSwipePose>(Right, QSkeletonDataHelper::SwipeLeft)
                                << raising << false << no;
    QTest::newRow("swipe, unreliable") << make<huxRecSwipePose>(Right, QSkeletonDataHelper::SwipeUp)
                                       << rightUnreliable << false << undetermined;

    QTest::newRow("facing") << make<huxRecFacingPose>() << rest << false << yes;
    QTest::newRow("facing, turned away")
        << make<huxRecFacingPose>() << frameWith([](huxSyntheticUser &u) { u.setTurn(60); })
        << false << no;

    QTest::newRow("activation, crossed")
        << make<huxRecActivationPose>() << forearms(true) << false << yes;
    QTest::newRow("activation, pointing")
        << make<huxRecActivationPose>() << forearms(false) << false << no;
    QTest::newRow("activation, resting") << make<huxRecActivationPose>() << rest << false << no;
    QTest::newRow("activation 2, pointing")
        << make<huxRecActivationPose2>() << forearms(false) << false << yes;
    QTest::newRow("activation 2, crossed")
        << make<huxRecActivationPose2>() << forearms(true) << false << no;
    QTest::newRow("activation, unreliable")
        << make<huxRecActivationPose>() << rightUnreliable << false << undetermined;
}

void tst_QSkeletonPoseRecognizer::rules()
{
    QFETCH(Maker, maker);
    QFETCH(QSkeletonData, frame);
    QFETCH(bool, alternate);
    QFETCH(int, expected);
    QScopedPointer<QSkeletonPoseRecognizer> recognizer(maker());
    recognizer->setProperty("useAlternateDetectionArea", alternate);
    QCOMPARE(recognizer->useAlternateDetectionArea(), alternate);
    QSkeletonDataHelper helper(frame, QSkeletonData());
    QCOMPARE(int(recognizer->recognize(helper)), expected);
}

void tst_QSkeletonPoseRecognizer::identifiers()
{
    const VavodiParameters *p = huxNectCommonHelper::parameters();
    const QList<QSharedPointer<QSkeletonPoseRecognizer>> recognizers = {
        QSharedPointer<QSkeletonPoseRecognizer>(new huxRecArmInFront(Left, p)),
        QSharedPointer<QSkeletonPoseRecognizer>(new huxRecHighConfidenceArmInFront(Left, p)),
        QSharedPointer<QSkeletonPoseRecognizer>(new huxRecArmDefaultPose(Left, p)),
        QSharedPointer<QSkeletonPoseRecognizer>(new huxRecArmInsidePointSideArea(Left, p)),
        QSharedPointer<QSkeletonPoseRecognizer>(new huxRecArmInsidePointUpArea(Left, p)),
        QSharedPointer<QSkeletonPoseRecognizer>(
            new huxRecHandPinchPose(Left, QSkeletonDataHelper::PinchUp, p)),
        QSharedPointer<QSkeletonPoseRecognizer>(
            new huxRecSwipePose(Left, QSkeletonDataHelper::SwipeUp, p)),
        QSharedPointer<QSkeletonPoseRecognizer>(new huxRecFacingPose(p)),
        QSharedPointer<QSkeletonPoseRecognizer>(new huxRecActivationPose(p)),
        QSharedPointer<QSkeletonPoseRecognizer>(new huxRecActivationPose2(p)),
    };
    QStringList names;
    for (const auto &recognizer : recognizers) {
        names << recognizer->identifier();
        QVERIFY(!recognizer->create());
    }
    QCOMPARE(names,
             QStringList({ "huxRecArmInFront", "huxRecHighConfidenceArmInFront",
                           "huxRecArmDefaultPose", "huxRecArmInsidePointSideArea",
                           "huxRecArmInsidePointUpArea", "huxRecHandPinchPose", "huxRecSwipePose",
                           "huxRecFacingPose", "huxRecActivationPose", "huxRecActivationPose2" }));
}

QTEST_GUILESS_MAIN(tst_QSkeletonPoseRecognizer)
#include "tst_QSkeletonPoseRecognizer.moc"
