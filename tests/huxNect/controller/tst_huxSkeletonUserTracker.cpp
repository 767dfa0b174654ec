#include "huxSkeletonUserTracker_p.h"
#include "huxSyntheticUser.h"

#include <QTest>

class tst_huxSkeletonUserTracker : public QObject
{
    Q_OBJECT
private slots:
    void followingAnotherUserForgetsTheLastOnes();
    void onlyARealUserWaits();
    void trackedIsAnnouncedOnceAfterEachLoss();
    void handPosesOfAnotherUserEndThePrevious();
    void centreOfMassJumpIsAnotherBody_data();
    void centreOfMassJumpIsAnotherBody();
};

void tst_huxSkeletonUserTracker::followingAnotherUserForgetsTheLastOnes()
{
    huxSkeletonUserTracker tracker;
    QCOMPARE(tracker.activeUser(), -1);
    QVERIFY(tracker.follow(4, 1000));
    const QSkeletonData frame = huxSyntheticUser(4).nextFrame();
    tracker.current = frame;
    tracker.reference = frame;
    tracker.last = frame;
    // the same user again changes nothing
    QVERIFY(!tracker.follow(4, 1000));
    QVERIFY(!tracker.reference.isNull());
    QVERIFY(!tracker.last.isNull());
    QVERIFY(tracker.follow(7, 1000));
    QCOMPARE(tracker.activeUser(), 7);
    QVERIFY(tracker.reference.isNull());
    QVERIFY(tracker.last.isNull());
    // the pointer's skeleton stays until the next frame replaces it
    QVERIFY(!tracker.current.isNull());
}

void tst_huxSkeletonUserTracker::onlyARealUserWaits()
{
    huxSkeletonUserTracker tracker;
    QVERIFY(!tracker.isWaitingForNewUser());
    QVERIFY(tracker.follow(3, 40));
    QVERIFY(tracker.isWaitingForNewUser());
    QCOMPARE(tracker.newUserWaitTimer().interval(), 40);
    QVERIFY(tracker.newUserWaitTimer().isActive());
    // the timer keeps running: each timeout ends the wait again
    QVERIFY(!tracker.newUserWaitTimer().isSingleShot());
    tracker.setWaitingForNewUser(false);
    QVERIFY(tracker.follow(-1, 40));
    QVERIFY(!tracker.isWaitingForNewUser());
}

void tst_huxSkeletonUserTracker::trackedIsAnnouncedOnceAfterEachLoss()
{
    huxSkeletonUserTracker tracker;
    QVERIFY(tracker.takeTrackedAnnouncement());
    QVERIFY(!tracker.takeTrackedAnnouncement());
    tracker.announceAgain();
    QVERIFY(tracker.takeTrackedAnnouncement());
    QVERIFY(!tracker.takeTrackedAnnouncement());
}

void tst_huxSkeletonUserTracker::handPosesOfAnotherUserEndThePrevious()
{
    huxSkeletonUserTracker tracker;
    // nobody was watched before the first user
    QVERIFY(!tracker.watchHandPosesOf(2));
    QVERIFY(!tracker.watchHandPosesOf(2));
    QVERIFY(tracker.watchHandPosesOf(5));
    QVERIFY(tracker.watchHandPosesOf(-1));
    QVERIFY(!tracker.watchHandPosesOf(6));
}

void tst_huxSkeletonUserTracker::centreOfMassJumpIsAnotherBody_data()
{
    QTest::addColumn<bool>("withLast");
    QTest::addColumn<float>("shift");
    QTest::addColumn<bool>("another");
    QTest::newRow("no last interaction") << false << 1500.0f << false;
    QTest::newRow("a step aside") << true << 300.0f << false;
    QTest::newRow("just within") << true << 990.0f << false;
    QTest::newRow("beyond a metre") << true << 1010.0f << true;
}

void tst_huxSkeletonUserTracker::centreOfMassJumpIsAnotherBody()
{
    QFETCH(bool, withLast);
    QFETCH(float, shift);
    QFETCH(bool, another);
    huxSkeletonUserTracker tracker;
    huxSyntheticUser user(1);
    user.setTorso({ 0, 0, 2000 });
    if (withLast)
        tracker.last = user.nextFrame();
    user.setTorso({ shift, 0, 2000 });
    QCOMPARE(tracker.isAnotherBody(user.nextFrame()), another);
}

QTEST_GUILESS_MAIN(tst_huxSkeletonUserTracker)
#include "tst_huxSkeletonUserTracker.moc"
