#include "QSkeletonDepthMapThresholdFilter.h"
#include "huxSkeletonInteractionFeedback_p.h"
#include "huxSyntheticUser.h"

#include <QTest>

namespace {
using Feedback = huxSkeletonInteractionFeedback;

// a frame whose left and right centred hands reach `left` and `right` in
// front of the centre of mass
QSkeletonData reaching(float left, float right, bool reliableLeft = true)
{
    huxSyntheticUser user(1);
    if (!reliableLeft)
        user.setConfidence(QSkeletonData::LeftHand, 0.0);
    QSkeletonData frame = user.nextFrame();
    for (QSkeletonData::QSkeletonSide side :
         { QSkeletonData::LeftSide, QSkeletonData::RightSide }) {
        QSkeletonDataPoint hand = frame.centeredHand(side);
        const float reach = side == QSkeletonData::LeftSide ? left : right;
        hand.setVec(frame.centerOfMass().vec() - QVector3D(0.0f, 0.0f, reach));
        if (side == QSkeletonData::LeftSide)
            frame.setLeftCenteredHand(hand);
        else
            frame.setRightCenteredHand(hand);
    }
    return frame;
}

QSkeletonDataPoint atDepth(const QSkeletonDataPoint &point, float z)
{
    QSkeletonDataPoint moved = point;
    moved.setVec(QVector3D(point.vec().x(), point.vec().y(), z));
    return moved;
}
} // namespace

Q_DECLARE_METATYPE(Feedback::Interactions)

class tst_huxSkeletonInteractionFeedback : public QObject
{
    Q_OBJECT
private slots:
    void factorOfTheInteractingHand_data();
    void factorOfTheInteractingHand();
    void depthThresholdOfTheNearerForearm();
};

void tst_huxSkeletonInteractionFeedback::factorOfTheInteractingHand_data()
{
    QTest::addColumn<Feedback::Interactions>("interactions");
    QTest::addColumn<bool>("reliableLeft");
    QTest::addColumn<double>("factor");
    // left hand 400 in front (0.5), right hand 350 (0.25); the factor starts at 0.75
    QTest::newRow("left arm") << Feedback::Interactions(Feedback::LeftArm) << true << 0.5;
    QTest::newRow("right arm") << Feedback::Interactions(Feedback::RightArm) << true << 0.25;
    QTest::newRow("both arms: the farther hand")
        << Feedback::Interactions(Feedback::BothArms) << true << 0.5;
    QTest::newRow("left first when both sides interact")
        << (Feedback::LeftArm | Feedback::RightArm) << true << 0.5;
    QTest::newRow("an unreliable left arm gives way to the right")
        << (Feedback::LeftArm | Feedback::RightArm) << false << 0.25;
    QTest::newRow("an unreliable arm measures no touch")
        << Feedback::Interactions(Feedback::BothArms) << false << 0.75;
    QTest::newRow("no interaction") << Feedback::Interactions() << true << 0.75;
}

void tst_huxSkeletonInteractionFeedback::factorOfTheInteractingHand()
{
    QFETCH(Feedback::Interactions, interactions);
    QFETCH(bool, reliableLeft);
    QFETCH(double, factor);
    QObject parent;
    Feedback feedback(&parent);
    feedback.measure(reaching(450.0f, 450.0f), QSkeletonData(), Feedback::LeftArm);
    QVERIFY(qAbs(feedback.factor() - 0.75) < 1e-6);
    feedback.measure(reaching(400.0f, 350.0f, reliableLeft), QSkeletonData(), interactions);
    QVERIFY2(qAbs(feedback.factor() - factor) < 1e-6,
             qPrintable(QString::number(feedback.factor())));
    feedback.resetFactor();
    QCOMPARE(feedback.factor(), 0.0);
}

void tst_huxSkeletonInteractionFeedback::depthThresholdOfTheNearerForearm()
{
    QObject parent;
    Feedback feedback(&parent);
    QSkeletonData frame = huxSyntheticUser(1).nextFrame();
    frame.setLeftHand(atDepth(frame.leftHand(), 1200));
    frame.setLeftElbow(atDepth(frame.leftElbow(), 1300));
    frame.setRightHand(atDepth(frame.rightHand(), 1000));
    frame.setRightElbow(atDepth(frame.rightElbow(), 1100));
    feedback.tintedDepth(frame);
    QCOMPARE(int(feedback.thresholdFilter()->threshold()), 1050);
    // a frame without depth maps gives no image
    huxSyntheticUser mapless(1);
    mapless.setMapsEnabled(false);
    QVERIFY(!feedback.tintedDepth(mapless.nextFrame()).has_value());
}

QTEST_MAIN(tst_huxSkeletonInteractionFeedback)
#include "tst_huxSkeletonInteractionFeedback.moc"
