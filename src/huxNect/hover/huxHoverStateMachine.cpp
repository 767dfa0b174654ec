#include "huxHoverStateMachine_p.h"

#include "QVeltapTouchDataController.h"

#include <QSet>
#include <QSignalTransition>
#include <QState>
#include <QStateMachine>

namespace {
QState *namedState(const char *name, QState *parent)
{
    auto *state = new QState(parent);
    state->setObjectName(QString::fromLatin1(name));
    return state;
}
} // namespace

huxHoverStateMachine::huxHoverStateMachine(QVeltapTouchDataController *controller)
    : m_controller(controller)
{
    machine = new QStateMachine(controller);
    defaultState = namedState("DEFAULT", machine);
    pointingState = namedState("POINTING", machine);
    openState = namedState("OPEN", machine);
    noInteractiveState = namedState("NO INTERACTIVE", pointingState);
    singleInteractiveState = namedState("SINGLE INTERACTIVE", pointingState);
    multiInteractiveState = namedState("MULTI INTERACTIVE", pointingState);
    multiButSingleInteractiveState = namedState("MULTI BUT SINGLE INTERACTIVE", pointingState);
    openDefaultState = namedState("OPEN DEFAULT", openState);
    openInteractiveState = namedState("OPEN INTERACTIVE", openState);
    machine->setInitialState(defaultState);
    pointingState->setInitialState(noInteractiveState);
    openState->setInitialState(openDefaultState);

    using C = QVeltapTouchDataController;
    struct Transition
    {
        QState *from;
        void (C::*signal)();
        QState *to;
    };
    const Transition transitions[] = {
        { defaultState, &C::internalEnterHandPoitingState, pointingState },
        { defaultState, &C::internalEnterHandOpenHorizontalState, openState },
        { pointingState, &C::internalEnterDefault, defaultState },
        { pointingState, &C::internalEnterHandOpenHorizontalState, openState },
        { openState, &C::internalEnterDefault, defaultState },
        { openState, &C::internalEnterHandPoitingState, pointingState },
        { noInteractiveState, &C::internalEnterSingleHandInteractiveState, singleInteractiveState },
        { noInteractiveState, &C::internalEnterMultiHandsInteractiveState, multiInteractiveState },
        { singleInteractiveState, &C::internalEnterNoHandInteractiveState, noInteractiveState },
        { singleInteractiveState, &C::internalEnterMultiHandsInteractiveState,
          multiInteractiveState },
        { multiInteractiveState, &C::internalEnterNoHandInteractiveState, noInteractiveState },
        { multiButSingleInteractiveState, &C::internalEnterNoHandInteractiveState,
          noInteractiveState },
        { multiButSingleInteractiveState, &C::internalEnterMultiHandsInteractiveState,
          multiInteractiveState },
        { openDefaultState, &C::internalEnterSingleHandInteractiveState, openInteractiveState },
        { openInteractiveState, &C::internalEnterNoHandInteractiveState, openDefaultState },
    };
    for (const Transition &transition : transitions)
        transition.from->addTransition(controller, transition.signal, transition.to);
    setSingleHandTransitionTarget(true);
}

bool huxHoverStateMachine::isActive(const QAbstractState *state) const
{
    return state->active();
}

bool huxHoverStateMachine::isSingleInteractive() const
{
    return isActive(singleInteractiveState);
}

bool huxHoverStateMachine::isMultiInteractive() const
{
    return isActive(multiInteractiveState) || isActive(multiButSingleInteractiveState);
}

QString huxHoverStateMachine::activeStateNames() const
{
    QStringList names;
    const QSet<QAbstractState *> configuration = machine->configuration();
    for (const QAbstractState *state : configuration)
        names << state->objectName();
    names.sort();
    return names.join(QLatin1Char(','));
}

QList<QState *> huxHoverStateMachine::signallingStates() const
{
    // MULTI BUT SINGLE INTERACTIVE has no public signals
    return {
        defaultState,           pointingState,         openState,        noInteractiveState,
        singleInteractiveState, multiInteractiveState, openDefaultState, openInteractiveState
    };
}

void huxHoverStateMachine::setSingleHandTransitionTarget(bool toSingle)
{
    if (m_singleHandTransition) {
        multiInteractiveState->removeTransition(m_singleHandTransition);
        m_singleHandTransition->deleteLater();
        m_singleHandTransition.clear();
    }
    m_singleHandTransition = multiInteractiveState->addTransition(
        m_controller, &QVeltapTouchDataController::internalEnterSingleHandInteractiveState,
        toSingle ? singleInteractiveState : multiButSingleInteractiveState);
}
