#include "QSkeletonDataHelper.h"
#include "huxSyntheticUser.h"

#include <QTest>
#include <QtMath>

namespace {
QSkeletonDataPoint point(const QVector3D &vec, const QVector3D &lastVec = QVector3D(),
                         const QPointF &pos = QPointF())
{
    return QSkeletonDataPoint(pos, pos, pos, vec, lastVec, vec, 1.0, 1.0, 1.0);
}

// an upright user at 2000 facing the sensor, arms hanging
QSkeletonData uprightUser()
{
    return huxSyntheticUser().nextFrame();
}

bool fuzzyEqual(const QVector3D &a, const QVector3D &b)
{
    return (a - b).length() < 1e-3f;
}
} // namespace

class tst_QSkeletonDataHelper : public QObject
{
    Q_OBJECT
private slots:
    void userSpaceUndoesForwardLean();
    void keepsItsOwnCopies();
    void userReferenceFrameDegenerate();
    void mapWithGivenMatrix();
    void adjustROI_data();
    void adjustROI();
    void centerOfMassAlignment();
    void facingBetweenSkeletons_data();
    void facingBetweenSkeletons();
    void armMeasures();
    void angularCoordinates_data();
    void angularCoordinates();
    void entersOrLeaves_data();
    void entersOrLeaves();
    void pointDirection_data();
    void pointDirection();
    void pinchAndSwipe();
    void armShapes();
    void angularHandMapping();
    void angularHandMappingStaysFinite_data();
    void angularHandMappingStaysFinite();
    void scaledHandMapping();
};

void tst_QSkeletonDataHelper::userSpaceUndoesForwardLean()
{
    // torso at 2000, head 450 above it but leaning 30 degrees toward the sensor
    const double lean = qDegreesToRadians(30.0);
    QSkeletonData frame;
    frame.setTimeStamp(66);
    frame.setLastTimeStamp(33);
    frame.setFirstTimeStamp(0);
    frame.setTorso(point({ 0, 0, 2000 }));
    frame.setHead(point({ 0, float(450 * std::cos(lean)), float(2000 - 450 * std::sin(lean)) }));
    frame.setRightHand(point({ 100, 0, 1500 }));

    const QSkeletonDataHelper helper(frame, QSkeletonData());
    const QSkeletonData &user = helper.user();
    const QVector3D up = user.head().vec() - user.torso().vec();
    QVERIFY(fuzzyEqual(up, QVector3D(0, 450, 0)));
    // x is untouched by the rotation about the x axis
    QCOMPARE(user.rightHand().vec().x(), 100.0f);
    QCOMPARE(user.timeStamp(), qint64(66));
    QCOMPARE(user.lastTimeStamp(), qint64(33));
    QCOMPARE(user.firstTimeStamp(), qint64(0));
    QCOMPARE(user.rightHand().confidence(), 1.0);
    QCOMPARE(user.rightHand().lastConfidence(), 0.0);
    QCOMPARE(user.rightHand().firstConfidence(), 0.0);
    QVERIFY(helper.referenceUser().isNull());
}

void tst_QSkeletonDataHelper::keepsItsOwnCopies()
{
    // the reference is a temporary that is gone once the helper is built
    const QSkeletonDataHelper helper(uprightUser(), uprightUser());
    QCOMPARE(helper.data().head().vec(), QVector3D(0, 450, 2000));
    QCOMPARE(helper.referenceData().head().vec(), QVector3D(0, 450, 2000));
    QCOMPARE(helper.referenceUser().head().vec(), QVector3D(0, 450, 2000));
}

void tst_QSkeletonDataHelper::userReferenceFrameDegenerate()
{
    QSkeletonData flat;
    flat.setTorso(point({ 0, 100, 2000 }));
    flat.setHead(point({ 300, 100, 2000 }));
    const QMatrix4x4 frame =
        QSkeletonDataHelper::userReferenceFrame(flat, QSkeletonDataPoint::Current);
    QCOMPARE(frame.row(0).toVector3D(), QVector3D());

    QSkeletonData upsideDown;
    upsideDown.setTorso(point({ 0, 0, 2000 }));
    upsideDown.setHead(point({ 0, -450, 2000 }));
    const QMatrix4x4 flipped =
        QSkeletonDataHelper::userReferenceFrame(upsideDown, QSkeletonDataPoint::Current);
    QCOMPARE(flipped.row(0).toVector3D(), QVector3D(-1, 0, 0));
}

