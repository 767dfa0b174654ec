#include "QSkeletonData.h"
#include "huxSyntheticUser.h"

#include <QDebug>
#include <QTest>

using Side = QSkeletonData::QSkeletonSide;

class tst_QSkeletonData : public QObject
{
    Q_OBJECT
private slots:
    void defaultSkeleton();
    void completeFromFourteenJoints();
    void sideSelection_data();
    void sideSelection();
    void copiesShareUntilChanged();
    void settingMapsClearsHandClassification();
    void armReliability_data();
    void armReliability();
    void normalizedHandPosition_data();
    void normalizedHandPosition();
    void equalityLooksAtIdTimeAndJoints();
    void debugOutput();
    void travelsInVariants();
};

void tst_QSkeletonData::defaultSkeleton()
{
    const QSkeletonData data;
    QVERIFY(data.isNull());
    QVERIFY(!data.isComplete());
    QCOMPARE(data.id(), -1);
    QCOMPARE(data.source(), QSkeletonData::UnknownSource);
    QCOMPARE(data.leftHandState(), QSkeletonData::HandElse);
    QCOMPARE(data.rightHandState(), QSkeletonData::HandElse);
    QCOMPARE(data.leftHandGesture(), QSkeletonData::DefaultHandGesture);
    QCOMPARE(data.rightHandGesture(), QSkeletonData::DefaultHandGesture);
    QCOMPARE(data.reliabilityThreshold(), 1.0);
    QVERIFY(data.depthMap().isNull());
    QVERIFY(data.userMap().isNull());
    QVERIFY(!data.leftArmAboutToInteract());
    QVERIFY(data.rightHandSegmentation().isNull());
    QVERIFY(data.head().isNull());
    QCOMPARE(data, QSkeletonData());
}

void tst_QSkeletonData::completeFromFourteenJoints()
{
    QSkeletonData data;
    const QSkeletonDataPoint joint(QPointF(), QPointF(), QPointF(), QVector3D(1, 1, 1), QVector3D(),
                                   QVector3D(), 1, 1, 1);
    for (int part = 0; part < 13; ++part)
        data.setBodyPart(QSkeletonData::BodyPartType(part), joint);
    QVERIFY(!data.isNull());
    QVERIFY(!data.isComplete());
    data.setBodyPart(QSkeletonData::BodyPartType(13), joint);
    QVERIFY(data.isComplete());
    data.setBodyPart(QSkeletonData::BodyPartType(13), QSkeletonDataPoint()); // replaces
    QCOMPARE(data.bodyParts().size(), 14);
    data.resetJoints();
    QVERIFY(data.isNull());
}

void tst_QSkeletonData::sideSelection_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<bool>("selectsRight"); // joints, images, reliability, position
    QTest::addColumn<bool>("hasHandData"); // hand state, gesture, flag
    QTest::newRow("left") << 1 << false << true;
    QTest::newRow("right") << 2 << true << true;
    QTest::newRow("0") << 0 << false << false;
    QTest::newRow("7") << 7 << false << false;
}

void tst_QSkeletonData::sideSelection()
{
    QFETCH(int, side);
    QFETCH(bool, selectsRight);
    QFETCH(bool, hasHandData);
    huxSyntheticUser builder;
    builder.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmUp)
        .setConfidence(QSkeletonData::LeftElbow, 0.5);
    QSkeletonData data = builder.nextFrame();
    const QImage rightSegmentation(2, 2, QImage::Format_Grayscale8);
    data.setRightHandSegmentation(rightSegmentation);
    data.setLeftHandState(QSkeletonData::HandOpen);
    data.setRightHandState(QSkeletonData::HandV);
    data.setRightArmAboutToInteract(true);
    const auto s = Side(side);

    QCOMPARE(data.hand(s), selectsRight ? data.rightHand() : data.leftHand());
    QCOMPARE(data.elbow(s), selectsRight ? data.rightElbow() : data.leftElbow());
    QCOMPARE(data.fingerTip(s), selectsRight ? data.rightFingerTip() : data.leftFingerTip());
    QCOMPARE(data.handSegmentation(s).isNull(), !selectsRight);
    QCOMPARE(data.armReliable(s), selectsRight);
    QCOMPARE(data.normalizedHandPosition(s),
             selectsRight ? data.normalizedRightHandPosition() : data.normalizedLeftHandPosition());

    const QSkeletonData::HandState state = !hasHandData
        ? QSkeletonData::HandElse
        : (side == 2 ? QSkeletonData::HandV : QSkeletonData::HandOpen);
    QCOMPARE(data.handState(s), state);
    QCOMPARE(data.armAboutToInteract(s), side == 2);

    // setters for other sides change nothing
    QSkeletonData changed = data;
    changed.setHandState(s, QSkeletonData::HandL);
    changed.setHandGesture(s, QSkeletonData::HandGesture(5));
    changed.setArmAboutToInteract(s, true);
    changed.setHandSegmentation(s, QImage(1, 1, QImage::Format_Grayscale8));
    QCOMPARE(changed.leftHandState() == QSkeletonData::HandL, side == 1);
    QCOMPARE(changed.rightHandState() == QSkeletonData::HandL, side == 2);
    QCOMPARE(changed.handGesture(s),
             hasHandData ? QSkeletonData::HandGesture(5) : QSkeletonData::DefaultHandGesture);
    QCOMPARE(changed.leftArmAboutToInteract(), side == 1);
    QCOMPARE(changed.leftHandSegmentation().isNull(), side != 1);
}

