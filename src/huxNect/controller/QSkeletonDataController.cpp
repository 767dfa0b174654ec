#include "QSkeletonDataController.h"

#include "QSkeletonDataController_p.h"
#include "QSkeletonDataEvent.h"
#include "QSkeletonDataHelper.h"
#include "QSkeletonGestureManager.h"
#include "QSkeletonHandPoseDetector.h"
#include "QSkeletonPoseManager.h"
#include "VavodiAbstractController.h"
#include "VavodiParameters.h"
#include "huxFactorySingleton.h"
#include "huxNectCommonHelper.h"
#include "huxNectLogging.h"
#include "huxSkeletonFrameDecision_p.h"
#include "huxSkeletonInteractionState_p.h"

#include <QCoreApplication>
#include <QState>
#include <QStateMachine>

namespace {
// its timers, state machine and receiver belong to the application's thread
// and must not outlive the application
huxFactorySingleton<QSkeletonDataController, huxSingleton::Thread::Application,
                    huxSingleton::Lifetime::Application>
    singleton;
} // namespace

// read once: later settings changes do not reach the pointer calibration
QSkeletonDataControllerPrivate::QSkeletonDataControllerPrivate(QSkeletonDataController *q)
    : q_ptr(q)
    , settings(huxSkeletonControllerSettings::fromParameters(*huxNectCommonHelper::parameters()))
    , mapping(settings, q)
    , poseManager(new QSkeletonPoseManager(q))
    , gestureManager(new QSkeletonGestureManager(q))
    , feedback(q)
    , handPoses(q)
    , machine(q, poseManager, q)
    , gate(settings)
    , input(mapping, tracker)
{ }

QSkeletonDataControllerPrivate::~QSkeletonDataControllerPrivate() = default;

QSkeletonDataController *QSkeletonDataController::instance()
{
    return singleton.instance();
}

void QSkeletonDataController::destroy()
{
    singleton.destroy();
}

bool QSkeletonDataController::isSingletonNull()
{
    return singleton.isNull();
}

void QSkeletonDataController::destroyObject()
{
    destroy();
}

QSkeletonDataController::QSkeletonDataController()
    : d_ptr(new QSkeletonDataControllerPrivate(this))
{
    Q_D(QSkeletonDataController);
    huxSkeletonInteractionState::reset();
    d->connectStates();
    d->connectTimers();
    if (QCoreApplication *application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this,
                &QSkeletonDataController::onAppClosing);
    connect(d->gestureManager, &QSkeletonGestureManager::leftArmClick, this,
            &QSkeletonDataController::leftArmClick);
    connect(d->gestureManager, &QSkeletonGestureManager::rightArmClick, this,
            &QSkeletonDataController::rightArmClick);
    connect(d->gestureManager, &QSkeletonGestureManager::leftArmClick, this,
            &QSkeletonDataController::onLeftArmClick);
    connect(d->gestureManager, &QSkeletonGestureManager::rightArmClick, this,
            &QSkeletonDataController::onRightArmClick);
    d->connectHandPoseDetectors();
    d->machine.start();
}

void QSkeletonDataControllerPrivate::connectStates()
{
    Q_Q(QSkeletonDataController);
    using C = QSkeletonDataController;
    // relays before handlers: the host hears of a state before its input starts or ends
    machine.connectRelays(q);
    const auto handle = [q](QState *state, void (C::*onEntry)(), void (C::*onExit)()) {
        QObject::connect(state, &QState::entered, q, onEntry);
        QObject::connect(state, &QState::exited, q, onExit);
    };
    handle(machine.touchInteractiveState, &C::onTouchInteractiveStateEntered,
           &C::onTouchInteractiveStateExited);
    handle(machine.interactiveLeftState, &C::onLeftInteractiveStateEntered,
           &C::onLeftInteractiveStateExited);
    handle(machine.interactiveRightState, &C::onRightInteractiveStateEntered,
           &C::onRightInteractiveStateExited);
    // what the sensor workers may read from their threads
    machine.publishSharedState();
}

