#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonData.h"
#include "QSkeletonDataController.h"
#include "huxInputSequence.h"
#include "huxNect_export.h"
#include "huxSyntheticInput.h"

#include <QPointer>
#include <QRect>
#include <QScopedPointer>

class QTouchDevice;
class QWidget;
class huxSkeletonScreenMapping;
class huxSkeletonUserTracker;

/*!
 * The pointer and touch input of the skeleton data controller, sent to the
 * child widget of the receiver under the hand: a left-button drag for one
 * interacting arm (mouse events wrapped in QSkeletonDataMouseEvent), a
 * two-point touch sequence from its own touch device for both. Each hand's
 * drag and the touch run in an input sequence of their own, which always
 * ends what it began, also when the receiver changes.
 *
 * The hands are placed from the tracker's current skeleton against its
 * reference through `mapping`; the driver only reads them. When to press,
 * move and release is the controller's business: it asks only in
 * interactive mode. It counts the presses, releases, touch begins and ends
 * it sends. GUI thread only.
 */
class HUXNECT_TEST_EXPORT huxSkeletonInputDriver
{
public:
    huxSkeletonInputDriver(const huxSkeletonScreenMapping &mapping,
                           const huxSkeletonUserTracker &tracker);
    ~huxSkeletonInputDriver();

    // the window whose child widgets receive the input (not owned; forgotten when deleted)
    QWidget *receiver() const { return m_receiver; }
    // What the old receiver's widgets were sent ends first. False, and
    // nothing done, when `receiver` is the receiver already.
    bool setReceiver(QWidget *receiver);

    // presses, releases, touch begins and ends, and arm crossings
    long eventCount() const { return m_eventCount; }
    void resetEventCount() { m_eventCount = 0; }
    // an arm crossed the interaction boundary during a running sequence
    void countArmCrossing() { ++m_eventCount; }

    // a press or touch begin is outstanding for either hand
    bool isPressed() const { return m_leftPressed || m_rightPressed; }
    const huxInputSequence &handInput(QSkeletonData::QSkeletonSide side) const;
    const huxInputSequence &touchInput() const { return m_touchInput; }

    // presses the left button on the widget under the hand
    void press(QSkeletonData::QSkeletonSide side);
    // Where the hand's drag ends: where the current skeleton points against
    // the reference, else where its pointer was last. Advances the hand's
    // pointer mapper, so it is asked once per release.
    QPointF releasePosition(QSkeletonData::QSkeletonSide side);
    // releases the hand's drag at `global`
    void release(QSkeletonData::QSkeletonSide side, const QPointF &global);
    // releases the hand's drag where its pointer is now
    void release(QSkeletonData::QSkeletonSide side) { release(side, releasePosition(side)); }
    // begins a touch sequence on the widget under the middle of both hands
    void beginTouch();
    // the hands of the current skeleton placed against the reference: where
    // a touch sequence ends
    QSkeletonData touchEndHands() const;
    // ends the touch sequence at `hands`, or where its points are
    void endTouch(const QSkeletonData &hands);
    // ends the touch sequence where the hands are now
    void endTouch() { endTouch(touchEndHands()); }
    // releases the drag of a hand body part where the current skeleton
    // points and, unless `releaseOnly`, presses it again on the same widget
    void repress(QSkeletonData::BodyPartType hand, bool releaseOnly);
    // One frame of the interaction `leading`: the drag follows its hand, the
    // touch points follow both hands. A hand held back (crossing the
    // boundary, or paused) or unreliable sends nothing, but its pointer or
    // point still follows.
    void follow(QSkeletonDataController::InteractiveState leading, bool leftHeldBack,
                bool rightHeldBack);

private:
    Q_DISABLE_COPY(huxSkeletonInputDriver)

    // sends at once, mouse events wrapped for the receiving widgets
    static huxInputSequence::Delivery delivery();
    huxInputSequence &handSequence(QSkeletonData::QSkeletonSide side);
    QRect screen() const;
    // the hands of the current skeleton in angular pointer coordinates
    // (normalized); false when a position is not a number
    bool computeOut(QSkeletonData &out) const;
    // where the hands of `out` touch the touch sequence's widget, left then
    // right; none when a hand has no place or no touch sequence runs
    QList<huxSyntheticInput::TouchPosition> touchPositions(const QSkeletonData &out) const;
    // ends the touch sequence at the hands of `out`, or where its points are
    void finishTouch(const QSkeletonData &out);
    void moveTouchPoints(bool send);
    // ends what any widget was sent and still waits for
    void finishPendingInput();

    const huxSkeletonScreenMapping &m_mapping;
    const huxSkeletonUserTracker &m_tracker;
    QPointer<QWidget> m_receiver;
    bool m_leftPressed = false;
    bool m_rightPressed = false;
    long m_eventCount = 0;
    // outlives the touch sequence, which ends with the driver
    QScopedPointer<QTouchDevice> m_touchDevice;
    // one sequence per hand: each gets the release of its own press; the
    // touch sequence has its own
    huxInputSequence m_leftHandInput { delivery() };
    huxInputSequence m_rightHandInput { delivery() };
    huxInputSequence m_touchInput { delivery() };
};
