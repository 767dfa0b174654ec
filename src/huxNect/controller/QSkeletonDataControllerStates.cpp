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
    QObject::connect(&ignoreInteractionRightTimer, &QTimer::timeout, q,
                     &C::onIgnoreInteractionRightTimerTimeOut);
    QObject::connect(&ignoreInteractionLeftTimer, &QTimer::timeout, q,
                     &C::onIgnoreInteractionLeftTimerTimeOut);
    QObject::connect(&leftArmDefaultTimer, &QTimer::timeout, q, &C::internalLeftArmEnterDefault);
    QObject::connect(&rightArmDefaultTimer, &QTimer::timeout, q, &C::internalRightArmEnterDefault);
    QObject::connect(&topAreaTimer, &QTimer::timeout, q, &C::onTopAreaTimerTimeout);
    QObject::connect(&leftAreaTimer, &QTimer::timeout, q, &C::onLeftAreaTimerTimeout);
    QObject::connect(&rightAreaTimer, &QTimer::timeout, q, &C::onRightAreaTimerTimeout);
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
            const bool suppressed = step.gate == huxSkeletonFrameDecision::TopArea ? suppressTopArea
                : step.gate == huxSkeletonFrameDecision::SideArea
                ? (side == QSkeletonData::LeftSide ? suppressLeftArea : suppressRightArea)
                : false;
            if (!suppressed)
                (q->*huxSkeletonStateMachine::signalOf(step.trigger))();
        }
    }
}

void QSkeletonDataControllerPrivate::updateArmAndAreaTimers(const QSkeletonData &data)
{
    Q_Q(QSkeletonDataController);
    // an arm unreliable for a whole interval returns its region to rest
    if (data.leftArmReliable())
        leftArmDefaultTimer.start(settings.armDefaultInterval);
    if (data.rightArmReliable())
        rightArmDefaultTimer.start(settings.armDefaultInterval);
    if (q->isInInteractiveState()) {
        const QPair<QTimer *, bool> areas[] = { { &topAreaTimer, suppressTopArea },
                                                { &leftAreaTimer, suppressLeftArea },
                                                { &rightAreaTimer, suppressRightArea } };
        for (const auto &area : areas) {
            if (!area.first->isActive() && !area.second)
                area.first->start(settings.areaInterval);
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