void QSkeletonDataControllerPrivate::connectTimers()
{
    Q_Q(QSkeletonDataController);
    using C = QSkeletonDataController;
    using G = huxSkeletonInteractionGate;
    QObject::connect(&tracker.newUserWaitTimer(), &QTimer::timeout, q, &C::onNewUserWaitTimout);
    QObject::connect(&gate, &G::armPauseOver, q,
                     [this](QSkeletonData::QSkeletonSide side) { endArmPause(side); });
    QObject::connect(&gate, &G::armRestDue, q, [q](QSkeletonData::QSkeletonSide side) {
        if (side == QSkeletonData::LeftSide)
            emit q->internalLeftArmEnterDefault();
        else
            emit q->internalRightArmEnterDefault();
    });
}

void QSkeletonDataControllerPrivate::connectHandPoseDetectors()
{
    Q_Q(QSkeletonDataController);
    using C = QSkeletonDataController;
    using D = QSkeletonHandPoseDetector;
    QSkeletonHandPoseDetector *left = handPoses.detector(QSkeletonData::LeftSide);
    QSkeletonHandPoseDetector *right = handPoses.detector(QSkeletonData::RightSide);
    // the relays first, so a completed pose is announced before it toggles the mode
    QObject::connect(left, &D::completed, q, &C::leftHandPoseDetected);
    QObject::connect(right, &D::completed, q, &C::rightHandPoseDetected);
    QObject::connect(left, &D::started, q, &C::leftHandPoseStarted);
    QObject::connect(right, &D::started, q, &C::rightHandPoseStarted);
    QObject::connect(left, &D::canceled, q, &C::leftHandPoseCanceled);
    QObject::connect(right, &D::canceled, q, &C::rightHandPoseCanceled);
    QObject::connect(left, &D::progressed, q, &C::leftHandPoseProgressed);
    QObject::connect(right, &D::progressed, q, &C::rightHandPoseProgressed);
    QObject::connect(left, &D::completed, q, &C::onHandPoseDetected);
    QObject::connect(right, &D::completed, q, &C::onHandPoseDetected);
}

QSkeletonDataController::~QSkeletonDataController()
{
    Q_D(QSkeletonDataController);
    d->machine.stateMachine()->stop();
    d->handPoses.closeRecording();
    huxSkeletonInteractionState::reset();
}

bool QSkeletonDataController::event(QEvent *event)
{
    if (event->type() != QSkeletonDataEvent::EventType)
        return QObject::event(event);
    // the type number is not ours alone: another event of that number is not a frame
    const auto *frame = dynamic_cast<const QSkeletonDataEvent *>(event);
    if (!frame)
        return QObject::event(event);
    onSkeletonDataChanged(frame->skeletonData());
    emit cameraImageReady(frame->cameraImage());
    emit depthImageReady(frame->depthImage());
    return true;
}

void QSkeletonDataController::onSkeletonDataChanged(QSkeletonData data)
{
    Q_D(QSkeletonDataController);
    d->tracker.followBody(data);
    if (!d->interactive || d->tracker.isWaitingForNewUser()) {
        // only the hand poses are watched
        const bool anotherUser = !data.isNull() && d->tracker.watchHandPosesOf(data.id());
        d->handPoses.watch(data, anotherUser, d->activeController);
        return;
    }
    if (data.id() != -1)
        setCurrentActiveUser(data.id());
    processSkeletonDataChanged(data);
    if (isInInteractiveState() || isAboutToInteractState())
        d->updateInteractionFeedback(data);
    else
        d->feedback.resetFactor();
}