void tst_QSkeletonDataHelper::mapWithGivenMatrix()
{
    const QSkeletonData frame = uprightUser();
    QSkeletonData mapped;
    QVERIFY(QSkeletonDataHelper::mapWorldToUserSpace(frame, mapped, QMatrix4x4()));
    QCOMPARE(mapped.head().vec(), frame.head().vec());

    QMatrix4x4 turned;
    turned.rotate(90.0f, 1.0f, 0.0f, 0.0f);
    QVERIFY(!QSkeletonDataHelper::mapWorldToUserSpace(frame, mapped, turned));
    QVERIFY(fuzzyEqual(mapped.head().vec(), turned.map(frame.head().vec())));
}

void tst_QSkeletonDataHelper::adjustROI_data()
{
    QTest::addColumn<double>("distance");
    QTest::addColumn<QRectF>("roi");
    QTest::addColumn<QRectF>("expected");
    const QRectF roi(0.2, 0.1, 0.6, 0.8);
    QTest::newRow("distance 0 leaves it") << 0.0 << roi << roi;
    QTest::newRow("far user halves it") << 4000.0 << roi << QRectF(0.35, 0.3, 0.3, 0.4);
    QTest::newRow("near user fills the screen") << 1000.0 << roi << QRectF(0.0, 0.0, 1.0, 1.0);
    QTest::newRow("negative distance gives nothing") << -1000.0 << roi << QRectF(0.5, 0.5, 0, 0);
}

void tst_QSkeletonDataHelper::adjustROI()
{
    QFETCH(double, distance);
    QFETCH(QRectF, roi);
    QFETCH(QRectF, expected);
    QCOMPARE(QSkeletonDataHelper::adjustROIAccordingToUserDistanceFromSensor(distance, roi),
             expected);
}

void tst_QSkeletonDataHelper::centerOfMassAlignment()
{
    const QSkeletonData reference = huxSyntheticUser().setTorso({ 100, 0, 2500 }).nextFrame();
    huxSyntheticUser moved;
    moved.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmForward);
    QSkeletonData data = moved.nextFrame();
    const QVector3D handFromBody = data.rightHand().vec() - data.centerOfMass().vec();

    QSkeletonDataHelper::adjustSkeletonCenterOfMasses(reference, data);
    QCOMPARE(data.centerOfMass().vec(), reference.centerOfMass().vec());
    QCOMPARE(data.centerOfMass().pos(), reference.centerOfMass().pos());
    QCOMPARE(data.rightHand().vec() - data.centerOfMass().vec(), handFromBody);
    QCOMPARE(data.rightHand().lastConfidence(), 0.0);

    QSkeletonData untouched = moved.nextFrame();
    const QSkeletonData before = untouched;
    QSkeletonDataHelper::adjustSkeletonCenterOfMasses(QSkeletonData(), untouched);
    QCOMPARE(untouched, before);
}

void tst_QSkeletonDataHelper::facingBetweenSkeletons_data()
{
    QTest::addColumn<double>("turn");
    QTest::addColumn<double>("expected");
    QTest::newRow("same way") << 0.0 << 1.0;
    QTest::newRow("side-on") << 90.0 << 0.0;
    QTest::newRow("back to the sensor") << 180.0 << -1.0;
}

void tst_QSkeletonDataHelper::facingBetweenSkeletons()
{
    QFETCH(double, turn);
    QFETCH(double, expected);
    const QSkeletonData turned = huxSyntheticUser().setTurn(turn).nextFrame();
    QVERIFY(qAbs(QSkeletonDataHelper::angleBetweenSkeletons(uprightUser(), turned) - expected)
            < 1e-5);
}