void tst_QSkeletonData::copiesShareUntilChanged()
{
    const QSkeletonData original = huxSyntheticUser(4).nextFrame();
    QSkeletonData copy = original;
    QCOMPARE(copy, original);
    QCOMPARE(copy.depthMap().constBits(), original.depthMap().constBits());

    QSkeletonDataPoint head = copy.head();
    head.setVec(head.vec() + QVector3D(0, 10, 0));
    copy.setHead(head);
    copy.setId(5);
    QVERIFY(copy != original);
    QCOMPARE(original.id(), 4);
    QCOMPARE(original.head().vec(), huxSyntheticUser(4).jointPosition(QSkeletonData::Head));
}

void tst_QSkeletonData::settingMapsClearsHandClassification()
{
    huxSyntheticUser builder;
    builder.setHandState(QSkeletonData::LeftSide, QSkeletonData::HandOpen)
        .setHandState(QSkeletonData::RightSide, QSkeletonData::HandL);
    QSkeletonData data = builder.nextFrame();
    QCOMPARE(data.leftHandState(), QSkeletonData::HandOpen); // the maps were set first
    data.setLeftHandGesture(QSkeletonData::HandGesture(3));
    data.setLeftHandSegmentation(QImage(2, 2, QImage::Format_Grayscale8));
    data.setLeftArmAboutToInteract(true);
    const QHash<QSkeletonData::BodyPartType, QSkeletonDataPoint> joints = data.bodyParts();

    data.setDepthMap(QImageUShort::fromBinaryData(nullptr, 2, 2));
    QCOMPARE(data.leftHandState(), QSkeletonData::HandElse);
    QCOMPARE(data.rightHandState(), QSkeletonData::HandElse);
    QCOMPARE(data.leftHandGesture(), QSkeletonData::DefaultHandGesture);
    QVERIFY(data.leftHandSegmentation().isNull());
    // joints, flags and the other map stay
    QVERIFY(data.leftArmAboutToInteract());
    QVERIFY(data.bodyParts() == joints);
    QCOMPARE(data.userMap().size(), QSize(huxSyntheticUser::mapWidth, huxSyntheticUser::mapHeight));

    data.setRightHandState(QSkeletonData::HandV);
    data.setUserMap(QImageUShort());
    QCOMPARE(data.rightHandState(), QSkeletonData::HandElse);
}

void tst_QSkeletonData::armReliability_data()
{
    QTest::addColumn<int>("part");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<bool>("leftReliable");
    QTest::newRow("all tracked") << int(QSkeletonData::Head) << 1.0 << true;
    QTest::newRow("shoulder 0.99") << int(QSkeletonData::LeftShoulder) << 0.99 << false;
    QTest::newRow("elbow 0.5") << int(QSkeletonData::LeftElbow) << 0.5 << false;
    QTest::newRow("hand 0") << int(QSkeletonData::LeftHand) << 0.0 << false;
    QTest::newRow("wrist does not count") << int(QSkeletonData::LeftWrist) << 0.0 << true;
    QTest::newRow("centred hand does not count")
        << int(QSkeletonData::LeftCenteredHand) << 0.0 << true;
    QTest::newRow("missing shoulder") << int(QSkeletonData::LeftShoulder) << -1.0 << false;
}

void tst_QSkeletonData::armReliability()
{
    QFETCH(int, part);
    QFETCH(double, confidence);
    QFETCH(bool, leftReliable);
    huxSyntheticUser builder;
    const auto type = QSkeletonData::BodyPartType(part);
    if (confidence < 0)
        builder.removeJoint(type);
    else
        builder.setConfidence(type, confidence);
    const QSkeletonData data = builder.nextFrame();
    QCOMPARE(data.leftArmReliable(), leftReliable);
    QVERIFY(data.rightArmReliable());
}

