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
    void pressAnchorsAndExitReleases();
    void referenceFollowsTheBody();
};

void tst_huxSkeletonUserTracker::followingAnotherUserForgetsTheLastOnes()
{
    huxSkeletonUserTracker tracker;
    QCOMPARE(tracker.activeUser(), -1);
    QVERIFY(tracker.follow(4, 1000));
    const QSkeletonData frame = huxSyntheticUser(4).nextFrame();
    // the user's frame, pressed after an exit
    tracker.advance(frame);
    tracker.release();
    tracker.anchor();
    // the same user again changes nothing
    QVERIFY(!tracker.follow(4, 1000));
    QVERIFY(!tracker.reference().isNull());
    QVERIFY(!tracker.last().isNull());
    QVERIFY(tracker.follow(7, 1000));
    QCOMPARE(tracker.activeUser(), 7);
    QVERIFY(tracker.reference().isNull());
    QVERIFY(tracker.last().isNull());
    // the pointer's skeleton stays until the next frame replaces it
    QVERIFY(!tracker.current().isNull());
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
    if (withLast) {
        tracker.advance(user.nextFrame());
        tracker.release();
    }
    user.setTorso({ shift, 0, 2000 });
    QCOMPARE(tracker.isAnotherBody(user.nextFrame()), another);
}

void tst_huxSkeletonUserTracker::pressAnchorsAndExitReleases()
{
    huxSkeletonUserTracker tracker;
    huxSyntheticUser user(2);
    const QSkeletonData pressed = user.nextFrame();
    tracker.advance(pressed);
    QVERIFY(tracker.reference().isNull());
    tracker.anchor();
    QCOMPARE(tracker.reference().centerOfMass().vec(), pressed.centerOfMass().vec());
    // the hands move on; the reference stays where the press was
    user.setTorso({ 100, 0, 2000 });
    const QSkeletonData moved = user.nextFrame();
    tracker.advance(moved);
    tracker.markArmsAboutToInteract(true, false);
    QVERIFY(tracker.current().leftArmAboutToInteract());
    QVERIFY(!tracker.current().rightArmAboutToInteract());
    QCOMPARE(tracker.reference().centerOfMass().vec(), pressed.centerOfMass().vec());
    tracker.release();
    QVERIFY(tracker.reference().isNull());
    QCOMPARE(tracker.last().centerOfMass().vec(), moved.centerOfMass().vec());
    QVERIFY(tracker.last().leftArmAboutToInteract());
    // a restarted input goes on against the interaction's reference
    tracker.resumeFrom(pressed);
    QCOMPARE(tracker.reference().centerOfMass().vec(), pressed.centerOfMass().vec());
    tracker.forgetSkeletons();
    QVERIFY(tracker.reference().isNull() && tracker.last().isNull());
    QVERIFY(!tracker.current().isNull());
}

void tst_huxSkeletonUserTracker::referenceFollowsTheBody()
{
    huxSkeletonUserTracker tracker;
    huxSyntheticUser user(2);
    user.setTorso({ 0, 0, 2000 });
    // without a reference there is nothing to follow
    tracker.followBody(user.nextFrame());
    QVERIFY(tracker.reference().isNull());
    tracker.advance(user.nextFrame());
    tracker.anchor();
    const QVector3D handBefore = tracker.reference().rightHand().vec();
    // the user steps aside: the reference moves with the body, joints and all
    user.setTorso({ 300, 0, 2000 });
    const QSkeletonData stepped = user.nextFrame();
    tracker.followBody(stepped);
    QCOMPARE(tracker.reference().centerOfMass().vec(), stepped.centerOfMass().vec());
    const QVector3D shift = stepped.centerOfMass().vec() - tracker.current().centerOfMass().vec();
    QCOMPARE(tracker.reference().rightHand().vec(), handBefore + shift);
}

QTEST_GUILESS_MAIN(tst_huxSkeletonUserTracker)
#include "tst_huxSkeletonUserTracker.moc"