void tst_QSkeletonDataHelper::armMeasures()
{
    huxSyntheticUser user;
    user.setArmPose(QSkeletonData::LeftSide, huxSyntheticUser::ArmForward);
    const QSkeletonData straight = user.nextFrame();
    QCOMPARE(QSkeletonDataHelper::armLength(straight, QSkeletonData::LeftSide), 600.0);
    QVERIFY(qFuzzyCompare(QSkeletonDataHelper::armStretch(straight, QSkeletonData::LeftSide), 1.0));

    QSkeletonData bent = user.nextFrame();
    QSkeletonDataPoint hand = bent.leftHand();
    hand.setVec(bent.leftElbow().vec() + QVector3D(0, 320, 0)); // forearm up, upper arm forward
    bent.setLeftHand(hand);
    QVERIFY(qAbs(QSkeletonDataHelper::armStretch(bent, QSkeletonData::LeftSide)) < 1e-6);
    QVERIFY(qFuzzyCompare(QSkeletonDataHelper::lastArmStretch(bent, QSkeletonData::LeftSide), 1.0));
    // no joints: no arm
    QCOMPARE(QSkeletonDataHelper::armLength(QSkeletonData(), QSkeletonData::RightSide), 0.0);
}

void tst_QSkeletonDataHelper::angularCoordinates_data()
{
    QTest::addColumn<QVector3D>("direction");
    QTest::addColumn<QPointF>("expected");
    QTest::newRow("right") << QVector3D(1, 0, 0) << QPointF(1, 0.5);
    QTest::newRow("left") << QVector3D(-1, 0, 0) << QPointF(0, 0.5);
    QTest::newRow("up") << QVector3D(0, 1, 0) << QPointF(0.5, 0);
    QTest::newRow("down") << QVector3D(0, -1, 0) << QPointF(0.5, 1);
    QTest::newRow("ahead") << QVector3D(0, 0, -1) << QPointF(0.5, 0.5);
    // rounding can carry a unit vector's component just past 1
    QTest::newRow("past right") << QVector3D(1.0000002f, 0, 0) << QPointF(1, 0.5);
    QTest::newRow("past down") << QVector3D(0, -1.5f, 0) << QPointF(0.5, 1);
}

void tst_QSkeletonDataHelper::angularCoordinates()
{
    QFETCH(QVector3D, direction);
    QFETCH(QPointF, expected);
    const QPointF p = QSkeletonDataHelper::mapDirectionToNormalizedAngularCoordinates(direction);
    QVERIFY2(qAbs(p.x() - expected.x()) < 1e-6 && qAbs(p.y() - expected.y()) < 1e-6,
             qPrintable(QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y())));
}

void tst_QSkeletonDataHelper::entersOrLeaves_data()
{
    // reference: upright at 2000, neck (0, 250, 2000), left hip y -200, arm length 600
    QTest::addColumn<QVector3D>("lastVec");
    QTest::addColumn<QVector3D>("vec");
    QTest::addColumn<int>("expected");
    QTest::newRow("at rest") << QVector3D(180, 220, 1700) << QVector3D(180, 220, 1698) << 0;
    QTest::newRow("toward the sensor")
        << QVector3D(180, 220, 1700) << QVector3D(180, 220, 1690) << 1;
    QTest::newRow("back to the body")
        << QVector3D(180, 220, 1690) << QVector3D(180, 220, 1700) << -1;
    QTest::newRow("along the body plane")
        << QVector3D(180, 220, 1700) << QVector3D(200, 220, 1700) << 0;
    QTest::newRow("out of reach") << QVector3D(700, 220, 1700) << QVector3D(700, 220, 1690) << 0;
    QTest::newRow("below the hip") << QVector3D(0, -300, 1700) << QVector3D(0, -300, 1690) << 0;
    // 550 from the neck: within reach, except at 20 a frame where the reach is 5/6 of the arm
    QTest::newRow("slow, far out") << QVector3D(550, 250, 1700) << QVector3D(550, 250, 1695) << 1;
    QTest::newRow("medium, far out") << QVector3D(550, 250, 1700) << QVector3D(550, 250, 1680) << 0;
    QTest::newRow("fast, far out") << QVector3D(550, 250, 1700) << QVector3D(550, 250, 1670) << 1;
}

