#include "QDefaultSkeletonPose.h"
#include "QSkeletonDataHelper.h"
#include "QSkeletonGestureManager.h"
#include "QSkeletonPoseManager.h"
#include "huxSyntheticUser.h"

#include <QSignalSpy>
#include <QStateMachine>
#include <QTest>

namespace {
// a gesture manager whose click machines run, with spies on its notifications
struct Fixture
{
    Fixture()
        : leftInside(&manager, &QSkeletonGestureManager::internalLeftInsideFront)
        , leftOutside(&manager, &QSkeletonGestureManager::internalLeftOutsideFront)
        , rightInside(&manager, &QSkeletonGestureManager::internalRightInsideFront)
        , rightOutside(&manager, &QSkeletonGestureManager::internalRightOutsideFront)
        , leftClicks(&manager, &QSkeletonGestureManager::leftArmClick)
        , rightClicks(&manager, &QSkeletonGestureManager::rightArmClick)
    { }

    bool start()
    {
        return QTest::qWaitFor([this] {
            for (const QStateMachine *machine : manager.findChildren<QStateMachine *>()) {
                if (!machine->isRunning())
                    return false;
            }
            return true;
        });
    }

    QSkeletonGestureManager manager;
    QSignalSpy leftInside, leftOutside, rightInside, rightOutside, leftClicks, rightClicks;
};
} // namespace

class tst_QSkeletonGestureManager : public QObject
{
    Q_OBJECT
private slots:
    void notifications_data();
    void notifications();
    void clicksFromSyntheticFrames();
};

void tst_QSkeletonGestureManager::notifications_data()
{
    QTest::addColumn<QList<int>>("detectedTypes");
    QTest::addColumn<bool>("leftReliable");
    QTest::addColumn<QList<int>>(
        "expected"); // left inside, left outside, right inside, right outside
    QTest::newRow("nothing detected") << QList<int>() << true << QList<int>({ 0, 1, 0, 1 });
    QTest::newRow("left in its area") << QList<int>({ 25 }) << true << QList<int>({ 1, 0, 0, 1 });
    QTest::newRow("twice in the list")
        << QList<int>({ 25, 25 }) << true << QList<int>({ 2, 0, 0, 1 });
    QTest::newRow("both in their areas")
        << QList<int>({ 26, 25 }) << true << QList<int>({ 1, 0, 1, 0 });
    QTest::newRow("other poses ignored")
        << QList<int>({ 13, 14, 23 }) << true << QList<int>({ 0, 1, 0, 1 });
    QTest::newRow("unreliable left arm") << QList<int>() << false << QList<int>({ 0, 0, 0, 1 });
    QTest::newRow("unreliable, but in the area")
        << QList<int>({ 25 }) << false << QList<int>({ 1, 0, 0, 1 });
}

void tst_QSkeletonGestureManager::notifications()
{
    QFETCH(QList<int>, detectedTypes);
    QFETCH(bool, leftReliable);
    QFETCH(QList<int>, expected);
    huxSyntheticUser user;
    user.setArmPose(QSkeletonData::LeftSide, huxSyntheticUser::ArmForward);
    if (!leftReliable)
        user.setConfidence(QSkeletonData::LeftElbow, 0.0);
    QSkeletonDataHelper helper(user.nextFrame(), QSkeletonData());

    QList<QSkeletonPose *> poses;
    for (int type : detectedTypes)
        poses << new QDefaultSkeletonPose(QSkeletonPose::QSkeletonPoseType(type), 1.0f);
    poses << new QDefaultSkeletonPose(QSkeletonPose::RightArmInFrontClickArea, 0.5f);

    Fixture f;
    f.manager.processPoses(helper, poses);
    qDeleteAll(poses);
    QCOMPARE(QList<int>({ f.leftInside.count(), f.leftOutside.count(), f.rightInside.count(),
                          f.rightOutside.count() }),
             expected);
    const QList<QVariant> firstLeft =
        f.leftInside.isEmpty() ? f.leftOutside.value(0) : f.leftInside.value(0);
    if (!firstLeft.isEmpty())
        QCOMPARE(firstLeft.at(0).value<QVector3D>(), helper.user().leftCenteredHand().vec());
}

void tst_QSkeletonGestureManager::clicksFromSyntheticFrames()
{
    // the poses of real frames drive the clicks: rest, point at the sensor,
    // then drop the arm to 30 degrees (a click); then rest, point, and swing
    // up over the head (no click)
    Fixture f;
    QVERIFY(f.start());
    QSkeletonPoseManager poseManager;
    huxSyntheticUser user;
    const auto frame = [&](double rightRaise) {
        user.setArmRaise(QSkeletonData::RightSide, rightRaise);
        const QSkeletonData data = user.nextFrame();
        QSkeletonDataHelper helper(data, QSkeletonData());
        const QList<QSkeletonPose *> poses = poseManager.recognize(data, QSkeletonData());
        f.manager.processPoses(helper, poses);
        qDeleteAll(poses);
    };
    for (double raise : { 0.0, 90.0, 30.0 })
        frame(raise);
    QCOMPARE(f.rightClicks.count(), 1);
    for (double raise : { 0.0, 90.0, 160.0 })
        frame(raise);
    QCOMPARE(f.rightClicks.count(), 1);
    QCOMPARE(f.leftClicks.count(), 0);
    QCOMPARE(f.leftInside.count(), 0);
    QCOMPARE(f.leftOutside.count(), 6);
}

QTEST_GUILESS_MAIN(tst_QSkeletonGestureManager)
#include "tst_QSkeletonGestureManager.moc"