void QSkeletonDataController::processSkeletonDataChanged(const QSkeletonData &data)
{
    Q_D(QSkeletonDataController);
    if (!d->input.receiver() || data.isNull())
        return;
    if (d->tracker.isAnotherBody(data)) {
        setInteractive(false);
        return;
    }
    if (d->tracker.takeTrackedAnnouncement())
        emit userTracked(true);

    const QList<QSkeletonPose *> poses = d->poseManager->recognize(data, QSkeletonData());
    QList<QSkeletonPose *> detectedPoses;
    for (QSkeletonPose *pose : poses) {
        if (pose->isDetected())
            detectedPoses << pose;
    }
    // during interaction every frame is fed, whatever the hand states
    d->handPoses.feed(data);

    const huxSkeletonFrameDecision frame(
        data, d->tracker.reference(), poses, d->poseManager->leftPoses(detectedPoses),
        d->poseManager->rightPoses(detectedPoses), d->ignoreMovingArm);
    d->updateCurrentData(frame);
    d->tracker.markArmsAboutToInteract(frame.crossing(QSkeletonData::LeftSide) != 0,
                                       frame.crossing(QSkeletonData::RightSide) != 0);
    d->emitPoseTriggers(frame);
    QSkeletonDataHelper helper(data, QSkeletonData());
    d->gestureManager->processPoses(helper, poses);
    d->gate.update(data, d->machine.isInInteractiveState());
    d->countArmCrossing(frame);
    sendTouchEvents(frame.moving(QSkeletonData::RightSide), frame.moving(QSkeletonData::LeftSide));
    emit skeletonDataChanged(data);
    for (QSkeletonData::QSkeletonSide side :
         { QSkeletonData::RightSide, QSkeletonData::LeftSide }) {
        if (frame.leaving(side))
            d->gate.pauseArm(side);
    }
    qDeleteAll(poses);
}

void QSkeletonDataControllerPrivate::updateCurrentData(const huxSkeletonFrameDecision &frame)
{
    Q_Q(QSkeletonDataController);
    const QSkeletonData &data = frame.frame();
    const bool rightMoving = frame.moving(QSkeletonData::RightSide);
    const bool leftMoving = frame.moving(QSkeletonData::LeftSide);
    const QSkeletonDataController::InteractiveState state = machine.leadingInteractiveState();
    if (state == QSkeletonDataController::TouchInteractiveState && rightMoving && leftMoving) {
        // re-anchor the touch sequence without announcing a state change
        const QSkeletonData keptReference = tracker.reference();
        machine.setTouchRelaysConnected(q, false);
        emit q->internalEnterDefault();
        tracker.advance(data);
        emit q->internalEnterTouchInteractive();
        machine.setTouchRelaysConnected(q, true);
        tracker.resumeFrom(keptReference);
    } else if ((state == QSkeletonDataController::LeftInteractiveState && leftMoving)
               || (state == QSkeletonDataController::RightInteractiveState && rightMoving)) {
        // the crossing arm's drag is re-pressed where it is; the skeleton stays
        q->resetMouseEvents(state == QSkeletonDataController::LeftInteractiveState
                                ? QSkeletonData::LeftCenteredHand
                                : QSkeletonData::RightCenteredHand,
                            false);
    } else {
        tracker.advance(data);
    }
}

void QSkeletonDataControllerPrivate::emitPoseTriggers(const huxSkeletonFrameDecision &frame)
{
    Q_Q(QSkeletonDataController);
    (q->*huxSkeletonStateMachine::signalOf(frame.regionTrigger()))();
    if (!frame.drivesArms())
        return;
    for (QSkeletonData::QSkeletonSide side :
         { QSkeletonData::LeftSide, QSkeletonData::RightSide }) {
        const QVector<huxSkeletonFrameDecision::ArmStep> steps = frame.armSteps(side);
        for (const huxSkeletonFrameDecision::ArmStep &step : steps) {
            // asked when the step is reached: a host may switch an area from a relay
            if (gate.admits(step.gate, side))
                (q->*huxSkeletonStateMachine::signalOf(step.trigger))();
        }
    }
}

