#include "QDefaultSkeletonPose.h"
#include "QSkeletonDataController.h"
#include "QSkeletonDataController_p.h"
#include "QSkeletonDataEvent.h"
#include "QSkeletonDepthMapThresholdFilter.h"
#include "QSkeletonPoseManager.h"
#include "QSkeletonPoseRecognizer.h"
#include "huxScriptedSkeletonSensor.h"
#include "huxSkeletonFrameDecision_p.h"
#include "huxSyntheticUser.h"

#include <QAbstractState>
#include <QScreen>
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
    const auto states =
        privateOf(controller)->machine.stateMachine()->findChildren<QAbstractState *>();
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
    void initTestCase() { ScriptedHandRecognizer::registerProcesses(); }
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
    void areaSuppression_data();
    void areaSuppression();
    void interactionFactorAndTintedDepth_data();
    void interactionFactorAndTintedDepth();
    void clampRectLeavesTwoPixelBorder();
    void userExitAndCalibrationOfActiveUserOnly();
    void handPoseSwitchesReachWorker();

private:
    QSkeletonDataController *m_controller = nullptr;
    QScopedPointer<QWidget> m_receiver;
};

void tst_QSkeletonDataController::init()
{
    m_controller = QSkeletonDataController::instance();
    QSkeletonDataControllerPrivate *d = privateOf(m_controller);
    d->settings.newUserWaitInterval = 30;
    d->settings.armDefaultInterval = 150;
    QTRY_VERIFY(d->machine.stateMachine()->isRunning());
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
    QTRY_VERIFY(!privateOf(m_controller)->tracker.isWaitingForNewUser());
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
    QTRY_VERIFY(!privateOf(m_controller)->tracker.isWaitingForNewUser());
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
    QTRY_VERIFY(privateOf(m_controller)->machine.stateMachine()->isRunning());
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
    QTRY_VERIFY(!privateOf(m_controller)->tracker.isWaitingForNewUser());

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
    privateOf(m_controller)->tracker.setWaitingForNewUser(true);
    privateOf(m_controller)->tracker.newUserWaitTimer().stop();
    frames.start();
    QTRY_COMPARE_WITH_TIMEOUT(changes.count(), 2, 10000);
    QVERIFY(!m_controller->interactive());
}

void tst_QSkeletonDataController::newUserGetsHandPoseOnlyPhase()
{
    m_receiver.reset(new QWidget);
    m_controller->setReceiver(m_receiver.data());
    m_controller->setInteractive(true);
    privateOf(m_controller)->settings.newUserWaitInterval = 1000;
    QSignalSpy users(m_controller, &QSkeletonDataController::activeUserChanged);
    QSignalSpy processed(m_controller, &QSkeletonDataController::skeletonDataChanged);
    huxSyntheticUser user(8);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QCOMPARE(users.count(), 1);
    QCOMPARE(processed.count(), 1);
    // while the phase lasts, frames only feed the hand-pose detectors
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QCOMPARE(processed.count(), 1);
    QTRY_VERIFY(!privateOf(m_controller)->tracker.isWaitingForNewUser());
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
    QCOMPARE(int(d->feedback.thresholdFilter()->threshold()), 1050);
}

void tst_QSkeletonDataController::centreOfMassJumpEndsInteraction()
{
    m_receiver.reset(new QWidget);
    m_controller->setReceiver(m_receiver.data());
    m_controller->setInteractive(true);
    huxSyntheticUser user(6);
    user.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmForward);
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QTRY_VERIFY(!privateOf(m_controller)->tracker.isWaitingForNewUser());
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

void tst_QSkeletonDataController::areaSuppression_data()
{
    QTest::addColumn<int>("poseType");
    QTest::addColumn<bool>("leftArm");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QByteArray>("setter");
    QTest::newRow("top area") << int(QSkeletonPose::LeftArmInsidePointUpArea) << true << "TOP LEFT"
                              << QByteArray("setIgnoreTopArea");
    QTest::newRow("left area") << int(QSkeletonPose::LeftArmInsidePointLeftArea) << true << "LEFT"
                               << QByteArray("setIgnoreLeftArea");
    QTest::newRow("right area") << int(QSkeletonPose::RightArmInsidePointRightArea) << false
                                << "RIGHT" << QByteArray("setIgnoreRightArea");
}

