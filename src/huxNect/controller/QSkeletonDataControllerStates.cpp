// The interaction state machine of the skeleton data controller: states,
// transitions, the triggers that poses and timers emit, and state queries.

#include "QAlternateRecognizerState.h"
#include "QSkeletonDataController.h"
#include "QSkeletonDataController_p.h"
#include "QSkeletonPoseManager.h"
#include "huxNectLogging.h"
#include "huxSkeletonInteractionState_p.h"

#include <QStateMachine>
#include <QStringList>

namespace {
using Trigger = void (QSkeletonDataController::*)();

struct Transition
{
    QState *from;
    Trigger trigger;
    QState *to;
};
} // namespace

void QSkeletonDataControllerPrivate::buildStateMachine()
{
    Q_Q(QSkeletonDataController);
    using C = QSkeletonDataController;
    using P = QSkeletonPose;
    auto alternate = [this](P::QSkeletonPoseType type, QState *parent) {
        return new QAlternateRecognizerState(poseManager->recognizer(type), parent);
    };

    stateMachine = new QStateMachine(q);
    defaultState = new QState(stateMachine);
    touchInteractiveState = new QState(stateMachine);
    parallelState = new QState(QState::ParallelStates, stateMachine);
    leftRegion = new QState(parallelState);
    rightRegion = new QState(parallelState);
    leftDefaultState = alternate(P::LeftArmDefaultPose, leftRegion);
    intermediateLeftState = new QState(leftRegion);
    aboutToInteractLeftState = new QState(leftRegion);
    interactiveLeftState = alternate(P::LeftArmInFront, leftRegion);
    topLeftState = alternate(P::LeftArmInsidePointUpArea, leftRegion);
    leftState = alternate(P::LeftArmInsidePointLeftArea, leftRegion);
    rightDefaultState = alternate(P::RightArmDefaultPose, rightRegion);
    intermediateRightState = new QState(rightRegion);
    aboutToInteractRightState = new QState(rightRegion);
    interactiveRightState = alternate(P::RightArmInFront, rightRegion);
    topRightState = alternate(P::RightArmInsidePointUpArea, rightRegion);
    rightState = alternate(P::RightArmInsidePointRightArea, rightRegion);
    stateMachine->setInitialState(defaultState);
    leftRegion->setInitialState(leftDefaultState);
    rightRegion->setInitialState(rightDefaultState);

    const Transition transitions[] = {
        { defaultState, &C::internalEnterTouchInteractive, touchInteractiveState },
        { defaultState, &C::internalEnterLeftRightState, parallelState },
        { touchInteractiveState, &C::internalEnterDefault, defaultState },
        { touchInteractiveState, &C::internalLeftArmEnterDefault, parallelState },
        { touchInteractiveState, &C::internalRightArmEnterDefault, parallelState },
        { parallelState, &C::internalEnterDefault, defaultState },
        { parallelState, &C::internalEnterTouchInteractive, touchInteractiveState },

        { leftDefaultState, &C::internalLeftIntermediate, intermediateLeftState },
        { leftDefaultState, &C::internalLeftAboutToInteract, aboutToInteractLeftState },
        { leftDefaultState, &C::internalLeftArmEnterFront, interactiveLeftState },
        { leftDefaultState, &C::internalLeftEnterTop, topLeftState },
        { leftDefaultState, &C::internalEnterLeft, leftState },
        { intermediateLeftState, &C::internalLeftAboutToInteract, aboutToInteractLeftState },
        { intermediateLeftState, &C::internalLeftArmEnterFront, interactiveLeftState },
        { intermediateLeftState, &C::internalLeftEnterTop, topLeftState },
        { intermediateLeftState, &C::internalEnterLeft, leftState },
        { intermediateLeftState, &C::internalLeftArmEnterDefault, leftDefaultState },
        { aboutToInteractLeftState, &C::internalLeftArmEnterFront, interactiveLeftState },
        { aboutToInteractLeftState, &C::internalLeftArmEnterDefault, leftDefaultState },
        { interactiveLeftState, &C::internalLeftArmEnterDefault, leftDefaultState },
        { interactiveLeftState, &C::internalLeftEnterTop, topLeftState },
        { interactiveLeftState, &C::internalEnterLeft, leftState },
        { leftState, &C::internalLeftArmEnterDefault, leftDefaultState },
        { leftState, &C::internalLeaveLeft, leftDefaultState },
        { topLeftState, &C::internalLeftArmEnterDefault, leftDefaultState },
        { topLeftState, &C::internalLeftLeaveTop, leftDefaultState },

        { rightDefaultState, &C::internalRightIntermediate, intermediateRightState },
        { rightDefaultState, &C::internalRightAboutToInteract, aboutToInteractRightState },
        { rightDefaultState, &C::internalRightArmEnterFront, interactiveRightState },
        { rightDefaultState, &C::internalRightEnterTop, topRightState },
        { rightDefaultState, &C::internalEnterRight, rightState },
        { intermediateRightState, &C::internalRightAboutToInteract, aboutToInteractRightState },
        { intermediateRightState, &C::internalRightArmEnterFront, interactiveRightState },
        { intermediateRightState, &C::internalRightEnterTop, topRightState },
        { intermediateRightState, &C::internalEnterRight, rightState },
        { intermediateRightState, &C::internalRightArmEnterDefault, rightDefaultState },
        { aboutToInteractRightState, &C::internalRightArmEnterFront, interactiveRightState },
        { aboutToInteractRightState, &C::internalRightArmEnterDefault, rightDefaultState },
        { interactiveRightState, &C::internalRightArmEnterDefault, rightDefaultState },
        { interactiveRightState, &C::internalRightEnterTop, topRightState },
        { interactiveRightState, &C::internalEnterRight, rightState },
        { rightState, &C::internalRightArmEnterDefault, rightDefaultState },
        { rightState, &C::internalLeaveRight, rightDefaultState },
        { topRightState, &C::internalRightArmEnterDefault, rightDefaultState },
        { topRightState, &C::internalRightLeaveTop, rightDefaultState },
    };
    for (const Transition &transition : transitions)
        transition.from->addTransition(q, transition.trigger, transition.to);

    // relays before handlers: the host hears of a state before its input starts or ends
    QObject::connect(defaultState, &QState::entered, q, &C::enterDefault);
    QObject::connect(defaultState, &QState::exited, q, &C::leaveDefault);
    QObject::connect(touchInteractiveState, &QState::entered, q, &C::enterTouchInteractive);
    QObject::connect(touchInteractiveState, &QState::exited, q, &C::leaveTouchInteractive);
    QObject::connect(leftDefaultState, &QState::entered, q, &C::leftEnterDefault);
    QObject::connect(leftDefaultState, &QState::exited, q, &C::leftLeaveDefault);
    QObject::connect(rightDefaultState, &QState::entered, q, &C::rightEnterDefault);
    QObject::connect(rightDefaultState, &QState::exited, q, &C::rightLeaveDefault);
    QObject::connect(intermediateLeftState, &QState::entered, q, &C::leftEnterIntermediate);
    QObject::connect(intermediateRightState, &QState::entered, q, &C::rightEnterIntermediate);
    QObject::connect(aboutToInteractLeftState, &QState::entered, q, &C::leftAboutToInteract);
    QObject::connect(aboutToInteractRightState, &QState::entered, q, &C::rightAboutToInteract);
    QObject::connect(interactiveLeftState, &QState::entered, q, &C::leftEnterInteractive);
    QObject::connect(interactiveLeftState, &QState::exited, q, &C::leftLeaveInteractive);
    QObject::connect(interactiveRightState, &QState::entered, q, &C::rightEnterInteractive);
    QObject::connect(interactiveRightState, &QState::exited, q, &C::rightLeaveInteractive);
    QObject::connect(leftState, &QState::entered, q, &C::enterLeft);
    QObject::connect(leftState, &QState::exited, q, &C::leaveLeft);
    QObject::connect(rightState, &QState::entered, q, &C::enterRight);
    QObject::connect(rightState, &QState::exited, q, &C::leaveRight);
    QObject::connect(topLeftState, &QState::entered, q, &C::enterTop);
    QObject::connect(topLeftState, &QState::exited, q, &C::leaveTop);
    QObject::connect(topRightState, &QState::entered, q, &C::enterTop);
    QObject::connect(topRightState, &QState::exited, q, &C::leaveTop);

    QObject::connect(touchInteractiveState, &QState::entered, q,
                     &C::onTouchInteractiveStateEntered);
    QObject::connect(touchInteractiveState, &QState::exited, q, &C::onTouchInteractiveStateExited);
    QObject::connect(interactiveLeftState, &QState::entered, q, &C::onLeftInteractiveStateEntered);
    QObject::connect(interactiveLeftState, &QState::exited, q, &C::onLeftInteractiveStateExited);
    QObject::connect(interactiveRightState, &QState::entered, q,
                     &C::onRightInteractiveStateEntered);
    QObject::connect(interactiveRightState, &QState::exited, q, &C::onRightInteractiveStateExited);

    QObject::connect(&leftArmDefaultTimer, &QTimer::timeout, q, &C::internalLeftArmEnterDefault);
    QObject::connect(&rightArmDefaultTimer, &QTimer::timeout, q, &C::internalRightArmEnterDefault);
    QObject::connect(&topAreaTimer, &QTimer::timeout, q, &C::onTopAreaTimerTimeout);
    QObject::connect(&leftAreaTimer, &QTimer::timeout, q, &C::onLeftAreaTimerTimeout);
    QObject::connect(&rightAreaTimer, &QTimer::timeout, q, &C::onRightAreaTimerTimeout);

    // what the sensor workers may read from their threads
    using Shared = huxSkeletonInteractionState;
    const QPair<QState *, Shared::State> shared[] = {
        { defaultState, Shared::Default },
        { leftDefaultState, Shared::LeftDefault },
        { rightDefaultState, Shared::RightDefault },
        { intermediateLeftState, Shared::IntermediateLeft },
        { intermediateRightState, Shared::IntermediateRight },
    };
    for (const auto &entry : shared) {
        const Shared::State bit = entry.second;
        QObject::connect(entry.first, &QState::activeChanged, q,
                         [bit](bool active) { Shared::setStateActive(bit, active); });
    }
}

