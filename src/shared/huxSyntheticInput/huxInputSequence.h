#pragma once

#include "huxSyntheticInput.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QTouchEvent>
#include <QWidget>

#include <functional>
#include <memory>

class QTouchDevice;

/*!
 * One synthetic pointer or touch sequence on one widget: a mouse press with
 * its moves and release, or a touch begin with its updates and end.
 *
 * The sequence owns what the widget has been told: the target widget, the
 * buttons still held and the touch points still down. Whatever it began it
 * ends: a press on another widget, end(), and the destructor first release
 * the buttons and lift the points at the last positions sent, so a receiver
 * never keeps a button down or a touch open. When the target is destroyed
 * the sequence is over; nothing more is sent.
 *
 * Events are handed to a Delivery, by default sent at once; the session
 * server posts them instead, and a controller may wrap them. Positions are
 * global pixels; local positions are taken from the target.
 *
 * Not thread-safe: used in the thread of its target widget.
 */
class huxInputSequence
{
public:
    //! Takes one event for \a target; \a target is never null.
    using Delivery = std::function<void(QWidget *target, std::unique_ptr<QEvent> event)>;

    //! Delivery by QCoreApplication::sendEvent().
    static Delivery sending();
    //! Delivery by QCoreApplication::postEvent(), in order with other posted events.
    static Delivery posting();

    explicit huxInputSequence(Delivery delivery = sending());
    ~huxInputSequence();

    //! The widget of the running sequence, or null when none runs.
    QWidget *target() const;
    //! Whether buttons are held or points are down on a target that still exists.
    bool isOpen() const;
    Qt::MouseButtons buttons() const;
    QList<QTouchEvent::TouchPoint> touchPoints() const;
    //! The global position of the last mouse event sent.
    QPointF lastMousePosition() const;

    /*!
     * Presses \a button on \a target at \a screenPosition (a press, or with
     * \a type QEvent::MouseButtonDblClick a double click). A sequence running
     * on another widget is ended first; on the same widget the button joins
     * the ones held. False, and nothing sent, when \a target is null.
     */
    bool pressMouse(QWidget *target, const QPointF &screenPosition, Qt::MouseButton button,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    QEvent::Type type = QEvent::MouseButtonPress);
    //! A move with the held buttons to the target; nothing when no button is held.
    bool moveMouse(const QPointF &screenPosition, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    /*!
     * Releases \a button (each held button in turn when Qt::NoButton) at
     * \a screenPosition. The sequence ends when no button is held any more.
     * Nothing when no button is held.
     */
    bool releaseMouse(const QPointF &screenPosition, Qt::MouseButton button = Qt::NoButton,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    /*!
     * Sends a touch begin with \a points (each in state Qt::TouchPointPressed,
     * see huxSyntheticInput::pressedTouchPoint()) from \a device to \a target,
     * after ending a sequence that runs. \a device must outlive the sequence;
     * \a modifiers go with every event of the sequence. False, and nothing
     * sent, when \a target is null or \a points is empty.
     */
    bool beginTouch(QWidget *target, QTouchDevice *device,
                    const QList<QTouchEvent::TouchPoint> &points,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    //! Moves the points, in order, to \a positions without sending anything.
    void moveTouchPoints(const QList<huxSyntheticInput::TouchPosition> &positions);
    //! Replaces the points by \a points (same ids, moved by the caller) without sending anything.
    void setTouchPoints(const QList<QTouchEvent::TouchPoint> &points);
    //! Sends a touch update with the points where they are now.
    bool sendTouchUpdate();
    //! moveTouchPoints() and sendTouchUpdate().
    bool updateTouch(const QList<huxSyntheticInput::TouchPosition> &positions);
    /*!
     * Lifts the points at \a positions and sends the touch end. Without one
     * position per point the points are lifted where they are: a touch
     * sequence is always ended.
     */
    bool endTouch(const QList<huxSyntheticInput::TouchPosition> &positions = {});

    //! Ends whatever runs: releases the held buttons, lifts the points where they are.
    void end();

private:
    Q_DISABLE_COPY(huxInputSequence)

    // drops what the sequence holds when its target has gone
    bool targetAlive();
    // a new sequence on target
    void start(QWidget *target);
    void reset();
    void releaseOne(const QPointF &screenPosition, Qt::MouseButton button,
                    Qt::KeyboardModifiers modifiers);
    void deliver(QWidget *target, std::unique_ptr<QEvent> event);
    std::unique_ptr<QEvent> mouseEvent(QEvent::Type type, const QPointF &screenPosition,
                                       Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    std::unique_ptr<QEvent> touchEvent(QEvent::Type type, Qt::TouchPointStates states) const;

    Delivery m_delivery;
    QPointer<QWidget> m_target;
    Qt::MouseButtons m_buttons = Qt::NoButton;
    QPointF m_lastMousePosition;
    QTouchDevice *m_touchDevice = nullptr;
    Qt::KeyboardModifiers m_touchModifiers;
    QList<QTouchEvent::TouchPoint> m_touchPoints;
};
