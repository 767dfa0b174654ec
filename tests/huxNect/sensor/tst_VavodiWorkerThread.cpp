#include "QSkeletonDataAbstractProcess.h"
#include "huxRecArmDefaultPose.h"
#include "huxScriptedSkeletonSensor.h"
#include "huxSkeletonInteractionState_p.h"
#include "huxSyntheticUser.h"

#include <QSignalSpy>
#include <QTest>

namespace {
using Side = QSkeletonData::QSkeletonSide;

// one frame of a user at a centre-of-mass depth with the chosen arms raised
QSkeletonData userAt(int id, double depth, bool leftRaised, bool rightRaised)
{
    huxSyntheticUser user(id);
    // the centre of mass lies at the torso's depth
    user.setTorso(QVector3D(float(id * 400 - 2000), 0.0f, float(depth)))
        .setArmPose(QSkeletonData::LeftSide,
                    leftRaised ? huxSyntheticUser::ArmForward : huxSyntheticUser::ArmDown)
        .setArmPose(QSkeletonData::RightSide,
                    rightRaised ? huxSyntheticUser::ArmForward : huxSyntheticUser::ArmDown);
    return user.nextFrame();
}
} // namespace

class tst_VavodiWorkerThread : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { ScriptedHandRecognizer::registerProcesses(); }
    void init();
    void cleanup();

    void initializesOnce();
    void raisingUserChosen_data();
    void raisingUserChosen();
    void raisingUserRunsSideRecognizerWhateverTheSwitch();
    void interactionTakesPendingUser();
    void recognitionFollowsSwitchesDuringInteraction();
    void activeUserLostOnce();
    void psiPoseBlocking();
    void headAboveAHandBlocksPsiPose_data();
    void headAboveAHandBlocksPsiPose();

private:
    QScopedPointer<ScriptedWorker> m_worker;
};

void tst_VavodiWorkerThread::init()
{
    huxSkeletonInteractionState::reset();
    ScriptedHandRecognizer::reset();
    m_worker.reset(new ScriptedWorker);
    m_worker->initializeNow();
}

void tst_VavodiWorkerThread::cleanup()
{
    m_worker.reset();
    huxSkeletonInteractionState::reset();
}

void tst_VavodiWorkerThread::initializesOnce()
{
    m_worker->initializeNow();
    QCOMPARE(m_worker->findChildren<huxRecArmDefaultPose *>().size(), 2);
    QCOMPARE(
        m_worker
            ->findChildren<QSkeletonDataAbstractProcess *>(QString(), Qt::FindDirectChildrenOnly)
            .size(),
        4);
}

void tst_VavodiWorkerThread::raisingUserChosen_data()
{
    QTest::addColumn<QList<QSkeletonData>>("users");
    QTest::addColumn<int>("chosen");
    QTest::newRow("nobody raises an arm")
        << QList<QSkeletonData> { userAt(1, 2000, false, false) } << -1;
    QTest::newRow("one user, left arm")
        << QList<QSkeletonData> { userAt(1, 2000, true, false) } << 1;
    // the running minimum is a whole number: 1500.9 does not beat 1500
    QTest::newRow("right arms at 1500.4 and 1500.9")
        << QList<QSkeletonData> { userAt(1, 1500.4, false, true), userAt(2, 1500.9, false, true) }
        << 1;
    QTest::newRow("right arms at 1500.9 and 1500.4")
        << QList<QSkeletonData> { userAt(1, 1500.9, false, true), userAt(2, 1500.4, false, true) }
        << 1;
    QTest::newRow("right arms, the second nearer")
        << QList<QSkeletonData> { userAt(1, 2500, false, true), userAt(2, 1800, false, true) } << 2;
    QTest::newRow("left and right at the same depth: left wins")
        << QList<QSkeletonData> { userAt(1, 2000, false, true), userAt(2, 2000, true, false) } << 2;
    QTest::newRow("right nearer than left")
        << QList<QSkeletonData> { userAt(1, 1900, false, true), userAt(2, 2000, true, false) } << 1;
}

void tst_VavodiWorkerThread::raisingUserChosen()
{
    QFETCH(QList<QSkeletonData>, users);
    QFETCH(int, chosen);
    const QSkeletonData result = m_worker->select(users);
    QCOMPARE(result.isNull() ? -1 : result.id(), chosen);
    QVERIFY(m_worker->select({}).isNull());
}

