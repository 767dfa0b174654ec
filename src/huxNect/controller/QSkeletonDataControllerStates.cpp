// The skeleton data controller's side of its interaction state machine: the
// relays and input handlers of the states, the triggers that poses and
// timers emit, the area suppression, and the state queries.

#include "QSkeletonDataController.h"
#include "QSkeletonDataController_p.h"
#include "huxNectLogging.h"
#include "huxSkeletonFrameDecision_p.h"

#include <QState>
#include <QStateMachine>

void QSkeletonDataControllerPrivate::connectStates()
{
    Q_Q(QSkeletonDataController);
    using C = QSkeletonDataController;
    using Slot = void (C::*)();
    struct Link
    {
        QState *state;
        Slot onEntry;
        Slot onExit;
    };
    const huxSkeletonStateMachine &m = machine;
    // relays before handlers: the host hears of a state before its input starts or ends
    const Link links[] = {
        { m.defaultState, &C::enterDefault, &C::leaveDefault },
        { m.touchInteractiveState, &C::enterTouchInteractive, &C::leaveTouchInteractive },
        { m.leftDefaultState, &C::leftEnterDefault, &C::leftLeaveDefault },
        { m.rightDefaultState, &C::rightEnterDefault, &C::rightLeaveDefault },
        { m.intermediateLeftState, &C::leftEnterIntermediate, nullptr },
        { m.intermediateRightState, &C::rightEnterIntermediate, nullptr },
        { m.aboutToInteractLeftState, &C::leftAboutToInteract, nullptr },
        { m.aboutToInteractRightState, &C::rightAboutToInteract, nullptr },
        { m.interactiveLeftState, &C::leftEnterInteractive, &C::leftLeaveInteractive },
        { m.interactiveRightState, &C::rightEnterInteractive, &C::rightLeaveInteractive },
        { m.leftState, &C::enterLeft, &C::leaveLeft },
        { m.rightState, &C::enterRight, &C::leaveRight },
        { m.topLeftState, &C::enterTop, &C::leaveTop },
        { m.topRightState, &C::enterTop, &C::leaveTop },

        { m.touchInteractiveState, &C::onTouchInteractiveStateEntered,
          &C::onTouchInteractiveStateExited },
        { m.interactiveLeftState, &C::onLeftInteractiveStateEntered,
          &C::onLeftInteractiveStateExited },
        { m.interactiveRightState, &C::onRightInteractiveStateEntered,
          &C::onRightInteractiveStateExited },
    };
    for (const Link &link : links) {
        QObject::connect(link.state, &QState::entered, q, link.onEntry);
        if (link.onExit)
            QObject::connect(link.state, &QState::exited, q, link.onExit);
    }
    // what the sensor workers may read from their threads
    machine.publishSharedState();
}

void QSkeletonDataControllerPrivate::connectTimers()
{
    Q_Q(QSkeletonDataController);
    using C = QSkeletonDataController;
    QObject::connect(&tracker.newUserWaitTimer(), &QTimer::timeout, q, &C::onNewUserWaitTimout);
    using G = huxSkeletonInteractionGate;
    QObject::connect(&gate, &G::armPauseOver, q, [q](QSkeletonData::QSkeletonSide side) {
        if (side == QSkeletonData::LeftSide)
            q->onIgnoreInteractionLeftTimerTimeOut();
        else
            q->onIgnoreInteractionRightTimerTimeOut();
    });
    QObject::connect(&gate, &G::armRestDue, q, [q](QSkeletonData::QSkeletonSide side) {
        if (side == QSkeletonData::LeftSide)
            emit q->internalLeftArmEnterDefault();
        else
            emit q->internalRightArmEnterDefault();
    });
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
