#include "QSkeletonDataController.h"
#include "QSkeletonDataController_p.h"
#include "QSkeletonDataEvent.h"
#include "QSkeletonDepthMapThresholdFilter.h"
#include "QSkeletonPoseManager.h"
#include "QSkeletonPoseRecognizer.h"
#include "huxScriptedSkeletonSensor.h"
#include "huxSyntheticUser.h"

#include <QAbstractState>
#include <QSet>
#include <QSignalSpy>
#include <QStateMachine>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {
const QString leftRightState = QStringLiteral("(both defaults)");

QSkeletonDataControllerPrivate *privateOf(QSkeletonDataController *controller)
{
    return QSkeletonDataControllerPrivate::get(controller);
}

QSet<QString> activeStates(QSkeletonDataController *controller)
{
    QSet<QString> names;
    const auto states = privateOf(controller)->stateMachine->findChildren<QAbstractState *>();
    for (const QAbstractState *state : states) {
        if (state->active() && !state->objectName().isEmpty())
            names << state->objectName();
    }
    return names;
}

// the triggers that lead from DEFAULT into a state
QStringList pathTo(const QString &state)
{
    const QString enterRegions = QStringLiteral("internalEnterLeftRightState");
    static const QHash<QString, QString> lastStep = {
        { QStringLiteral("INTERMEDIATE LEFT"), QStringLiteral("internalLeftIntermediate") },
        { QStringLiteral("ABOUT TO INTERACT LEFT"), QStringLiteral("internalLeftAboutToInteract") },
        { QStringLiteral("INTERACTIVE LEFT"), QStringLiteral("internalLeftArmEnterFront") },
        { QStringLiteral("TOP LEFT"), QStringLiteral("internalLeftEnterTop") },
        { QStringLiteral("LEFT"), QStringLiteral("internalEnterLeft") },
        { QStringLiteral("INTERMEDIATE RIGHT"), QStringLiteral("internalRightIntermediate") },
        { QStringLiteral("ABOUT TO INTERACT RIGHT"),
          QStringLiteral("internalRightAboutToInteract") },
        { QStringLiteral("INTERACTIVE RIGHT"), QStringLiteral("internalRightArmEnterFront") },
        { QStringLiteral("TOP RIGHT"), QStringLiteral("internalRightEnterTop") },
        { QStringLiteral("RIGHT"), QStringLiteral("internalEnterRight") },
    };
    if (state == QLatin1String("DEFAULT"))
        return {};
    if (state == QLatin1String("TOUCH INTERACTIVE"))
        return { QStringLiteral("internalEnterTouchInteractive") };
    if (state == leftRightState || state.endsWith(QLatin1String(" DEFAULT")))
        return { enterRegions };
    return { enterRegions, lastStep.value(state) };
}

// what is active when `state` is: the other region rests in its DEFAULT
QSet<QString> configurationOf(const QString &state)
{
    if (state == leftRightState || state.endsWith(QLatin1String("T DEFAULT")))
        return { QStringLiteral("LEFT DEFAULT"), QStringLiteral("RIGHT DEFAULT") };
    if (state.endsWith(QLatin1String("LEFT")))
        return { state, QStringLiteral("RIGHT DEFAULT") };
    if (state.endsWith(QLatin1String("RIGHT")))
        return { QStringLiteral("LEFT DEFAULT"), state };
    return { state };
}

void emitTrigger(QSkeletonDataController *controller, const QString &trigger)
{
    QVERIFY2(QMetaObject::invokeMethod(controller, trigger.toLatin1().constData()),
             qPrintable(trigger));
}
} // namespace

class tst_QSkeletonDataController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void transitions_data();
    void transitions();
    void topRelaysFollowEachTopState();
    void alternateAreaWhileInState();
    void unreliableArmReturnsToRest();
    void foreignEventOfFrameTypeIgnored();
    void deletedReceiverAndSensorAreForgotten();
    void workerAskingFirstGetsControllerOfApplicationThread();
    void framesDriveTheMachine();
    void handLHeldTogglesInteractiveMode();
    void newUserGetsHandPoseOnlyPhase();
    void depthThresholdFromNearerForearm();
    void centreOfMassJumpEndsInteraction();