void QSkeletonDataControllerPrivate::nameStates()
{
    defaultState->setObjectName(QStringLiteral("DEFAULT"));
    touchInteractiveState->setObjectName(QStringLiteral("TOUCH INTERACTIVE"));
    leftDefaultState->setObjectName(QStringLiteral("LEFT DEFAULT"));
    intermediateLeftState->setObjectName(QStringLiteral("INTERMEDIATE LEFT"));
    aboutToInteractLeftState->setObjectName(QStringLiteral("ABOUT TO INTERACT LEFT"));
    interactiveLeftState->setObjectName(QStringLiteral("INTERACTIVE LEFT"));
    topLeftState->setObjectName(QStringLiteral("TOP LEFT"));
    leftState->setObjectName(QStringLiteral("LEFT"));
    rightDefaultState->setObjectName(QStringLiteral("RIGHT DEFAULT"));
    intermediateRightState->setObjectName(QStringLiteral("INTERMEDIATE RIGHT"));
    aboutToInteractRightState->setObjectName(QStringLiteral("ABOUT TO INTERACT RIGHT"));
    interactiveRightState->setObjectName(QStringLiteral("INTERACTIVE RIGHT"));
    topRightState->setObjectName(QStringLiteral("TOP RIGHT"));
    rightState->setObjectName(QStringLiteral("RIGHT"));
}