void tst_QSkeletonDataHelper::entersOrLeaves()
{
    QFETCH(QVector3D, lastVec);
    QFETCH(QVector3D, vec);
    QFETCH(int, expected);
    const QSkeletonData reference = uprightUser();
    QSkeletonData current = reference;
    current.setRightCenteredHand(point(vec, lastVec));
    QCOMPARE(QSkeletonDataHelper::detectIfArmEntersOrLeavesInteractionArea(
                 current, reference, QSkeletonData::RightSide),
             expected);
}

void tst_QSkeletonDataHelper::pointDirection_data()
{
    QTest::addColumn<QVector3D>("to");
    QTest::addColumn<double>("threshold");
    QTest::addColumn<int>("expected");
    QTest::newRow("right") << QVector3D(1, 0.2f, 0) << 0.5
                           << int(QSkeletonDataHelper::ArmPointRight);
    QTest::newRow("left") << QVector3D(-1, 0, 0.2f) << 0.5
                          << int(QSkeletonDataHelper::ArmPointLeft);
    QTest::newRow("up") << QVector3D(0, 1, 0) << 0.5 << int(QSkeletonDataHelper::ArmPointUp);
    QTest::newRow("down") << QVector3D(0.1f, -1, 0) << 0.5
                          << int(QSkeletonDataHelper::ArmPointDown);
    QTest::newRow("front") << QVector3D(0, 0, -1) << 0.5 << int(QSkeletonDataHelper::ArmPointFront);
    QTest::newRow("back") << QVector3D(0, 0, 1) << 0.5 << int(QSkeletonDataHelper::ArmPointBack);
    QTest::newRow("below threshold")
        << QVector3D(1, 0.9f, 0.9f) << 0.8 << int(QSkeletonDataHelper::ArmPointUndefined);
    QTest::newRow("tie x y") << QVector3D(1, 1, 0.5f) << 0.0
                             << int(QSkeletonDataHelper::ArmPointUndefined);
    QTest::newRow("same point") << QVector3D() << 0.0
                                << int(QSkeletonDataHelper::ArmPointUndefined);
}

void tst_QSkeletonDataHelper::pointDirection()
{
    QFETCH(QVector3D, to);
    QFETCH(double, threshold);
    QFETCH(int, expected);
    const QSkeletonDataHelper helper { QSkeletonData(), QSkeletonData() };
    const auto direction = helper.recognizeArmPointDirection(QVector3D(), to, threshold);
    QCOMPARE(int(direction), expected);
    QCOMPARE(helper.directionAsString(direction),
             QStringList({ "ArmPointLeft", "ArmPointRight", "ArmPointUp", "ArmPointDown",
                           "ArmPointFront", "ArmPointBack", "ArmPointUndefined" })
                 .at(expected));
    QCOMPARE(helper.directionAsString(QSkeletonDataHelper::QSkeletonArmDirection(7)),
             QStringLiteral("switch error"));
}

void tst_QSkeletonDataHelper::pinchAndSwipe()
{
    const QSkeletonDataHelper helper { QSkeletonData(), QSkeletonData() };
    QCOMPARE(helper.recognizeHandPinchUpDown({ 0, 0.05f, 0 }, {}, 0.01),
             QSkeletonDataHelper::PinchUp);
    QCOMPARE(helper.recognizeHandPinchUpDown({ 0, -0.05f, 0 }, {}, 0.01),
             QSkeletonDataHelper::PinchDown);
    QCOMPARE(helper.recognizeHandPinchUpDown({ 0, 0.005f, 0 }, {}, 0.01),
             QSkeletonDataHelper::NoPinch);
    QCOMPARE(helper.recognizeHandPinchUpDown({ 0.05f, 0.05f, 0 }, {}, 0.01),
             QSkeletonDataHelper::NoPinch);
    QCOMPARE(helper.recognizeHandPinchLeftRight({ 0.05f, 0, 0 }, {}, 0.01),
             QSkeletonDataHelper::PinchRight);
    QCOMPARE(helper.recognizeHandPinchLeftRight({ -0.05f, 0.01f, 0 }, {}, 0.01),
             QSkeletonDataHelper::PinchLeft);

    const auto swipe = [&](const QVector3D &motion) {
        return helper.recognizeSwipeGesture(point(motion, QVector3D()), 0.1);
    };
    QCOMPARE(swipe({ 0.2f, 0.1f, 0 }), QSkeletonDataHelper::SwipeRight);
    QCOMPARE(swipe({ -0.2f, 0.1f, 0 }), QSkeletonDataHelper::SwipeLeft);
    QCOMPARE(swipe({ 0.1f, 0.2f, 0 }), QSkeletonDataHelper::SwipeUp);
    QCOMPARE(swipe({ 0.2f, -0.2f, 0 }), QSkeletonDataHelper::SwipeDown); // a tie is vertical
    QCOMPARE(swipe({ 0.05f, 0, 0 }), QSkeletonDataHelper::NoSwipe);
}