private:
    QSkeletonDataController *m_controller = nullptr;
    QScopedPointer<QWidget> m_receiver;
};

void tst_QSkeletonDataController::init()
{
    m_controller = QSkeletonDataController::instance();
    QSkeletonDataControllerPrivate *d = privateOf(m_controller);
    d->newUserWaitInterval = 30;
    d->armDefaultInterval = 150;
    QTRY_VERIFY(d->stateMachine->isRunning());
    QCOMPARE(activeStates(m_controller), QSet<QString> { QStringLiteral("DEFAULT") });
}

void tst_QSkeletonDataController::cleanup()
{
    QSkeletonDataController::destroy();
    m_receiver.reset();
}

void tst_QSkeletonDataController::transitions_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("to");
    const QString both = leftRightState;
    const QList<QStringList> machine = {
        { "DEFAULT", "internalEnterTouchInteractive", "TOUCH INTERACTIVE" },
        { "DEFAULT", "internalEnterLeftRightState", both },
        { "TOUCH INTERACTIVE", "internalEnterDefault", "DEFAULT" },
        { "TOUCH INTERACTIVE", "internalLeftArmEnterDefault", both },
        { "TOUCH INTERACTIVE", "internalRightArmEnterDefault", both },
        { both, "internalEnterDefault", "DEFAULT" },
        { both, "internalEnterTouchInteractive", "TOUCH INTERACTIVE" },
        // no transition: the state stays
        { "TOUCH INTERACTIVE", "internalEnterLeftRightState", "TOUCH INTERACTIVE" },
        { "TOUCH INTERACTIVE", "internalLeftArmEnterFront", "TOUCH INTERACTIVE" },
        { "DEFAULT", "internalLeftArmEnterFront", "DEFAULT" },
    };
    // one region's table; the right one is the same with the right names
    const QList<QStringList> region = {
        { "%1 DEFAULT", "internal%2Intermediate", "INTERMEDIATE %1" },
        { "%1 DEFAULT", "internal%2AboutToInteract", "ABOUT TO INTERACT %1" },
        { "%1 DEFAULT", "internal%2ArmEnterFront", "INTERACTIVE %1" },
        { "%1 DEFAULT", "internal%2EnterTop", "TOP %1" },
        { "%1 DEFAULT", "internalEnter%2", "%1" },
        { "INTERMEDIATE %1", "internal%2AboutToInteract", "ABOUT TO INTERACT %1" },
        { "INTERMEDIATE %1", "internal%2ArmEnterFront", "INTERACTIVE %1" },
        { "INTERMEDIATE %1", "internal%2EnterTop", "TOP %1" },
        { "INTERMEDIATE %1", "internalEnter%2", "%1" },
        { "INTERMEDIATE %1", "internal%2ArmEnterDefault", "%1 DEFAULT" },
        { "ABOUT TO INTERACT %1", "internal%2ArmEnterFront", "INTERACTIVE %1" },
        { "ABOUT TO INTERACT %1", "internal%2ArmEnterDefault", "%1 DEFAULT" },
        { "INTERACTIVE %1", "internal%2ArmEnterDefault", "%1 DEFAULT" },
        { "INTERACTIVE %1", "internal%2EnterTop", "TOP %1" },
        { "INTERACTIVE %1", "internalEnter%2", "%1" },
        { "%1", "internal%2ArmEnterDefault", "%1 DEFAULT" },
        { "%1", "internalLeave%2", "%1 DEFAULT" },
        { "TOP %1", "internal%2ArmEnterDefault", "%1 DEFAULT" },
        { "TOP %1", "internal%2LeaveTop", "%1 DEFAULT" },
        // leaving the front drives nothing
        { "INTERACTIVE %1", "internal%2ArmLeaveFront", "INTERACTIVE %1" },
    };
    auto add = [](const QString &from, const QString &trigger, const QString &to) {
        QTest::addRow("%s --%s--> %s", qPrintable(from), qPrintable(trigger), qPrintable(to))
            << from << trigger << to;
    };
    for (const QStringList &row : machine)
        add(row[0], row[1], row[2]);
    for (const char *side : { "LEFT", "RIGHT" }) {
        const QString upper = QLatin1String(side);
        const QString camel = upper.left(1) + upper.mid(1).toLower();
        for (const QStringList &row : region) {
            add(QString(row[0]).replace(QLatin1String("%1"), upper),
                QString(row[1]).replace(QLatin1String("%2"), camel),
                QString(row[2]).replace(QLatin1String("%1"), upper));
        }
    }
}

