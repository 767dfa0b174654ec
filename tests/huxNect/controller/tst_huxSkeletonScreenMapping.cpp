#include "QSkeletonDataScreenCoordinateMapper.h"
#include "huxSkeletonControllerSettings_p.h"
#include "huxSkeletonScreenMapping_p.h"
#include "huxSyntheticUser.h"

#include <QScreen>
#include <QSet>
#include <QTest>
#include <QWidget>

class tst_huxSkeletonScreenMapping : public QObject
{
    Q_OBJECT
private slots:
    void eachHandPartHasItsCalibratedPointer();
    void clampRectFollowsTheReceiversScreen();
    void handDirectionsAreNormalized();
};

void tst_huxSkeletonScreenMapping::eachHandPartHasItsCalibratedPointer()
{
    huxSkeletonControllerSettings settings;
    settings.sensitivity = 1.5;
    settings.speedFactor = 0.25;
    QObject parent;
    const huxSkeletonScreenMapping mapping(settings, &parent);
    QSet<QSkeletonDataScreenCoordinateMapper *> mappers;
    for (QSkeletonData::BodyPartType part :
         { QSkeletonData::LeftCenteredHand, QSkeletonData::RightCenteredHand,
           QSkeletonData::LeftCustomCenteredHand, QSkeletonData::RightCustomCenteredHand }) {
        QSkeletonDataScreenCoordinateMapper *mapper = mapping.mapper(part);
        QVERIFY(mapper);
        QCOMPARE(mapper->parent(), &parent);
        QCOMPARE(mapper->sensitivity(), 1.5);
        QCOMPARE(mapper->speedFactor(), 0.25);
        mappers << mapper;
    }
    QCOMPARE(mappers.size(), 4);
    QCOMPARE(mapping.mapper(QSkeletonData::LeftSide),
             mapping.mapper(QSkeletonData::LeftCenteredHand));
    QCOMPARE(mapping.mapper(QSkeletonData::RightSide),
             mapping.mapper(QSkeletonData::RightCenteredHand));
    QVERIFY(!mapping.mapper(QSkeletonData::LeftHand));
    QVERIFY(!mapping.mapper(QSkeletonData::Head));
}

void tst_huxSkeletonScreenMapping::clampRectFollowsTheReceiversScreen()
{
    QObject parent;
    huxSkeletonScreenMapping mapping(huxSkeletonControllerSettings(), &parent);
    QCOMPARE(mapping.clampRect(), QRectF(0, 0, 1, 1));
    QWidget receiver;
    mapping.setReceiver(&receiver);
    const QRect screen = receiver.screen()->geometry();
    QCOMPARE(huxSkeletonScreenMapping::screenOf(&receiver), screen);
    QCOMPARE(mapping.clampRect(), huxSkeletonControllerSettings::clampRectOf(screen.size()));
    // no receiver keeps the last screen's
    mapping.setReceiver(nullptr);
    QCOMPARE(mapping.clampRect(), huxSkeletonControllerSettings::clampRectOf(screen.size()));
    QCOMPARE(huxSkeletonScreenMapping::screenOf(nullptr), QRect());
}

void tst_huxSkeletonScreenMapping::handDirectionsAreNormalized()
{
    QObject parent;
    const huxSkeletonScreenMapping mapping(huxSkeletonControllerSettings(), &parent);
    huxSyntheticUser user(1);
    user.setArmPose(QSkeletonData::LeftSide, huxSyntheticUser::ArmForward)
        .setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmForward);
    const QSkeletonData frame = user.nextFrame();
    QSkeletonData out;
    QVERIFY(mapping.handPositions(frame, frame, out));
    for (const QPointF &hand : { out.leftCenteredHand().pos(), out.rightCenteredHand().pos() }) {
        QVERIFY2(hand.x() >= 0.0 && hand.x() <= 1.0 && hand.y() >= 0.0 && hand.y() <= 1.0,
                 qPrintable(QStringLiteral("%1,%2").arg(hand.x()).arg(hand.y())));
    }
    // the left hand points left of the right one
    QVERIFY(out.leftCenteredHand().pos().x() < out.rightCenteredHand().pos().x());
    const QRect screen(100, 50, 1000, 800);
    QCOMPARE(huxSkeletonScreenMapping::toScreen(QPointF(0.5, 0.25), screen), QPoint(600, 250));
}

QTEST_MAIN(tst_huxSkeletonScreenMapping)
#include "tst_huxSkeletonScreenMapping.moc"
