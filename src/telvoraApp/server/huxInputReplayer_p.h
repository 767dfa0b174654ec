#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraApp API. It may change without notice.
//

#include "WheelPacket.h"
#include "huxInputSequence.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QTouchEvent>

#include <memory>

class GesturePacket;
class IPacket;
class KeyboardPacket;
class MousePacket;
class TouchPacket;
class QWidget;

/*!
 * One synthetic mouse move on its way to the GUI thread. Held from the
 * connection thread's decision to replay the move until Qt has delivered and
 * deleted the posted event (or the replay posted nothing), so the number of
 * tickets alive is the number of moves still waiting. Process-wide.
 */
class huxPendingMouseMove
{
public:
    // Null when two moves are waiting already: the move is to be dropped.
    static std::shared_ptr<huxPendingMouseMove> take();
    ~huxPendingMouseMove();

private:
    huxPendingMouseMove() = default;
    Q_DISABLE_COPY(huxPendingMouseMove)
};

/*!
 * Replays one client's input packets in the served window, in the served
 * window's (GUI) thread: finds the receiving widget at the moment of replay,
 * maps the packet's served-window position into it, computes the screen
 * position from the served window, and posts the event.
 *
 * Created by the input worker and moved to the served window's thread; the
 * worker hands it packets through queued calls and deletes it later.
 */
class huxInputReplayer : public QObject
{
    Q_OBJECT
public:
    explicit huxInputReplayer(QWidget *servedWindow);

    // GUI thread. A mouse move carries the ticket the worker took for it.
    void replay(const IPacket &packet, std::shared_ptr<huxPendingMouseMove> moveTicket);

private:
    void replayKey(const KeyboardPacket &packet);
    void replayMouse(const MousePacket &packet, std::shared_ptr<huxPendingMouseMove> moveTicket);
    void replayWheel(const WheelPacket &packet);
    // From the receiver up to the served window, until a widget accepts it.
    void deliverWheel(QWidget *receiver, const WheelPacket &packet);
    void replayTouch(const TouchPacket &packet);
    void replayGesture(const GesturePacket &packet);

    // Focus as a click gives it: to a receiver that takes click focus,
    // otherwise kept inside the served window.
    void giveClickFocus(QWidget *receiver);
    // Moves the focus into the served window unless it is there already.
    QWidget *focusInServedWindow() const;
    void keepFocusInServedWindow();

    // The served window's origin on the screen.
    QPointF globalOrigin() const;
    // The origin of a widget of the served window in the window's coordinates.
    QPointF originInServedWindow(const QWidget *widget) const;
    // A copy of points kept in served-window coordinates, with positions made
    // local to the receiver.
    QList<QTouchEvent::TouchPoint> localTo(const QWidget *receiver,
                                           QList<QTouchEvent::TouchPoint> points) const;
    QPointF normalized(const QPointF &position) const;
    void moveGesturePoint(QTouchEvent::TouchPoint &point, const QPointF &position,
                          const QPointF &scenePosition) const;
    void postTouchEvent(QEvent::Type type, Qt::KeyboardModifiers modifiers,
                        Qt::TouchPointStates states, const QList<QTouchEvent::TouchPoint> &points);

    // Posts a mouse event; a move takes the ticket of the move being replayed.
    void postMouseEvent(QWidget *target, std::unique_ptr<QEvent> event);

    QPointer<QWidget> m_servedWindow;
    // the ticket of the mouse move being replayed, while it is
    std::shared_ptr<huxPendingMouseMove> m_moveTicket;
    // the client's press: its moves and release reach the pressed widget, and
    // a press still held when the client goes is released
    huxInputSequence m_mouse;
    // the gesture's touch sequence: on the widget where it began, and ended
    // when the client goes in the middle of it
    huxInputSequence m_gesture { huxInputSequence::posting() };
    // The two synthetic fingers of gesture replay, in served-window coordinates.
    QList<QTouchEvent::TouchPoint> m_gesturePoints;
};