void tst_QSkeletonDataController::areaSuppression()
{
    QFETCH(int, poseType);
    QFETCH(bool, leftArm);
    QFETCH(QString, state);
    QFETCH(QByteArray, setter);
    QSkeletonDataControllerPrivate *d = privateOf(m_controller);
    d->settings.areaInterval = 40;
    d->settings.armDefaultInterval = 60000;
    const QSkeletonData frame = huxSyntheticUser(3).nextFrame();
    QDefaultSkeletonPose pose(QSkeletonPose::QSkeletonPoseType(poseType), 1.0f);
    const QList<QSkeletonPose *> armPoses { &pose };
    const huxSkeletonFrameDecision decision(frame, frame, armPoses,
                                            leftArm ? armPoses : QList<QSkeletonPose *>(),
                                            leftArm ? QList<QSkeletonPose *>() : armPoses, true);
    const QString arm = QLatin1String(leftArm ? "Left" : "Right");
    const QString otherArm = QLatin1String(leftArm ? "Right" : "Left");
    // a frame showing the area pose: does the arm's region enter the area's state?
    auto shows = [&]() {
        d->emitPoseTriggers(decision);
        const bool shown = activeStates(m_controller).contains(state);
        emitTrigger(m_controller, "internal" + arm + "ArmEnterDefault");
        return shown;
    };
    auto setIgnored = [&](bool value) {
        QVERIFY(QMetaObject::invokeMethod(m_controller, setter.constData(), Q_ARG(bool, value)));
    };

    QVERIFY(shows());
    // a configured ignore acts at once
    setIgnored(true);
    QVERIFY(!shows());
    setIgnored(false);
    QVERIFY(shows());

    // while the other arm interacts, the area is suppressed once its timer ran
    emitTrigger(m_controller, "internal" + otherArm + "ArmEnterFront");
    QVERIFY(
        activeStates(m_controller).contains(leftArm ? "INTERACTIVE RIGHT" : "INTERACTIVE LEFT"));
    d->gate.update(frame, d->machine.isInInteractiveState());
    QTRY_VERIFY(!shows());
    // switching the ignore off allows the area again until the timer has run once more
    setIgnored(false);
    QVERIFY(shows());
    d->gate.update(frame, d->machine.isInInteractiveState());
    QTRY_VERIFY(!shows());

    // without an interactive state the configured switch applies again
    emitTrigger(m_controller, "internal" + otherArm + "ArmEnterDefault");
    d->gate.update(frame, d->machine.isInInteractiveState());
    QVERIFY(shows());
    setIgnored(true);
    d->gate.update(frame, d->machine.isInInteractiveState());
    QVERIFY(!shows());
}

void tst_QSkeletonDataController::interactionFactorAndTintedDepth_data()
{
    QTest::addColumn<float>("reach");
    QTest::addColumn<double>("factor");
    QTest::newRow("within the default distance") << 250.0f << 0.0;
    QTest::newRow("halfway") << 400.0f << 0.5;
    QTest::newRow("beyond the range") << 650.0f << 1.0;
}

void tst_QSkeletonDataController::interactionFactorAndTintedDepth()
{
    QFETCH(float, reach);
    QFETCH(double, factor);
    QSkeletonDataControllerPrivate *d = privateOf(m_controller);
    emit m_controller->internalEnterLeftRightState();
    emit m_controller->internalRightArmEnterFront();
    // the right hand `reach` in front of the centre of mass
    QSkeletonData frame = huxSyntheticUser(1).nextFrame();
    QSkeletonDataPoint hand = frame.rightCenteredHand();
    hand.setVec(frame.centerOfMass().vec() - QVector3D(0.0f, 0.0f, reach));
    frame.setRightCenteredHand(hand);
    // forearms behind the body: the user's pixels lie nearer than the depth threshold
    for (QSkeletonData::BodyPartType part :
         { QSkeletonData::LeftHand, QSkeletonData::LeftElbow, QSkeletonData::RightHand,
           QSkeletonData::RightElbow }) {
        QSkeletonDataPoint joint = frame.bodyPart(part);
        joint.setVec(QVector3D(joint.vec().x(), joint.vec().y(), 2500.0f));
        frame.setBodyPart(part, joint);
    }
    QSignalSpy tinted(m_controller, &QSkeletonDataController::processedDepthImageReady);
    d->updateInteractionFeedback(frame);
    QVERIFY2(qAbs(m_controller->interactiveFactor() - factor) < 1e-6,
             qPrintable(QString::number(m_controller->interactiveFactor())));
    QCOMPARE(tinted.count(), 1);
    const QImage image = tinted.first().first().value<QImage>();
    QCOMPARE(image.size(), QSize(huxSyntheticUser::mapWidth, huxSyntheticUser::mapHeight));
    // the user's pixels are tinted as opaque as the factor says
    int opaquest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            opaquest = qMax(opaquest, qAlpha(image.pixel(x, y)));
    QCOMPARE(opaquest, int(factor * 255));
}