void tst_QSkeletonDataController::transitions()
{
    QFETCH(QString, from);
    QFETCH(QString, trigger);
    QFETCH(QString, to);
    for (const QString &step : pathTo(from))
        emitTrigger(m_controller, step);
    QCOMPARE(activeStates(m_controller), configurationOf(from));
    emitTrigger(m_controller, trigger);
    QCOMPARE(activeStates(m_controller), configurationOf(to));
}

void tst_QSkeletonDataController::topRelaysFollowEachTopState()
{
    QSignalSpy entered(m_controller, &QSkeletonDataController::enterTop);
    QSignalSpy left(m_controller, &QSkeletonDataController::leaveTop);
    emit m_controller->internalEnterLeftRightState();
    emit m_controller->internalLeftEnterTop();
    emit m_controller->internalRightEnterTop();
    QCOMPARE(entered.count(), 2);
    QVERIFY(m_controller->inTopLeftState() && m_controller->inTopRightState());
    emit m_controller->internalLeftLeaveTop();
    QCOMPARE(left.count(), 1);
    QVERIFY(m_controller->inTopState());
}

void tst_QSkeletonDataController::alternateAreaWhileInState()
{
    QSkeletonDataControllerPrivate *d = privateOf(m_controller);
    QSkeletonPoseRecognizer *front = d->poseManager->recognizer(QSkeletonPose::RightArmInFront);
    QVERIFY(front);
    emit m_controller->internalEnterLeftRightState();
    QVERIFY(!front->useAlternateDetectionArea());
    emit m_controller->internalRightArmEnterFront();
    QVERIFY(front->useAlternateDetectionArea());
    // leaving the whole parallel state leaves the child too
    emit m_controller->internalEnterDefault();
    QVERIFY(!front->useAlternateDetectionArea());
}

void tst_QSkeletonDataController::unreliableArmReturnsToRest()
{
    m_receiver.reset(new QWidget);
    m_controller->setReceiver(m_receiver.data());
    m_controller->setInteractive(true);
    huxSyntheticUser user(4);
    user.setArmPose(QSkeletonData::LeftSide, huxSyntheticUser::ArmForward)
        .setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmDown);
    // the first frame of a new user only starts the hand-pose phase
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QTRY_VERIFY(!privateOf(m_controller)->newUserWait);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QVERIFY2(activeStates(m_controller).contains(QStringLiteral("INTERACTIVE LEFT")),
             qPrintable(activeStates(m_controller).values().join(',')));
    // the left arm loses its tracking and no further frame says where it is
    user.setConfidence(QSkeletonData::LeftHand, 0.0);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QTRY_VERIFY(m_controller->inDefaultLeftState());
}

void tst_QSkeletonDataController::foreignEventOfFrameTypeIgnored()
{
    QSignalSpy frames(m_controller, &QSkeletonDataController::cameraImageReady);
    // another library's event with the same number is not a frame
    QCoreApplication::postEvent(m_controller, new QEvent(QSkeletonDataEvent::EventType));
    QSkeletonDataEvent *frame =
        QSkeletonDataEvent::createEvent(huxSyntheticUser(2).nextFrame(), QImage(), QImage());
    QVERIFY(frame);
    QCoreApplication::postEvent(m_controller, frame);
    QTRY_COMPARE(QSkeletonDataEvent::instanceCount(), 0);
    QCOMPARE(frames.count(), 1);
}

