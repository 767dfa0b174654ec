#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonDataController.h"
#include "huxNect_export.h"
#include "huxSkeletonControllerSettings_p.h"
#include "huxSkeletonHandPoses_p.h"
#include "huxSkeletonInputDriver_p.h"
#include "huxSkeletonInteractionFeedback_p.h"
#include "huxSkeletonInteractionGate_p.h"
#include "huxSkeletonScreenMapping_p.h"
#include "huxSkeletonStateMachine_p.h"
#include "huxSkeletonUserTracker_p.h"

#include <QPointer>

class QSkeletonGestureManager;
class QSkeletonPoseManager;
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
    void updateCurrentData(const huxSkeletonFrameDecision &frame);
    void emitPoseTriggers(const huxSkeletonFrameDecision &frame);
    void countArmCrossing(const huxSkeletonFrameDecision &frame);
    void updateInteractionFeedback(const QSkeletonData &data);

    // the drag of a hand begins and ends with its interactive state, in interactive mode only
    void pressAt(QSkeletonData::QSkeletonSide side);
    void releaseAt(QSkeletonData::QSkeletonSide side);
    // the pause of a leaving arm is over: its input goes on
    void endArmPause(QSkeletonData::QSkeletonSide side);
    // the user is no longer tracked; the next processed frame says they are again
    void announceUntracked();

    QSkeletonDataController *q_ptr;

    huxSkeletonControllerSettings settings;
    huxSkeletonUserTracker tracker;
    // not owned: the host may delete it while the controller lives on
    QPointer<VavodiAbstractController> activeController;
    huxSkeletonScreenMapping mapping;
    QSkeletonPoseManager *const poseManager;
    QSkeletonGestureManager *const gestureManager;
    huxSkeletonInteractionFeedback feedback;
    huxSkeletonHandPoses handPoses;
    huxSkeletonStateMachine machine;

    bool interactive = false;
    bool ignoreMovingArm = false;
    huxSkeletonInteractionGate gate;
    // the receiver and what its widgets are sent
    huxSkeletonInputDriver input;
};
