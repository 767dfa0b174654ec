#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QVeltapTouchData.h"
#include "huxCompositeRectF.h"
#include "huxHoverFingerCursors_p.h"
#include "huxInputSequence.h"
#include "huxNect_export.h"

#include <QHash>
#include <QPointF>
#include <QPointer>
#include <QScopedPointer>

#include <functional>

class QObject;
class QTouchDevice;
class QWidget;
class huxHoverCalibration;

/*!
 * The input that classified fingers make for the receiving widget: hover
 * events for the receiver while a hand points, a left-button mouse sequence
 * on the receiver's child under the touching finger, and a two-point touch
 * sequence while several fingers touch.
 *
 * It keeps the frame being processed and the one before it (a finger lost
 * between two frames can still be released), the finger that drives the
 * mouse, the hover finger, a cursor per finger, the motions that freeze the
 * cursors and the grip of the mouse finger. When to begin, continue or end a
 * sequence is the caller's decision; every call sends at once, with
 * QCoreApplication::sendEvent. Each point the mouse or the touch moves to is
 * reported to the given callback before its event is sent.
 *
 * GUI thread only.
 */
class HUXNECT_TEST_EXPORT huxHoverInputDriver
{
public:
    using Finger = QVeltapTouchData::Finger;
    using PositionReport = std::function<void(const QPointF &position)>;

    /*!
     * Maps fingertips with \a calibration, which must outlive the driver; the
     * cursors are QObject children of \a mapperParent.
     */
    huxHoverInputDriver(const huxHoverCalibration &calibration, QObject *mapperParent,
                        PositionReport positionChanged);
    ~huxHoverInputDriver();

    /*!
     * Ends what the old receiver has open (press, touch, hover) before taking
     * \a receiver. False, and nothing done, when it is the receiver already.
     */
    bool setReceiver(QWidget *receiver);
    QWidget *receiver() const;

    // --- frames
    //! The classified frame to send from; each of its fingers gets a cursor.
    void startFrame(const QVeltapTouchData &frame);
    const QVeltapTouchData &currentFrame() const { return m_current; }
    //! The current frame becomes the previous one; cursors of long-gone fingers are dropped.
    void finishFrame();

    // --- the mouse finger
    int touchFingerId() const { return m_touchFingerId; }
    //! The first touching finger of the current frame drives the mouse (none: -1).
    void takeTouchFinger();
    void dropTouchFinger();

    // --- hover
    //! The hover events of the current frame: the nearest finger's sequence, the others beside.
    void sendHoverEvents();
    void endHoverSequence();

    // --- mouse
    void pressMouse();
    void releaseMouse();
    void moveMouse();

    // --- touch
    void beginTouch();
    void updateTouch();
    void endTouch();

    //! A press or touch sequence runs on a child that still exists.
    bool isSequenceOpen() const;
    //! Releases the press, ends the touch sequence and the hover that the receiver still has.
    void endOpenInput();

    // --- cursors
    //! While blocked, a finger making \a motion holds its cursor still.
    void setMotionBlocked(QVeltapTouchData::FingerMotion motion, bool blocked);
    bool isMotionBlocked(QVeltapTouchData::FingerMotion motion) const;
    //! How firmly the mouse finger holds: 1 for a still hand, towards 0 in a fast swipe.
    double gripFactor() const { return m_gripFactor; }
    void setClampRect(const huxCompositeRectF &rect);
    huxCompositeRectF clampRect() const { return m_cursors.clampRect(); }

private:
    Q_DISABLE_COPY(huxHoverInputDriver)

    QPointF screenPoint(const Finger &finger) const;
    double fingerGain(const Finger &finger) const;
    // the finger's screen point through its cursor
    QPointF fingerPoint(const Finger &finger);
    huxSyntheticInput::TouchPosition touchPosition(const QWidget *target, const QPointF &p) const;
    bool findMouseFinger(bool pressOrder, Finger *finger) const;

    const huxHoverCalibration &m_calibration;
    PositionReport m_positionChanged;
    QPointer<QWidget> m_receiver;
    QVeltapTouchData m_current;
    QVeltapTouchData m_previous;
    int m_touchFingerId = -1;
    int m_hoverFingerId = -1;
    QHash<int, bool> m_blockedMotions;
    double m_gripFactor = 1.0;
    huxHoverFingerCursors m_cursors;
    QScopedPointer<QTouchDevice> m_touchDevice;
    // the press or touch sequence sent to the receiver's child; after the
    // device, which its last events name
    huxInputSequence m_input;
};