void tst_QSkeletonDataController::deletedReceiverAndSensorAreForgotten()
{
    // the host owns both and may close the window or unplug the sensor at any time
    auto *receiver = new QWidget;
    auto *sensor = new ScriptedController;
    m_controller->setReceiver(receiver);
    m_controller->setActiveController(sensor);
    m_controller->setInteractive(true);
    delete receiver;
    delete sensor;
    QCOMPARE(m_controller->receiver(), nullptr);
    QCOMPARE(m_controller->activeController(), nullptr);

    // frames and switches go on without touching either
    QSignalSpy processed(m_controller, &QSkeletonDataController::skeletonDataChanged);
    huxSyntheticUser user(4);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QTRY_VERIFY(!privateOf(m_controller)->newUserWait);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QCOMPARE(processed.count(), 0);
    const bool enabled = m_controller->leftHandPoseDetectionEnabled();
    m_controller->setLeftHandPoseDetectionEnabled(!enabled);
    QCOMPARE(m_controller->leftHandPoseDetectionEnabled(), !enabled);
}

void tst_QSkeletonDataController::workerAskingFirstGetsControllerOfApplicationThread()
{
    QSkeletonDataController::destroy();
    // a sensor worker that posts its first frame before the host made the controller
    QSkeletonDataController *asked = nullptr;
    QScopedPointer<QThread> worker(
        QThread::create([&asked] { asked = QSkeletonDataController::instance(); }));
    worker->start();
    QTRY_VERIFY(worker->isFinished());
    m_controller = asked;
    QVERIFY(m_controller);
    QCOMPARE(m_controller, QSkeletonDataController::instance());
    QCOMPARE(m_controller->thread(), QCoreApplication::instance()->thread());
    // its machine and timers run in the application's event loop
    QTRY_VERIFY(privateOf(m_controller)->stateMachine->isRunning());
    QCOMPARE(activeStates(m_controller), QSet<QString> { QStringLiteral("DEFAULT") });
}

void tst_QSkeletonDataController::framesDriveTheMachine()
{
    m_receiver.reset(new QWidget);
    m_controller->setReceiver(m_receiver.data());
    m_controller->setInteractive(true);
    QSignalSpy tracked(m_controller, &QSkeletonDataController::userTracked);
    huxSyntheticUser user(3);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QCOMPARE(m_controller->currentActiveUser(), 3);
    QTRY_VERIFY(!privateOf(m_controller)->newUserWait);

    struct Step
    {
        huxSyntheticUser::ArmPose left;
        huxSyntheticUser::ArmPose right;
        QSet<QString> states;
    };
    using A = huxSyntheticUser;
    const Step steps[] = {
        { A::ArmDown, A::ArmDown, { "DEFAULT" } },
        { A::ArmDown, A::ArmForward, { "LEFT DEFAULT", "INTERACTIVE RIGHT" } },
        { A::ArmForward, A::ArmForward, { "TOUCH INTERACTIVE" } },
        { A::ArmDown, A::ArmForward, { "LEFT DEFAULT", "INTERACTIVE RIGHT" } },
        { A::ArmDown, A::ArmDown, { "DEFAULT" } },
    };
    for (const Step &step : steps) {
        user.setArmPose(QSkeletonData::LeftSide, step.left)
            .setArmPose(QSkeletonData::RightSide, step.right);
        // a still second frame: the arm no longer crosses the interaction boundary
        m_controller->onSkeletonDataChanged(user.nextFrame());
        m_controller->onSkeletonDataChanged(user.nextFrame());
        QCOMPARE(activeStates(m_controller), step.states);
    }
    QCOMPARE(tracked.count(), 1);
    QCOMPARE(tracked.first().first().toBool(), true);
    // a user id of -1 does not change the active user
    QSkeletonData anonymous = user.nextFrame();
    anonymous.setId(-1);
    m_controller->onSkeletonDataChanged(anonymous);
    QCOMPARE(m_controller->currentActiveUser(), 3);
}

