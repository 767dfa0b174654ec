#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonDataController.h"
#include "huxNect_export.h"
#include "huxSkeletonFrameDecision_p.h"

class QObject;
class QState;
class QStateMachine;
class QSkeletonPoseManager;

/*!
 * The skeleton data controller's interaction state machine, built from its
 * transition table: DEFAULT, TOUCH INTERACTIVE, and a parallel state whose
 * left and right regions each hold the arm's DEFAULT, INTERMEDIATE, ABOUT TO
 * INTERACT, INTERACTIVE, TOP and side states. The transitions react to the
 * controller's trigger signals; states that give a pose recognizer
 * hysteresis switch it to its alternate area while active.
 *
 * The machine is a child of `parent`; start() starts it and names the
 * states. The queries test the machine's current configuration.
 */
class HUXNECT_TEST_EXPORT huxSkeletonStateMachine
{
public:
    // a signal of the controller without arguments
    using ControllerSignal = void (QSkeletonDataController::*)();

    // the controller's signal that fires a trigger a frame decided on
    static ControllerSignal signalOf(huxSkeletonFrameDecision::Trigger trigger);

    // `poses` gives the recognizers of the hysteresis states (may be null)
    huxSkeletonStateMachine(const QSkeletonDataController *triggers,
                            const QSkeletonPoseManager *poses, QObject *parent);

    void start();
    // keeps the states that sensor workers ask about in the state they read
    // from their threads
    void publishSharedState();
    // The controller's relay signals follow the entries and exits of the
    // states (DEFAULT: enterDefault() and leaveDefault(), ...; both TOP
    // states: enterTop() and leaveTop()).
    void connectRelays(QSkeletonDataController *controller) const;
    // cuts or restores the relays of TOUCH INTERACTIVE and DEFAULT, so a
    // touch sequence can restart without announcing a change of state
    void setTouchRelaysConnected(QSkeletonDataController *controller, bool connected) const;

    QStateMachine *stateMachine() const { return m_machine; }

    bool inDefaultState() const;
    bool isInInteractiveState() const;
    bool isAboutToInteractState() const;
    // INTERACTIVE LEFT before INTERACTIVE RIGHT before TOUCH INTERACTIVE
    QSkeletonDataController::InteractiveState interactiveState() const;
    // the interactive state whose hand drives the pointer: INTERACTIVE RIGHT
    // wins when both arms interact
    QSkeletonDataController::InteractiveState leadingInteractiveState() const;
    // the names of the active named states, sorted and joined with ","
    QString activeStateNames() const;

    QState *defaultState = nullptr;
    QState *touchInteractiveState = nullptr;
    QState *parallelState = nullptr;
    QState *leftRegion = nullptr;
    QState *rightRegion = nullptr;
    QState *leftDefaultState = nullptr;
    QState *intermediateLeftState = nullptr;
    QState *aboutToInteractLeftState = nullptr;
    QState *interactiveLeftState = nullptr;
    QState *topLeftState = nullptr;
    QState *leftState = nullptr;
    QState *rightDefaultState = nullptr;
    QState *intermediateRightState = nullptr;
    QState *aboutToInteractRightState = nullptr;
    QState *interactiveRightState = nullptr;
    QState *topRightState = nullptr;
    QState *rightState = nullptr;

private:
    void addTransitions(const QSkeletonDataController *triggers);
    void nameStates();

    QStateMachine *m_machine = nullptr;
};