void tst_VavodiWorkerThread::raisingUserRunsSideRecognizerWhateverTheSwitch()
{
    m_worker->enableLeftHandRecognition(false);
    ScriptedHandRecognizer::setHandState(QSkeletonData::LeftSide, QSkeletonData::HandL);
    const QSkeletonData result = m_worker->select({ userAt(4, 2000, true, false) });
    QCOMPARE(result.id(), 4);
    QCOMPARE(result.leftHandState(), QSkeletonData::HandL);
    QCOMPARE(ScriptedHandRecognizer::runs(QSkeletonData::LeftSide), 1);
    QCOMPARE(ScriptedHandRecognizer::runs(QSkeletonData::RightSide), 0);
}

void tst_VavodiWorkerThread::interactionTakesPendingUser()
{
    // user 7 raised an arm before interaction began; user 3 is nearer and faces the sensor
    QCOMPARE(m_worker->select({ userAt(7, 2500, false, true) }).id(), 7);
    huxSkeletonInteractionState::setInteractive(true);
    QCOMPARE(
        m_worker->select({ userAt(3, 1500, false, false), userAt(7, 2500, false, false) }).id(), 7);
    QCOMPARE(m_worker->currentActiveUser(), 7);
    // the pending user was handed over: the active user stays by id
    QVERIFY(m_worker->select({ userAt(3, 1500, false, false) }).isNull());
    QCOMPARE(m_worker->currentActiveUser(), 7);
}

void tst_VavodiWorkerThread::recognitionFollowsSwitchesDuringInteraction()
{
    huxSkeletonInteractionState::setInteractive(true);
    m_worker->enableRightHandRecognition(false);
    ScriptedHandRecognizer::setFailing(true);
    QTest::ignoreMessage(QtWarningMsg, "error while recognizing left hand pose");
    QCOMPARE(m_worker->select({ userAt(2, 2000, false, false) }).id(), 2);
    QCOMPARE(ScriptedHandRecognizer::runs(QSkeletonData::LeftSide), 1);
    QCOMPARE(ScriptedHandRecognizer::runs(QSkeletonData::RightSide), 0);
}

void tst_VavodiWorkerThread::activeUserLostOnce()
{
    huxSkeletonInteractionState::setInteractive(true);
    QSignalSpy lost(m_worker.data(), &VavodiWorkerThread::userLost);
    QCOMPARE(m_worker->select({ userAt(5, 2000, false, false) }).id(), 5);
    // frames without user 5 do not keep them
    QVERIFY(m_worker->select({ userAt(6, 2000, false, false) }).isNull());
    QTRY_COMPARE(lost.count(), 1);
    QCOMPARE(lost.first().first().toInt(), 5);
    QCOMPARE(m_worker->currentActiveUser(), -1);
    m_worker->expireActiveUser();
    QCOMPARE(lost.count(), 1);
}

void tst_VavodiWorkerThread::psiPoseBlocking()
{
    using State = huxSkeletonInteractionState;
    // resting, hands below the head, no block asked: the psi pose counts
    m_worker->select({ userAt(1, 2000, false, false) });
    QVERIFY(!m_worker->psiPoseBlocked());
    m_worker->blockPsi(true, 60000);
    QVERIFY(m_worker->psiPoseBlocked());
    m_worker->blockPsi(false, 0);
    QVERIFY(!m_worker->psiPoseBlocked());
    // outside the rest and intermediate states it is always blocked
    State::setStateActive(State::Default, false);
    QVERIFY(m_worker->psiPoseBlocked());
    State::setStateActive(State::LeftDefault, true);
    State::setStateActive(State::IntermediateRight, true);
    QVERIFY(!m_worker->psiPoseBlocked());
}

void tst_VavodiWorkerThread::headAboveAHandBlocksPsiPose_data()
{
    QTest::addColumn<int>("leftArm");
    QTest::addColumn<int>("rightArm");
    QTest::addColumn<bool>("blocked");
    using A = huxSyntheticUser;
    QTest::newRow("right arm forward, left hanging")
        << int(A::ArmForward) << int(A::ArmDown) << true;
    QTest::newRow("left arm up, right forward") << int(A::ArmUp) << int(A::ArmForward) << true;
    QTest::newRow("both arms up") << int(A::ArmUp) << int(A::ArmUp) << false;
}

void tst_VavodiWorkerThread::headAboveAHandBlocksPsiPose()
{
    QFETCH(int, leftArm);
    QFETCH(int, rightArm);
    QFETCH(bool, blocked);
    // resting states, no block asked: only the selected skeleton decides
    huxSyntheticUser user(3);
    user.setArmPose(QSkeletonData::LeftSide, huxSyntheticUser::ArmPose(leftArm))
        .setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmPose(rightArm));
    QCOMPARE(m_worker->select({ user.nextFrame() }).id(), 3);
    QCOMPARE(m_worker->psiPoseBlocked(), blocked);
}

QTEST_MAIN(tst_VavodiWorkerThread)
#include "tst_VavodiWorkerThread.moc"
