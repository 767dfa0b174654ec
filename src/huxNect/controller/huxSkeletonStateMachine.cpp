#include "huxSkeletonStateMachine_p.h"

#include "QAlternateRecognizerState.h"
#include "QSkeletonPoseManager.h"
#include "huxSkeletonInteractionState_p.h"

#include <QStateMachine>
#include <QStringList>

namespace {
struct Transition
{
    QState *from;
    huxSkeletonStateMachine::ControllerSignal trigger;
    QState *to;
};
} // namespace

huxSkeletonStateMachine::ControllerSignal
huxSkeletonStateMachine::signalOf(huxSkeletonFrameDecision::Trigger trigger)
{
    using C = QSkeletonDataController;
    using D = huxSkeletonFrameDecision;
    switch (trigger) {
    case D::EnterDefault:
        return &C::internalEnterDefault;
    case D::EnterTouchInteractive:
        return &C::internalEnterTouchInteractive;
    case D::EnterLeftRightState:
        return &C::internalEnterLeftRightState;
    case D::LeftArmEnterDefault:
        return &C::internalLeftArmEnterDefault;
    case D::LeftEnterTop:
        return &C::internalLeftEnterTop;
    case D::LeftLeaveTop:
        return &C::internalLeftLeaveTop;
    case D::EnterLeft:
        return &C::internalEnterLeft;
    case D::LeaveLeft:
        return &C::internalLeaveLeft;
    case D::LeftAboutToInteract:
        return &C::internalLeftAboutToInteract;
    case D::LeftArmEnterFront:
        return &C::internalLeftArmEnterFront;
    case D::LeftArmLeaveFront:
        return &C::internalLeftArmLeaveFront;
    case D::LeftIntermediate:
        return &C::internalLeftIntermediate;
    case D::RightArmEnterDefault:
        return &C::internalRightArmEnterDefault;
    case D::RightEnterTop:
        return &C::internalRightEnterTop;
    case D::RightLeaveTop:
        return &C::internalRightLeaveTop;
    case D::EnterRight:
        return &C::internalEnterRight;
    case D::LeaveRight:
        return &C::internalLeaveRight;
    case D::RightAboutToInteract:
        return &C::internalRightAboutToInteract;
    case D::RightArmEnterFront:
        return &C::internalRightArmEnterFront;
    case D::RightArmLeaveFront:
        return &C::internalRightArmLeaveFront;
    case D::RightIntermediate:
        return &C::internalRightIntermediate;
    }
    Q_UNREACHABLE();
    return nullptr;
}

huxSkeletonStateMachine::huxSkeletonStateMachine(const QSkeletonDataController *triggers,
                                                 const QSkeletonPoseManager *poses, QObject *parent)
{
    using P = QSkeletonPose;
    auto alternate = [poses](P::QSkeletonPoseType type, QState *parent) {
        return new QAlternateRecognizerState(poses ? poses->recognizer(type) : nullptr, parent);
    };

    m_machine = new QStateMachine(parent);
    defaultState = new QState(m_machine);
    touchInteractiveState = new QState(m_machine);
    parallelState = new QState(QState::ParallelStates, m_machine);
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
    m_machine->setInitialState(defaultState);
    leftRegion->setInitialState(leftDefaultState);
    rightRegion->setInitialState(rightDefaultState);
    addTransitions(triggers);
}

void huxSkeletonStateMachine::addTransitions(const QSkeletonDataController *triggers)
{
    using C = QSkeletonDataController;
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
        transition.from->addTransition(triggers, transition.trigger, transition.to);
}

void huxSkeletonStateMachine::start()
{
    m_machine->start();
    nameStates();
}

void huxSkeletonStateMachine::nameStates()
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