void QSkeletonDataControllerPrivate::emitPoseTriggers(const PoseMap &all, const PoseMap &detected,
                                                      const QList<QSkeletonPose *> &leftPoses,
                                                      const QList<QSkeletonPose *> &rightPoses,
                                                      const QSkeletonData &data, bool leftMoving,
                                                      int leftResult, bool rightMoving,
                                                      int rightResult)
{
    Q_Q(QSkeletonDataController);
    using P = QSkeletonPose;
    const bool leftRest = detected.contains(P::LeftArmDefaultPose);
    const bool rightRest = detected.contains(P::RightArmDefaultPose);
    if (leftRest && rightRest && detected.size() == 2) {
        emit q->internalEnterDefault();
        return;
    }
    if (detected.contains(P::LeftArmInFront) && detected.contains(P::RightArmInFront) && !leftRest
        && !rightRest) {
        emit q->internalEnterTouchInteractive();
        return;
    }
    emit q->internalEnterLeftRightState();
    emitArmTriggers(QSkeletonData::LeftSide, all, detected, leftPoses, data,
                    leftMoving && leftResult > 0);
    emitArmTriggers(QSkeletonData::RightSide, all, detected, rightPoses, data,
                    rightMoving && rightResult > 0);
}

namespace {
// the poses and triggers of one arm
struct ArmTriggers
{
    QSkeletonPose::QSkeletonPoseType rest;
    QSkeletonPose::QSkeletonPoseType top;
    QSkeletonPose::QSkeletonPoseType side;
    QSkeletonPose::QSkeletonPoseType front;
    Trigger enterRest;
    Trigger enterTop;
    Trigger leaveTop;
    Trigger enterSide;
    Trigger leaveSide;
    Trigger aboutToInteract;
    Trigger enterFront;
    Trigger leaveFront;
    Trigger intermediate;
};

const ArmTriggers &armTriggers(QSkeletonData::QSkeletonSide side)
{
    using C = QSkeletonDataController;
    using P = QSkeletonPose;
    static const ArmTriggers left = {
        P::LeftArmDefaultPose,           P::LeftArmInsidePointUpArea,
        P::LeftArmInsidePointLeftArea,   P::LeftArmInFront,
        &C::internalLeftArmEnterDefault, &C::internalLeftEnterTop,
        &C::internalLeftLeaveTop,        &C::internalEnterLeft,
        &C::internalLeaveLeft,           &C::internalLeftAboutToInteract,
        &C::internalLeftArmEnterFront,   &C::internalLeftArmLeaveFront,
        &C::internalLeftIntermediate,
    };
    static const ArmTriggers right = {
        P::RightArmDefaultPose,           P::RightArmInsidePointUpArea,
        P::RightArmInsidePointRightArea,  P::RightArmInFront,
        &C::internalRightArmEnterDefault, &C::internalRightEnterTop,
        &C::internalRightLeaveTop,        &C::internalEnterRight,
        &C::internalLeaveRight,           &C::internalRightAboutToInteract,
        &C::internalRightArmEnterFront,   &C::internalRightArmLeaveFront,
        &C::internalRightIntermediate,
    };
    return side == QSkeletonData::LeftSide ? left : right;
}
} // namespace