void QSkeletonDataControllerPrivate::countArmCrossing(const huxSkeletonFrameDecision &frame)
{
    if (!interactive)
        return;
    const auto crossing = [&frame](QSkeletonData::QSkeletonSide side) {
        return frame.moving(side) && frame.frame().armReliable(side);
    };
    const auto dragCrossing = [&](QSkeletonData::QSkeletonSide side, const QState *state) {
        return state->active() && input.handInput(side).target() && crossing(side);
    };
    // the right arm is asked first: it leads when both arms interact
    if (dragCrossing(QSkeletonData::RightSide, machine.interactiveRightState)
        || dragCrossing(QSkeletonData::LeftSide, machine.interactiveLeftState)
        || (machine.touchInteractiveState->active() && input.touchInput().target()
            && crossing(QSkeletonData::LeftSide) && crossing(QSkeletonData::RightSide)
            && !gate.isArmPaused(QSkeletonData::LeftSide)
            && !gate.isArmPaused(QSkeletonData::RightSide)))
        input.countArmCrossing();
}

void QSkeletonDataController::sendTouchEvents(bool rightMoving, bool leftMoving) const
{
    Q_D(const QSkeletonDataController);
    if (!d->interactive)
        return;
    // a hand crossing the boundary or paused after leaving sends nothing
    const_cast<huxSkeletonInputDriver &>(d->input).follow(
        d->machine.leadingInteractiveState(),
        leftMoving || d->gate.isArmPaused(QSkeletonData::LeftSide),
        rightMoving || d->gate.isArmPaused(QSkeletonData::RightSide));
}

void QSkeletonDataControllerPrivate::updateInteractionFeedback(const QSkeletonData &data)
{
    Q_Q(QSkeletonDataController);
    using Feedback = huxSkeletonInteractionFeedback;
    Feedback::Interactions interactions;
    if (machine.interactiveLeftState->active() || machine.aboutToInteractLeftState->active())
        interactions |= Feedback::LeftArm;
    if (machine.interactiveRightState->active() || machine.aboutToInteractRightState->active())
        interactions |= Feedback::RightArm;
    if (machine.touchInteractiveState->active())
        interactions |= Feedback::BothArms;
    feedback.measure(data, tracker.reference(), interactions);
    if (const std::optional<QImage> tinted = feedback.tintedDepth(data))
        emit q->processedDepthImageReady(*tinted);
}

void QSkeletonDataController::setCurrentActiveUser(int id)
{
    Q_D(QSkeletonDataController);
    if (id == d->tracker.activeUser())
        return;
    // the machine returns to DEFAULT while the previous user is still followed
    emit internalEnterDefault();
    d->tracker.follow(id, d->settings.newUserWaitInterval);
    emit activeUserChanged(id);
}

int QSkeletonDataController::currentActiveUser() const
{
    return d_func()->tracker.activeUser();
}

void QSkeletonDataController::setActiveController(VavodiAbstractController *controller)
{
    Q_D(QSkeletonDataController);
    using V = VavodiAbstractController;
    if (d->activeController) {
        disconnect(d->activeController, &V::userLost, this, &QSkeletonDataController::onUserLost);
        disconnect(d->activeController, &V::userExited, this,
                   &QSkeletonDataController::onUserExited);
        disconnect(d->activeController, &V::userCalibrationStart, this,
                   &QSkeletonDataController::onUserCalibrationStart);
    }
    if (controller) {
        connect(controller, &V::userLost, this, &QSkeletonDataController::onUserLost);
        connect(controller, &V::userExited, this, &QSkeletonDataController::onUserExited);
        connect(controller, &V::userCalibrationStart, this,
                &QSkeletonDataController::onUserCalibrationStart);
    }
    d->activeController = controller;
}

VavodiAbstractController *QSkeletonDataController::activeController() const
{
    return d_func()->activeController;
}