void huxSkeletonStateMachine::connectRelays(QSkeletonDataController *controller) const
{
    using C = QSkeletonDataController;
    struct Relay
    {
        QState *state;
        ControllerSignal onEntry;
        ControllerSignal onExit;
    };
    const Relay relays[] = {
        { defaultState, &C::enterDefault, &C::leaveDefault },
        { touchInteractiveState, &C::enterTouchInteractive, &C::leaveTouchInteractive },
        { leftDefaultState, &C::leftEnterDefault, &C::leftLeaveDefault },
        { rightDefaultState, &C::rightEnterDefault, &C::rightLeaveDefault },
        { intermediateLeftState, &C::leftEnterIntermediate, nullptr },
        { intermediateRightState, &C::rightEnterIntermediate, nullptr },
        { aboutToInteractLeftState, &C::leftAboutToInteract, nullptr },
        { aboutToInteractRightState, &C::rightAboutToInteract, nullptr },
        { interactiveLeftState, &C::leftEnterInteractive, &C::leftLeaveInteractive },
        { interactiveRightState, &C::rightEnterInteractive, &C::rightLeaveInteractive },
        { leftState, &C::enterLeft, &C::leaveLeft },
        { rightState, &C::enterRight, &C::leaveRight },
        { topLeftState, &C::enterTop, &C::leaveTop },
        { topRightState, &C::enterTop, &C::leaveTop },
    };
    for (const Relay &relay : relays) {
        QObject::connect(relay.state, &QState::entered, controller, relay.onEntry);
        if (relay.onExit)
            QObject::connect(relay.state, &QState::exited, controller, relay.onExit);
    }
}

void huxSkeletonStateMachine::setTouchRelaysConnected(QSkeletonDataController *controller,
                                                      bool connected) const
{
    using C = QSkeletonDataController;
    auto link = [controller, connected](QState *state, ControllerSignal onEntry,
                                        ControllerSignal onExit) {
        if (connected) {
            QObject::connect(state, &QState::entered, controller, onEntry);
            QObject::connect(state, &QState::exited, controller, onExit);
        } else {
            QObject::disconnect(state, &QState::entered, controller, onEntry);
            QObject::disconnect(state, &QState::exited, controller, onExit);
        }
    };
    link(touchInteractiveState, &C::enterTouchInteractive, &C::leaveTouchInteractive);
    link(defaultState, &C::enterDefault, &C::leaveDefault);
}

void huxSkeletonStateMachine::publishSharedState()
{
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
        QObject::connect(entry.first, &QState::activeChanged, m_machine,
                         [bit](bool active) { Shared::setStateActive(bit, active); });
    }
}

bool huxSkeletonStateMachine::inDefaultState() const
{
    return defaultState->active() || (leftDefaultState->active() && rightDefaultState->active());
}

bool huxSkeletonStateMachine::isInInteractiveState() const
{
    return interactiveLeftState->active() || interactiveRightState->active()
        || touchInteractiveState->active();
}

bool huxSkeletonStateMachine::isAboutToInteractState() const
{
    return aboutToInteractLeftState->active() || aboutToInteractRightState->active();
}

QSkeletonDataController::InteractiveState huxSkeletonStateMachine::interactiveState() const
{
    if (interactiveLeftState->active())
        return QSkeletonDataController::LeftInteractiveState;
    if (interactiveRightState->active())
        return QSkeletonDataController::RightInteractiveState;
    if (touchInteractiveState->active())
        return QSkeletonDataController::TouchInteractiveState;
    return QSkeletonDataController::NoInteractiveState;
}

QSkeletonDataController::InteractiveState huxSkeletonStateMachine::leadingInteractiveState() const
{
    if (interactiveRightState->active())
        return QSkeletonDataController::RightInteractiveState;
    return interactiveState();
}

QString huxSkeletonStateMachine::activeStateNames() const
{
    QStringList names;
    const QList<QAbstractState *> states = m_machine->findChildren<QAbstractState *>();
    for (const QAbstractState *state : states) {
        if (state->active() && !state->objectName().isEmpty())
            names << state->objectName();
    }
    names.sort();
    return names.join(QLatin1Char(','));
}