void QSkeletonDataControllerPrivate::emitArmTriggers(QSkeletonData::QSkeletonSide side,
                                                     const PoseMap &all, const PoseMap &detected,
                                                     const QList<QSkeletonPose *> &sidePoses,
                                                     const QSkeletonData &data, bool inward)
{
    Q_Q(QSkeletonDataController);
    const ArmTriggers &arm = armTriggers(side);
    auto fire = [q](Trigger trigger) {
        (q->*trigger)();
    };
    // a detected pose enters, a clear "no" leaves, an undetermined one does nothing
    auto follow = [&](QSkeletonPose *pose, Trigger enter, Trigger leave) {
        if (pose->isDetected())
            fire(enter);
        else if (!pose->isUndetermined())
            fire(leave);
    };
    if (detected.contains(arm.rest)) {
        fire(arm.enterRest);
        return;
    }
    const bool suppressSide =
        side == QSkeletonData::LeftSide ? suppressLeftArea : suppressRightArea;
    if (QSkeletonPose *top = all.value(arm.top); top && !suppressTopArea)
        follow(top, arm.enterTop, arm.leaveTop);
    if (QSkeletonPose *area = all.value(arm.side); area && !suppressSide)
        follow(area, arm.enterSide, arm.leaveSide);
    if (QSkeletonPose *front = all.value(arm.front))
        follow(front, inward ? arm.aboutToInteract : arm.enterFront, arm.leaveFront);
    if (sidePoses.isEmpty() && data.armReliable(side))
        fire(arm.intermediate);
}

void QSkeletonDataControllerPrivate::updateArmAndAreaTimers(const QSkeletonData &data)
{
    Q_Q(QSkeletonDataController);
    // an arm unreliable for a whole interval returns its region to rest
    if (data.leftArmReliable())
        leftArmDefaultTimer.start(armDefaultInterval);
    if (data.rightArmReliable())
        rightArmDefaultTimer.start(armDefaultInterval);
    if (q->isInInteractiveState()) {
        const QPair<QTimer *, bool> areas[] = { { &topAreaTimer, suppressTopArea },
                                                { &leftAreaTimer, suppressLeftArea },
                                                { &rightAreaTimer, suppressRightArea } };
        for (const auto &area : areas) {
            if (!area.first->isActive() && !area.second)
                area.first->start(areaInterval);
        }
    } else {
        topAreaTimer.stop();
        leftAreaTimer.stop();
        rightAreaTimer.stop();
        suppressTopArea = ignoreTopArea;
        suppressLeftArea = ignoreLeftArea;
        suppressRightArea = ignoreRightArea;
    }
}