void QSkeletonDataController::onUserLost(int userId)
{
    Q_D(QSkeletonDataController);
    if (userId != d->tracker.activeUser())
        return;
    setCurrentActiveUser(-1);
    d->announceUntracked();
    setInteractive(false);
}

void QSkeletonDataController::onUserExited(int userId)
{
    Q_D(QSkeletonDataController);
    if (userId != d->tracker.activeUser())
        return;
    d->announceUntracked();
}

void QSkeletonDataController::onTrackingLost()
{
    d_func()->announceUntracked();
}

void QSkeletonDataControllerPrivate::announceUntracked()
{
    Q_Q(QSkeletonDataController);
    emit q->userTracked(false);
    // the next processed frame announces the user again
    tracker.announceAgain();
}

void QSkeletonDataController::onUserCalibrationStart(int userId)
{
    if (userId == d_func()->tracker.activeUser())
        emit calibrationStarted();
}

void QSkeletonDataController::onNewUserWaitTimout()
{
    d_func()->tracker.setWaitingForNewUser(false);
}

bool QSkeletonDataController::interactive() const
{
    return d_func()->interactive;
}

void QSkeletonDataController::setInteractive(bool interactive)
{
    Q_D(QSkeletonDataController);
    if (interactive == d->interactive)
        return;
    if (!interactive) {
        // the exits of the interactive states still see the mode on and release their input
        emit internalEnterDefault();
        d->feedback.resetFactor();
    }
    d->interactive = interactive;
    huxSkeletonInteractionState::setInteractive(interactive);
    d->tracker.forgetSkeletons();
    emit interactiveStateChanged(interactive);
}

double QSkeletonDataController::interactiveFactor() const
{
    return d_func()->feedback.factor();
}

bool QSkeletonDataController::ignoreMovingArm() const
{
    return d_func()->ignoreMovingArm;
}

void QSkeletonDataController::setIgnoreMovingArm(bool value)
{
    d_func()->ignoreMovingArm = value;
}

void QSkeletonDataController::onHandPoseDetected(int pose)
{
    if (pose == QSkeletonData::HandL)
        setInteractive(!interactive());
}

void QSkeletonDataController::onActivationPoseTimeout()
{
    setInteractive(false);
}

void QSkeletonDataController::setLeftHandPoseDetectionEnabled(bool value)
{
    Q_D(QSkeletonDataController);
    d->handPoses.setEnabled(QSkeletonData::LeftSide, value, d->activeController);
}

void QSkeletonDataController::setRightHandPoseDetectionEnabled(bool value)
{
    Q_D(QSkeletonDataController);
    d->handPoses.setEnabled(QSkeletonData::RightSide, value, d->activeController);
}

void QSkeletonDataController::setHandPoseDetectionEnabled(QSkeletonData::QSkeletonSide side,
                                                          bool value)
{
    if (side == QSkeletonData::LeftSide)
        setLeftHandPoseDetectionEnabled(value);
    else if (side == QSkeletonData::RightSide)
        setRightHandPoseDetectionEnabled(value);
}

bool QSkeletonDataController::leftHandPoseDetectionEnabled() const
{
    return d_func()->handPoses.isEnabled(QSkeletonData::LeftSide);
}

bool QSkeletonDataController::rightHandPoseDetectionEnabled() const
{
    return d_func()->handPoses.isEnabled(QSkeletonData::RightSide);
}

int QSkeletonDataController::leftHandPoseMatchCount() const
{
    return d_func()->handPoses.matchCount(QSkeletonData::LeftSide);
}

int QSkeletonDataController::rightHandPoseMatchCount() const
{
    return d_func()->handPoses.matchCount(QSkeletonData::RightSide);
}

void QSkeletonDataController::setReceiver(QWidget *receiver)
{
    Q_D(QSkeletonDataController);
    // what the old receiver's widgets were sent ends before they are forgotten
    if (d->input.setReceiver(receiver))
        d->mapping.setReceiver(receiver);
}