void tst_QSkeletonData::normalizedHandPosition_data()
{
    QTest::addColumn<int>("side");
    QTest::addColumn<QVector3D>("hand"); // relative to the head
    QTest::addColumn<QPointF>("expected");
    // the synthetic body: head 650 mm above the hips, arm span 2 * 520 + 360 = 1400 mm
    QTest::newRow("right hand at the head") << 2 << QVector3D(0, 0, 0) << QPointF(0, 0);
    QTest::newRow("right hand above the head, far out")
        << 2 << QVector3D(2000, 100, 0) << QPointF(1, 0);
    QTest::newRow("right hand at hip height, quarter span out")
        << 2 << QVector3D(350, -650, 0) << QPointF(0.5, 1);
    QTest::newRow("right hand below the hips") << 2 << QVector3D(0, -900, 0) << QPointF(0, 1);
    QTest::newRow("left hand half a span left") << 1 << QVector3D(-700, -325, 0) << QPointF(0, 0.5);
    QTest::newRow("left hand at the head") << 1 << QVector3D(0, 0, 0) << QPointF(1, 0);
    QTest::newRow("left hand right of the head") << 1 << QVector3D(350, 0, 0) << QPointF(1, 0);
}

void tst_QSkeletonData::normalizedHandPosition()
{
    QFETCH(int, side);
    QFETCH(QVector3D, hand);
    QFETCH(QPointF, expected);
    huxSyntheticUser builder;
    builder.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmSideways);
    QSkeletonData data = builder.nextFrame();
    QSkeletonDataPoint point = data.hand(Side(side));
    point.setVec(data.head().vec() + hand);
    data.setBodyPart(side == 2 ? QSkeletonData::RightHand : QSkeletonData::LeftHand, point);
    const QPointF result = data.normalizedHandPosition(Side(side));
    QVERIFY2(qAbs(result.x() - expected.x()) < 1e-6 && qAbs(result.y() - expected.y()) < 1e-6,
             qPrintable(QStringLiteral("(%1, %2)").arg(result.x()).arg(result.y())));
}

void tst_QSkeletonData::equalityLooksAtIdTimeAndJoints()
{
    huxSyntheticUser builder(3);
    const QSkeletonData frame = builder.nextFrame();

    QSkeletonData other = frame;
    other.setSource(QSkeletonData::MS);
    other.setRightHandState(QSkeletonData::HandV);
    other.setDepthMap(QImageUShort());
    other.setLeftArmAboutToInteract(true);
    QCOMPARE(other, frame);

    other = frame;
    other.setFirstTimeStamp(1);
    QVERIFY(other != frame);

    other = frame;
    QSkeletonDataPoint tip = other.rightFingerTip();
    tip.setLastConfidence(0.5);
    other.setRightFingerTip(tip);
    QVERIFY(other != frame);

    // a missing joint equals a default one
    QSkeletonData withoutNeck = frame;
    withoutNeck.resetJoints();
    QSkeletonData defaultNeck = withoutNeck;
    defaultNeck.setNeck(QSkeletonDataPoint());
    QCOMPARE(defaultNeck, withoutNeck);
    QVERIFY(withoutNeck != frame);
}

void tst_QSkeletonData::debugOutput()
{
    QSkeletonData data;
    data.setId(12);
    data.setTimeStamp(99);
    data.setSource(QSkeletonData::MS);
    data.setHead(QSkeletonDataPoint(QPointF(0.5, 0.5), QPointF(), QPointF(), QVector3D(1, 2, 3),
                                    QVector3D(), QVector3D(), 1, 1, 1));
    QString text;
    QDebug(&text) << data;
    const QString point0 = QStringLiteral(
        "(Current: QPointF(0,0), Last: QPointF(0,0), First: QPointF(0,0))\n"
        "(Current: QVector3D(0, 0, 0), Last: QVector3D(0, 0, 0), First: QVector3D(0, 0, 0))\n");
    QVERIFY2(text.startsWith(QStringLiteral("Id: 12\nHead: (Current: QPointF(0.5,0.5), Last: "
                                            "QPointF(0,0), First: QPointF(0,0))\n"
                                            "(Current: QVector3D(1, 2, 3), Last: QVector3D(0, 0, "
                                            "0), First: QVector3D(0, 0, 0))\n\n"
                                            "Neck: ")
                             + point0 + QStringLiteral("\nTorso: ")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\nLeft elbow (Current: ")), qPrintable(text));
    QVERIFY2(text.endsWith(QStringLiteral("\nCenter of mass ") + point0
                           + QStringLiteral("\nTimestamp 99\nSource1")),
             qPrintable(text));

    QString null;
    QDebug(&null) << static_cast<const QSkeletonData *>(nullptr);
    QCOMPARE(null, QStringLiteral("NULL QSkeletonData"));
    QString byPointer;
    QDebug(&byPointer) << &data;
    QCOMPARE(byPointer, text);
}

void tst_QSkeletonData::travelsInVariants()
{
    const QSkeletonData data = huxSyntheticUser(8).nextFrame();
    QVERIFY(QMetaType::type("QSkeletonData") != QMetaType::UnknownType);
    const QVariant variant = QVariant::fromValue(data);
    QCOMPARE(variant.value<QSkeletonData>(), data);
    QCOMPARE(variant.value<QSkeletonData>().depthMap().constBits(), data.depthMap().constBits());
}

QTEST_MAIN(tst_QSkeletonData)
#include "tst_QSkeletonData.moc"
