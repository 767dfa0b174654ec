#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonDataController.h"
#include "huxInputSequence.h"
#include "huxNect_export.h"
#include "huxSkeletonControllerSettings_p.h"
#include "huxSkeletonInteractionFeedback_p.h"
#include "huxSkeletonInteractionGate_p.h"
#include "huxSkeletonScreenMapping_p.h"
#include "huxSkeletonStateMachine_p.h"
#include "huxSkeletonUserTracker_p.h"
#include "huxSyntheticInput.h"

#include <QPointer>
#include <QRect>
#include <QScopedPointer>
#include <QTimer>
#include <QTouchEvent>

class QSkeletonGestureManager;
class QSkeletonHandPoseDetector;
class QSkeletonPoseManager;
class QTouchDevice;
class huxHandPoseRecorder;
class huxSkeletonFrameDecision;

class HUXNECT_TEST_EXPORT QSkeletonDataControllerPrivate
{
    Q_DECLARE_PUBLIC(QSkeletonDataController)
public:
    explicit QSkeletonDataControllerPrivate(QSkeletonDataController *q);
    ~QSkeletonDataControllerPrivate();

    // for tests of the internals: the intervals and the machine
    static QSkeletonDataControllerPrivate *get(QSkeletonDataController *q) { return q->d_func(); }

    // the host hears of the states, and the pointer and touch input follows them
    void connectStates();
    void connectTimers();
    void connectHandPoseDetectors();

    // per-frame steps
    void runHandPosePath(const QSkeletonData &data);
    void recordHandPoses(const QSkeletonData &data);
    void updateCurrentData(const huxSkeletonFrameDecision &frame);
    void emitPoseTriggers(const huxSkeletonFrameDecision &frame);
    void countArmCrossing(const huxSkeletonFrameDecision &frame);
    void updateInteractionFeedback(const QSkeletonData &data);

    // pointer and touch output
    QRect screen() const;
    // the hands of the current skeleton in angular pointer coordinates
    // (normalized); false when a position is not a number
    bool computeOut(QSkeletonData &out) const;
    // sends at once, mouse events wrapped for the receiving widgets
    static huxInputSequence::Delivery delivery();
    huxInputSequence &handInput(QSkeletonData::QSkeletonSide side);
    const huxInputSequence &handInput(QSkeletonData::QSkeletonSide side) const;
    void pressAt(QSkeletonData::QSkeletonSide side);
    void releaseAt(QSkeletonData::QSkeletonSide side);
    // where the hands of `out` touch the touch sequence's widget, left then
    // right; none when a hand has no place or no touch sequence runs
    QList<huxSyntheticInput::TouchPosition> touchPositions(const QSkeletonData &out) const;
    void beginTouch();
    // ends the touch sequence at the hands of `out`, or where its points are
    void endTouch(const QSkeletonData &out);
    // ends what any widget was sent and still waits for (receiver change)
    void finishPendingInput();

    // the relays of TOUCH INTERACTIVE and DEFAULT, cut while a touch sequence is re-anchored
    void setTouchRelaysConnected(bool connected);
    void switchHandPoseDetection(QSkeletonData::QSkeletonSide side, bool value);

    QSkeletonDataController *q_ptr;

    huxSkeletonControllerSettings settings;
    huxSkeletonUserTracker tracker;
    // neither is owned: the host may delete either while the controller lives on
    QPointer<QWidget> receiver;
    QPointer<VavodiAbstractController> activeController;
    huxSkeletonScreenMapping mapping;
    QSkeletonPoseManager *const poseManager;
    QSkeletonGestureManager *const gestureManager;
    huxSkeletonInteractionFeedback feedback;
    QSkeletonHandPoseDetector *const leftHandPoseDetector;
    QSkeletonHandPoseDetector *const rightHandPoseDetector;
    huxSkeletonStateMachine machine;

    bool interactive = false;
    bool ignoreMovingArm = false;
    huxSkeletonInteractionGate gate;

    bool leftPressed = false;
    bool rightPressed = false;
    long eventCount = 0;
    // outlives the touch sequence, which ends with the controller
    QScopedPointer<QTouchDevice> touchDevice;
    // one sequence per hand: each gets the release of its own press; the
    // touch sequence has its own
    huxInputSequence leftHandInput { delivery() };
    huxInputSequence rightHandInput { delivery() };
    huxInputSequence touchInput { delivery() };
    QScopedPointer<huxHandPoseRecorder> recorder;
};