void tst_QSkeletonDataHelper::armShapes()
{
    const QSkeletonDataHelper helper { QSkeletonData(), QSkeletonData() };
    const QVector3D shoulder(180, 220, 2000), head(0, 450, 2000);
    QVERIFY(helper.recognizeArmAboveHead(shoulder, {}, { 180, 820, 2000 }, head, 0.7));
    QVERIFY(!helper.recognizeArmAboveHead(shoulder, {}, { 180, 420, 2000 }, head, 0.7));
    QVERIFY(!helper.recognizeArmAboveHead(shoulder, {}, { 180, 500, 1500 }, head, 0.7));

    QVERIFY(helper.recognizeArmInFront(shoulder, { 180, 220, 1720 }, { 180, 220, 1400 }, 0.7, 0.8));
    QVERIFY(
        !helper.recognizeArmInFront(shoulder, { 180, 220, 1720 }, { 180, 540, 1720 }, 0.7, 0.8));
    QVERIFY(
        !helper.recognizeArmInFront(shoulder, { 480, 220, 2000 }, { 780, 220, 2000 }, 0.7, 0.8));

    // a right angle at b and a straight line b-c-d, all in one plane
    const QVector3D a(0, 1, 0), b(0, 0, 0), c(1, 0, 0), d(2, 0, 0);
    QVERIFY(helper.recognizeArmAtNDegrees(a, b, c, d, 0.9, 1.1, -0.1, 0.1, 0.01));
    QVERIFY(!helper.recognizeArmAtNDegrees(a, b, c, d, 0.9, 1.0, -0.1, 0.1, 0.01)); // strict
    QVERIFY(!helper.recognizeArmAtNDegrees(a, b, c, { 2, 0, 1 }, 0.5, 1.1, -0.1, 0.1, 0.01));
}

void tst_QSkeletonDataHelper::angularHandMapping()
{
    const QSkeletonData reference = uprightUser();
    huxSyntheticUser pointing;
    pointing.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmForward)
        .setArmPose(QSkeletonData::LeftSide, huxSyntheticUser::ArmSideways);
    pointing.nextFrame();
    const QSkeletonData user = pointing.nextFrame();

    QSkeletonData out;
    out.setId(42);
    QSkeletonDataHelper::mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates2(
        user, reference, out, QSkeletonData::LeftCenteredHand, QSkeletonData::RightCenteredHand,
        QPointF(18, 0), QRectF(0, 0, 1, 1), QRectF());
    // straight ahead, shifted by 18 / 180; pointing left, shifted the other way
    QCOMPARE(out.rightCenteredHand().pos(), QPointF(0.6, 0.5));
    QCOMPARE(out.leftCenteredHand().pos().y(), 0.5);
    QVERIFY(qAbs(out.leftCenteredHand().pos().x() + 0.1) < 1e-6);
    QCOMPARE(out.rightCenteredHand().vec(), user.rightCenteredHand().vec());
    QCOMPARE(out.timeStamp(), user.timeStamp());
    QCOMPARE(out.lastTimeStamp(), user.lastTimeStamp());
    QCOMPARE(out.id(), 42);

    // the custom hands, a half-size rectangle and a clamp rectangle
    QSkeletonData clamped;
    QSkeletonDataHelper::mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates2(
        user, reference, clamped, QSkeletonData::LeftCustomCenteredHand,
        QSkeletonData::RightCustomCenteredHand, QPointF(), QRectF(0.25, 0.25, 0.5, 0.5),
        QRectF(0.1, 0.1, 0.8, 0.8));
    QCOMPARE(clamped.bodyParts().keys().size(), 2);
    QCOMPARE(clamped.rightCustomCenteredHand().pos(), QPointF(0.5, 0.5));
    QCOMPARE(clamped.leftCustomCenteredHand().pos(), QPointF(0.1, 0.5));
}