void QSkeletonDataController::onTopAreaTimerTimeout()
{
    d_func()->suppressTopArea = true;
}

void QSkeletonDataController::onLeftAreaTimerTimeout()
{
    d_func()->suppressLeftArea = true;
}

void QSkeletonDataController::onRightAreaTimerTimeout()
{
    d_func()->suppressRightArea = true;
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
    Q_D(QSkeletonDataController);
    d->topAreaTimer.stop();
    d->ignoreTopArea = value;
    d->suppressTopArea = value;
}

void QSkeletonDataController::setIgnoreLeftArea(bool value)
{
    Q_D(QSkeletonDataController);
    d->leftAreaTimer.stop();
    d->ignoreLeftArea = value;
    d->suppressLeftArea = value;
}

void QSkeletonDataController::setIgnoreRightArea(bool value)
{
    Q_D(QSkeletonDataController);
    d->rightAreaTimer.stop();
    d->ignoreRightArea = value;
    d->suppressRightArea = value;
}

bool QSkeletonDataController::ignoreTopArea() const
{
    return d_func()->ignoreTopArea;
}

bool QSkeletonDataController::ignoreLeftArea() const
{
    return d_func()->ignoreLeftArea;
}

bool QSkeletonDataController::ignoreRightArea() const
{
    return d_func()->ignoreRightArea;
}

bool QSkeletonDataController::inDefaultState() const
{
    Q_D(const QSkeletonDataController);
    return d->defaultState->active()
        || (d->leftDefaultState->active() && d->rightDefaultState->active());
}

bool QSkeletonDataController::inDefaultLeftState() const
{
    return d_func()->leftDefaultState->active();
}

bool QSkeletonDataController::inDefaultRightState() const
{
    return d_func()->rightDefaultState->active();
}

bool QSkeletonDataController::inIntermediateLeftState() const
{
    return d_func()->intermediateLeftState->active();
}

bool QSkeletonDataController::inIntermediateRightState() const
{
    return d_func()->intermediateRightState->active();
}

bool QSkeletonDataController::inIntermediateState() const
{
    return inIntermediateLeftState() || inIntermediateRightState();
}

bool QSkeletonDataController::inTopLeftState() const
{
    return d_func()->topLeftState->active();
}

bool QSkeletonDataController::inTopRightState() const
{
    return d_func()->topRightState->active();
}

bool QSkeletonDataController::inTopState() const
{
    return inTopLeftState() || inTopRightState();
}

bool QSkeletonDataController::isInInteractiveState() const
{
    Q_D(const QSkeletonDataController);
    return d->interactiveLeftState->active() || d->interactiveRightState->active()
        || d->touchInteractiveState->active();
}

bool QSkeletonDataController::isAboutToInteractState() const
{
    Q_D(const QSkeletonDataController);
    return d->aboutToInteractLeftState->active() || d->aboutToInteractRightState->active();
}

QSkeletonDataController::InteractiveState QSkeletonDataController::interactiveState() const
{
    Q_D(const QSkeletonDataController);
    if (d->interactiveLeftState->active())
        return LeftInteractiveState;
    if (d->interactiveRightState->active())
        return RightInteractiveState;
    if (d->touchInteractiveState->active())
        return TouchInteractiveState;
    return NoInteractiveState;
}

namespace {
QString activeStateNames(const QStateMachine *machine)
{
    QStringList names;
    const QList<QAbstractState *> states = machine->findChildren<QAbstractState *>();
    for (const QAbstractState *state : states) {
        if (state->active() && !state->objectName().isEmpty())
            names << state->objectName();
    }
    names.sort();
    return names.join(QLatin1Char(','));
}
} // namespace

void QSkeletonDataController::printCurrentEnterStates()
{
    qCDebug(lcHuxNect).noquote() << "SM1: ENTER " + activeStateNames(d_func()->stateMachine)
            + " STATE";
}

void QSkeletonDataController::printCurrentExitStates()
{
    qCDebug(lcHuxNect).noquote() << "SM1: EXIT " + activeStateNames(d_func()->stateMachine)
            + " STATE";
}