void tst_QSkeletonDataController::clampRectLeavesTwoPixelBorder()
{
    const QRectF full = huxSkeletonControllerSettings::clampRectOf(QSize(1920, 1080));
    QVERIFY(qAbs(full.x() - 0.00104) < 1e-5);
    QVERIFY(qAbs(full.y() - 0.00185) < 1e-5);
    QVERIFY(qAbs(full.width() - 0.99792) < 1e-5);
    QVERIFY(qAbs(full.height() - 0.99630) < 1e-5);
    // a receiver gives the rectangle of its own screen
    m_receiver.reset(new QWidget);
    m_controller->setReceiver(m_receiver.data());
    QCOMPARE(m_controller->clampRect(),
             huxSkeletonControllerSettings::clampRectOf(m_receiver->screen()->geometry().size()));
    QVERIFY(m_controller->clampRect() != QRectF(0, 0, 1, 1));
}

void tst_QSkeletonDataController::userExitAndCalibrationOfActiveUserOnly()
{
    ScriptedController sensor;
    m_controller->setActiveController(&sensor);
    m_controller->setCurrentActiveUser(5);
    QSignalSpy tracked(m_controller, &QSkeletonDataController::userTracked);
    QSignalSpy calibrating(m_controller, &QSkeletonDataController::calibrationStarted);
    emit sensor.userExited(4);
    emit sensor.userCalibrationStart(4);
    QCOMPARE(tracked.count(), 0);
    QCOMPARE(calibrating.count(), 0);
    emit sensor.userExited(5);
    QCOMPARE(tracked.count(), 1);
    QCOMPARE(tracked.first().first().toBool(), false);
    emit sensor.userCalibrationStart(5);
    QCOMPARE(calibrating.count(), 1);
    // an exit keeps the user but announces them again with the next processed frame
    QCOMPARE(m_controller->currentActiveUser(), 5);
    m_receiver.reset(new QWidget);
    m_controller->setReceiver(m_receiver.data());
    m_controller->setInteractive(true);
    huxSyntheticUser user(5);
    QTRY_VERIFY(!privateOf(m_controller)->tracker.isWaitingForNewUser());
    m_controller->onSkeletonDataChanged(user.nextFrame());
    QCOMPARE(tracked.count(), 2);
    QCOMPARE(tracked.last().first().toBool(), true);
}

void tst_QSkeletonDataController::handPoseSwitchesReachWorker()
{
    ScriptedHandRecognizer::reset();
    ScriptedController sensor;
    sensor.initialize();
    sensor.startThread();
    ScriptedWorker *worker = sensor.worker();
    QTRY_COMPARE(worker->initializeCount(), 1);
    m_controller->setActiveController(&sensor);
    m_controller->setInteractive(true);
    // one interacting frame selected in the worker's thread
    auto selectInWorker = [worker]() {
        QSkeletonData chosen;
        QMetaObject::invokeMethod(
            worker, [&]() { chosen = worker->select({ huxSyntheticUser(2).nextFrame() }); },
            Qt::BlockingQueuedConnection);
        return chosen;
    };
    m_controller->setRightHandPoseDetectionEnabled(false);
    QCOMPARE(selectInWorker().id(), 2);
    QCOMPARE(ScriptedHandRecognizer::runs(QSkeletonData::LeftSide), 1);
    QCOMPARE(ScriptedHandRecognizer::runs(QSkeletonData::RightSide), 0);
    m_controller->setHandPoseDetectionEnabled(QSkeletonData::LeftSide, false);
    m_controller->setRightHandPoseDetectionEnabled(true);
    QCOMPARE(selectInWorker().id(), 2);
    QCOMPARE(ScriptedHandRecognizer::runs(QSkeletonData::LeftSide), 1);
    QCOMPARE(ScriptedHandRecognizer::runs(QSkeletonData::RightSide), 1);
    sensor.stopThread();
    QTRY_VERIFY(!sensor.isRunning());
}

QTEST_MAIN(tst_QSkeletonDataController)
#include "tst_QSkeletonDataController.moc"