void tst_QSkeletonDataController::handLHeldTogglesInteractiveMode()
{
    QSignalSpy changes(m_controller, &QSkeletonDataController::interactiveStateChanged);
    QSignalSpy detected(m_controller, &QSkeletonDataController::leftHandPoseDetected);
    huxSyntheticUser user(5);
    user.setHandState(QSkeletonData::LeftSide, QSkeletonData::HandL);
    // a sensor's frame rate: frames keep coming while the pose is held
    QTimer frames;
    frames.setInterval(int(huxSyntheticUser::frameIntervalMs));
    connect(&frames, &QTimer::timeout, this, [&]() {
        QSkeletonDataController::instance()->onSkeletonDataChanged(user.nextFrame());
    });
    frames.start();
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 1, 10000);
    QVERIFY(m_controller->interactive());
    QCOMPARE(detected.count(), 1);
    QCOMPARE(detected.first().first().toInt(), int(QSkeletonData::HandL));
    frames.stop();

    // in interactive mode the same gesture (a new user phase feeds the detectors) ends it
    m_controller->setCurrentActiveUser(-1);
    privateOf(m_controller)->newUserWait = true;
    privateOf(m_controller)->newUserWaitTimer.stop();
    frames.start();
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 10000);
    QVERIFY(!m_controller->interactive());
}

void tst_QSkeletonDataController::newUserGetsHandPoseOnlyPhase()
{
    m_receiver.reset(new QWidget);
    m_controller->setReceiver(m_receiver.data());
    m_controller->setInteractive(true);
    privateOf(m_controller)->newUserWaitInterval = 1000;
    QSignalSpy users(m_controller, &QSkeletonDataController::activeUserChanged);
    QSignalSpy processed(m_controller, &QSkeletonDataController::skeletonDataChanged);
    huxSyntheticUser user(8);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QCOMPARE(users.count(), 1);
    QCOMPARE(processed.count(), 1);
    // while the phase lasts, frames only feed the hand-pose detectors
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QCOMPARE(processed.count(), 1);
    QTRY_VERIFY(!privateOf(m_controller)->newUserWait);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QCOMPARE(processed.count(), 2);
    QCOMPARE(users.count(), 1);
}

void tst_QSkeletonDataController::depthThresholdFromNearerForearm()
{
    QSkeletonData frame = huxSyntheticUser(1).nextFrame();
    auto at = [](const QSkeletonDataPoint &point, float z) {
        QSkeletonDataPoint moved = point;
        QVector3D vec = moved.vec();
        vec.setZ(z);
        moved.setVec(vec);
        return moved;
    };
    frame.setLeftHand(at(frame.leftHand(), 1200));
    frame.setLeftElbow(at(frame.leftElbow(), 1300));
    frame.setRightHand(at(frame.rightHand(), 1000));
    frame.setRightElbow(at(frame.rightElbow(), 1100));
    QSkeletonDataControllerPrivate *d = privateOf(m_controller);
    d->updateInteractionFeedback(frame);
    QCOMPARE(int(d->thresholdFilter->threshold()), 1050);
}

void tst_QSkeletonDataController::centreOfMassJumpEndsInteraction()
{
    m_receiver.reset(new QWidget);
    m_controller->setReceiver(m_receiver.data());
    m_controller->setInteractive(true);
    huxSyntheticUser user(6);
    user.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmForward);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QTRY_VERIFY(!privateOf(m_controller)->newUserWait);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QVERIFY(activeStates(m_controller).contains(QStringLiteral("INTERACTIVE RIGHT")));
    user.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmDown);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QVERIFY(m_controller->interactive());
    // another body 1.5 m away takes the same id
    user.setTorso({ 1500, 0, 2000 });
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QVERIFY(!m_controller->interactive());
}

QTEST_MAIN(tst_QSkeletonDataController)
#include "tst_QSkeletonDataController.moc"