void tst_QSkeletonDataHelper::angularHandMappingStaysFinite_data()
{
    QTest::addColumn<QSkeletonData>("reference");
    QSkeletonData wide = uprightUser();
    wide.setRightShoulder(point({ 900, 220, 2000 })); // farther from the neck than the arm is long
    QTest::newRow("shoulder wider than the arm") << wide;
    QSkeletonData armless = uprightUser();
    for (auto part : { QSkeletonData::RightElbow, QSkeletonData::RightCenteredHand })
        armless.setBodyPart(part, armless.rightShoulder());
    QTest::newRow("arm of length 0") << armless;
}

void tst_QSkeletonDataHelper::angularHandMappingStaysFinite()
{
    QFETCH(QSkeletonData, reference);
    QSkeletonData out;
    QSkeletonDataHelper::mapSkeletonCenteredHandPositionsToNormalizedAngularCoordinates1(
        uprightUser(), reference, out, QSkeletonData::LeftCenteredHand,
        QSkeletonData::RightCenteredHand, QRectF(0, 0, 1, 1), QRectF());
    for (const QSkeletonDataPoint &hand : { out.leftCenteredHand(), out.rightCenteredHand() }) {
        for (const QPointF &p : { hand.pos(), hand.lastPos(), hand.firstPos() })
            QVERIFY(qIsFinite(p.x()) && qIsFinite(p.y()));
    }
}

void tst_QSkeletonDataHelper::scaledHandMapping()
{
    // reference at 4000: the 0.6 x 0.6 rectangle shrinks to 0.3 x 0.3 around the centre
    const QSkeletonData reference = huxSyntheticUser().setTorso({ 0, 0, 4000 }).nextFrame();
    QSkeletonData user = reference;
    user.setRightCenteredHand(point({}, {}, { 0.6, 0.45 }));
    user.setLeftCenteredHand(point({}, {}, { 0.4, 0.45 }));

    QSkeletonData out;
    QSkeletonDataHelper::
        mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance2(
            user, reference, out, QSkeletonData::LeftCenteredHand, QSkeletonData::RightCenteredHand,
            QPointF(9, 0), QRectF(0.2, 0.2, 0.6, 0.6), QRectF());
    const QRectF roi(0.35, 0.35, 0.3, 0.3);
    const double rightShoulderX = reference.rightShoulder().pos().x();
    const double leftShoulderX = reference.leftShoulder().pos().x();
    const QPointF right((0.6 - (rightShoulderX - 0.5) + 0.05 - roi.left()) / roi.width(),
                        (0.45 - roi.top()) / roi.height());
    const QPointF left((0.4 - (leftShoulderX - 0.5) - 0.05 - roi.left()) / roi.width(),
                       (0.45 - roi.top()) / roi.height());
    QCOMPARE(out.rightCenteredHand().pos(), right);
    QCOMPARE(out.leftCenteredHand().pos(), left);

    QSkeletonData clamped;
    QSkeletonDataHelper::
        mapSkeletonCenteredHandPositionsToNormalizedScaledCoordinatesWrtUserDistance(
            user, reference, clamped, QSkeletonData::LeftCenteredHand,
            QSkeletonData::RightCenteredHand, QPointF(90, 0), QRectF(0.2, 0.2, 0.6, 0.6),
            QRectF(0, 0, 1, 1));
    QCOMPARE(clamped.rightCenteredHand().pos().x(), 1.0);
    QCOMPARE(clamped.leftCenteredHand().pos().x(), 0.0);
}

QTEST_GUILESS_MAIN(tst_QSkeletonDataHelper)
#include "tst_QSkeletonDataHelper.moc"