QWidget *QSkeletonDataController::receiver() const
{
    return d_func()->input.receiver();
}

QRectF QSkeletonDataController::clampRect() const
{
    return d_func()->mapping.clampRect();
}

void QSkeletonDataController::onAppClosing()
{
    d_func()->handPoses.closeRecording();
}

bool QSkeletonDataController::isRecordingHandPoses() const
{
    return d_func()->handPoses.isRecording();
}

void QSkeletonDataController::onLeftArmClick() { }

void QSkeletonDataController::onRightArmClick() { }

void QSkeletonDataControllerPrivate::pressAt(QSkeletonData::QSkeletonSide side)
{
    if (!interactive || !input.receiver())
        return;
    tracker.anchor();
    input.press(side);
}

void QSkeletonDataControllerPrivate::releaseAt(QSkeletonData::QSkeletonSide side)
{
    if (!interactive || !input.receiver()) {
        if (side == QSkeletonData::RightSide && !interactive)
            qCWarning(lcHuxNect) << "Leaving the right interactive state while inactive";
        return;
    }
    // the hand is placed against the reference, and the user let go of,
    // before the release goes out
    const QPointF at = input.releasePosition(side);
    tracker.release();
    input.release(side, at);
}

void QSkeletonDataController::onLeftInteractiveStateEntered()
{
    d_func()->pressAt(QSkeletonData::LeftSide);
}

void QSkeletonDataController::onRightInteractiveStateEntered()
{
    d_func()->pressAt(QSkeletonData::RightSide);
}

void QSkeletonDataController::onLeftInteractiveStateExited()
{
    d_func()->releaseAt(QSkeletonData::LeftSide);
}

void QSkeletonDataController::onRightInteractiveStateExited()
{
    d_func()->releaseAt(QSkeletonData::RightSide);
}

void QSkeletonDataController::onTouchInteractiveStateEntered()
{
    Q_D(QSkeletonDataController);
    if (!d->interactive) {
        qCWarning(lcHuxNect) << "Cannot enter TouchState, controller is inactive";
        return;
    }
    if (!d->input.receiver())
        return;
    d->tracker.anchor();
    d->input.beginTouch();
}

void QSkeletonDataController::onTouchInteractiveStateExited()
{
    Q_D(QSkeletonDataController);
    if (!d->interactive) {
        qCWarning(lcHuxNect) << "Cannot exit TouchState, controller is inactive";
        return;
    }
    if (!d->input.receiver())
        return;
    // the hands are placed against the reference, and the user let go of,
    // before the touch end goes out
    const QSkeletonData hands = d->input.touchEndHands();
    d->tracker.release();
    d->input.endTouch(hands);
}

void QSkeletonDataController::resetMouseEvents(QSkeletonData::BodyPartType bodyId, bool releaseOnly)
{
    d_func()->input.repress(bodyId, releaseOnly);
}

void QSkeletonDataController::resetMouseEvents(QSkeletonData::BodyPartType bodyId)
{
    resetMouseEvents(bodyId, false);
}

void QSkeletonDataController::onIgnoreInteractionRightTimerTimeOut()
{
    d_func()->endArmPause(QSkeletonData::RightSide);
}

void QSkeletonDataController::onIgnoreInteractionLeftTimerTimeOut()
{
    d_func()->endArmPause(QSkeletonData::LeftSide);
}

void QSkeletonDataControllerPrivate::endArmPause(QSkeletonData::QSkeletonSide side)
{
    using C = QSkeletonDataController;
    gate.resumeArm(side);
    // the drag of the hand that came back restarts where the hand is now
    const bool left = side == QSkeletonData::LeftSide;
    if (machine.leadingInteractiveState()
        == (left ? C::LeftInteractiveState : C::RightInteractiveState))
        input.repress(left ? QSkeletonData::LeftCenteredHand : QSkeletonData::RightCenteredHand,
                      false);
}

