#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "huxNect_export.h"

#include <QList>
#include <QPointer>
#include <QString>

class QAbstractState;
class QAbstractTransition;
class QState;
class QStateMachine;
class QVeltapTouchDataController;

/*!
 * The states of the hover data controller and the transitions between them,
 * built from one table.
 *
 * DEFAULT (no hand), POINTING and OPEN (an open horizontal hand) are the top
 * states; POINTING holds NO, SINGLE, MULTI and MULTI BUT SINGLE INTERACTIVE,
 * OPEN holds OPEN DEFAULT and OPEN INTERACTIVE. The controller's internal
 * signals move the machine; each state carries its name as object name. The
 * machine is a child of the controller and is not started here.
 */
class HUXNECT_TEST_EXPORT huxHoverStateMachine
{
public:
    explicit huxHoverStateMachine(QVeltapTouchDataController *controller);

    bool isActive(const QAbstractState *state) const;
    bool isSingleInteractive() const;
    //! MULTI INTERACTIVE or MULTI BUT SINGLE INTERACTIVE
    bool isMultiInteractive() const;
    //! The names of the active states, sorted and joined with "," (empty before the machine runs).
    QString activeStateNames() const;

    //! The states with public entered and exited signals, in the order the controller pairs them.
    QList<QState *> signallingStates() const;

    /*!
     * Where MULTI INTERACTIVE goes when one finger is left touching: SINGLE
     * INTERACTIVE, or MULTI BUT SINGLE INTERACTIVE when \a toSingle is false
     * (a sensor whose second finger comes and goes).
     */
    void setSingleHandTransitionTarget(bool toSingle);

    QStateMachine *machine = nullptr;
    QState *defaultState = nullptr;
    QState *pointingState = nullptr;
    QState *openState = nullptr;
    QState *noInteractiveState = nullptr;
    QState *singleInteractiveState = nullptr;
    QState *multiInteractiveState = nullptr;
    QState *multiButSingleInteractiveState = nullptr;
    QState *openDefaultState = nullptr;
    QState *openInteractiveState = nullptr;

private:
    QVeltapTouchDataController *m_controller;
    QPointer<QAbstractTransition> m_singleHandTransition;
};
