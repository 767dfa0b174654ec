#pragma once

#include <QMouseEvent>
#include <QPointF>
#include <QString>
#include <QTouchEvent>

class QTouchDevice;
class QWidget;

/*!
 * Building blocks for input that a program makes up itself and delivers to
 * its own widgets: touch points that start, move and end, mouse events at a
 * screen position, and the child widget under a screen position.
 *
 * Used by the session server that replays remote input and by the sensor
 * controllers that turn hands and fingers into pointer and touch input. The
 * functions only build values; sending (and when) stays with the caller.
 *
 * Not exported: each target links the static library hux::huxSyntheticInput
 * and carries its own copy.
 */
namespace huxSyntheticInput {

//! Where one touch point is, in each of the coordinate systems a QTouchEvent carries.
struct TouchPosition
{
    QPointF local; //!< relative to the receiving widget
    QPointF scene; //!< relative to the window (for widgets, often the screen position)
    QPointF screen; //!< global pixels
    QPointF normalized; //!< relative to the touch area, 0..1
};

/*!
 * Where a point at the global position \a screenPosition lies for \a target:
 * scene and screen positions are both the global one, as for a widget
 * without a scene; the local one is relative to \a target.
 */
TouchPosition touchPositionOn(const QWidget *target, const QPointF &screenPosition,
                              const QPointF &normalized);

/*!
 * A point that touches down at \a position: state Qt::TouchPointPressed,
 * pressure 1, and its start and last positions equal to the current ones.
 *
 * No contact rectangle is set: since Qt 5.15 a point's (screen) rectangle is
 * its contact ellipse around the screen position, so setting it to a whole
 * screen would move the point to the screen's centre.
 */
QTouchEvent::TouchPoint pressedTouchPoint(int id, const TouchPosition &position);

/*!
 * Moves \a point to \a position with \a state (Qt::TouchPointMoved or
 * Qt::TouchPointReleased): its last positions become the ones it had, its
 * start positions stay, pressure is 1.
 */
void advanceTouchPoint(QTouchEvent::TouchPoint &point, const TouchPosition &position,
                       Qt::TouchPointState state);

/*!
 * Lifts \a point at \a position: advanceTouchPoint() with
 * Qt::TouchPointReleased, after which the point's start scene position is
 * the scene position it had before it was lifted, as the sensor controllers'
 * receivers expect of an ending point.
 */
void releaseTouchPoint(QTouchEvent::TouchPoint &point, const TouchPosition &position);

/*!
 * A touch device for synthetic events, named \a name, of type TouchPad with
 * positions and normalized positions. It is not registered with the window
 * system (only named in events) and is owned by the caller.
 */
QTouchDevice *createTouchDevice(const QString &name, int maximumTouchPoints = 2);

//! The top-left corner of \a widget in global pixels.
QPointF globalOrigin(const QWidget *widget);

/*!
 * The child of \a receiver under the global position \a screenPosition
 * (rounded to whole pixels), or null when none lies there.
 */
QWidget *childAt(const QWidget *receiver, const QPointF &screenPosition);

} // namespace huxSyntheticInput