long QSkeletonDataController::eventCount() const
{
    return d_func()->input.eventCount();
}

void QSkeletonDataController::resetEventCounter()
{
    d_func()->input.resetEventCount();
}

void QSkeletonDataController::onTopAreaTimerTimeout()
{
    d_func()->gate.suppressArea(huxSkeletonInteractionGate::TopArea);
}

void QSkeletonDataController::onLeftAreaTimerTimeout()
{
    d_func()->gate.suppressArea(huxSkeletonInteractionGate::LeftArea);
}

void QSkeletonDataController::onRightAreaTimerTimeout()
{
    d_func()->gate.suppressArea(huxSkeletonInteractionGate::RightArea);
}

void QSkeletonDataController::resetLeftStateToDefault()
{
    emit internalLeftArmEnterDefault();
}

void QSkeletonDataController::resetRightStateToDefault()
{
    emit internalRightArmEnterDefault();
}

void QSkeletonDataController::setIgnoreTopArea(bool value)
{
    d_func()->gate.setAreaIgnored(huxSkeletonInteractionGate::TopArea, value);
}

void QSkeletonDataController::setIgnoreLeftArea(bool value)
{
    d_func()->gate.setAreaIgnored(huxSkeletonInteractionGate::LeftArea, value);
}

void QSkeletonDataController::setIgnoreRightArea(bool value)
{
    d_func()->gate.setAreaIgnored(huxSkeletonInteractionGate::RightArea, value);
}

bool QSkeletonDataController::ignoreTopArea() const
{
    return d_func()->gate.isAreaIgnored(huxSkeletonInteractionGate::TopArea);
}

bool QSkeletonDataController::ignoreLeftArea() const
{
    return d_func()->gate.isAreaIgnored(huxSkeletonInteractionGate::LeftArea);
}

bool QSkeletonDataController::ignoreRightArea() const
{
    return d_func()->gate.isAreaIgnored(huxSkeletonInteractionGate::RightArea);
}

bool QSkeletonDataController::inDefaultState() const
{
    return d_func()->machine.inDefaultState();
}

bool QSkeletonDataController::inDefaultLeftState() const
{
    return d_func()->machine.leftDefaultState->active();
}

bool QSkeletonDataController::inDefaultRightState() const
{
    return d_func()->machine.rightDefaultState->active();
}

bool QSkeletonDataController::inIntermediateLeftState() const
{
    return d_func()->machine.intermediateLeftState->active();
}

bool QSkeletonDataController::inIntermediateRightState() const
{
    return d_func()->machine.intermediateRightState->active();
}

bool QSkeletonDataController::inIntermediateState() const
{
    return inIntermediateLeftState() || inIntermediateRightState();
}

bool QSkeletonDataController::inTopLeftState() const
{
    return d_func()->machine.topLeftState->active();
}

bool QSkeletonDataController::inTopRightState() const
{
    return d_func()->machine.topRightState->active();
}

bool QSkeletonDataController::inTopState() const
{
    return inTopLeftState() || inTopRightState();
}

bool QSkeletonDataController::isInInteractiveState() const
{
    return d_func()->machine.isInInteractiveState();
}

bool QSkeletonDataController::isAboutToInteractState() const
{
    return d_func()->machine.isAboutToInteractState();
}

QSkeletonDataController::InteractiveState QSkeletonDataController::interactiveState() const
{
    return d_func()->machine.interactiveState();
}

void QSkeletonDataController::printCurrentEnterStates()
{
    qCDebug(lcHuxNect).noquote() << "SM1: ENTER " + d_func()->machine.activeStateNames() + " STATE";
}

void QSkeletonDataController::printCurrentExitStates()
{
    qCDebug(lcHuxNect).noquote() << "SM1: EXIT " + d_func()->machine.activeStateNames() + " STATE";
}
