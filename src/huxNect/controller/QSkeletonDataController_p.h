#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QSkeletonDataController.h"
#include "QSkeletonPose.h"
#include "huxNect_export.h"

#include <QHash>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QScopedPointer>
#include <QTimer>
#include <QTouchEvent>

class QState;
class QStateMachine;
class QSkeletonDepthMapFilterEngine;
class QSkeletonDepthMapThresholdFilter;
class QSkeletonDataScreenCoordinateMapper;
class QSkeletonGestureManager;
class QSkeletonHandPoseDetector;
class QSkeletonPoseManager;
class QTouchDevice;
class huxHandPoseRecorder;

// exported for the library's tests only
class HUXNECT_EXPORT QSkeletonDataControllerPrivate
{
    Q_DECLARE_PUBLIC(QSkeletonDataController)
public:
    using PoseMap = QHash<QSkeletonPose::QSkeletonPoseType, QSkeletonPose *>;

    explicit QSkeletonDataControllerPrivate(QSkeletonDataController *q);
    ~QSkeletonDataControllerPrivate();

    // for tests of the internals: the intervals and the machine
    static QSkeletonDataControllerPrivate *get(QSkeletonDataController *q) { return q->d_func(); }

    void buildStateMachine();
    void nameStates();

    // per-frame steps
    void runHandPosePath(const QSkeletonData &data);
    void feedHandPoseDetectors(const QSkeletonData &data);
    void updateCurrentData(const QSkeletonData &data, bool rightMoving, bool leftMoving);
    void emitPoseTriggers(const PoseMap &all, const PoseMap &detected,
                          const QList<QSkeletonPose *> &leftPoses,
                          const QList<QSkeletonPose *> &rightPoses, const QSkeletonData &data,
                          bool leftMoving, int leftResult, bool rightMoving, int rightResult);
    void emitArmTriggers(QSkeletonData::QSkeletonSide side, const PoseMap &all,
                         const PoseMap &detected, const QList<QSkeletonPose *> &sidePoses,
                         const QSkeletonData &data, bool inward);
    void updateArmAndAreaTimers(const QSkeletonData &data);
    void countArmCrossing(const QSkeletonData &data, bool rightMoving, bool leftMoving);
    // the interactive state whose hand drives the pointer: INTERACTIVE RIGHT
    // wins when both arms interact
    QSkeletonDataController::InteractiveState leadingInteractiveState() const;
    void updateInteractionFeedback(const QSkeletonData &data);

    // pointer and touch output
    QRect screen() const;
    // the normalized area of a screen of that size without a 2-pixel border
    static QRectF clampRectOf(const QSize &screen);
    // the hands of currentData in angular pointer coordinates (normalized);
    // false when a position is not a number
    bool computeOut(QSkeletonData &out) const;
    QPointer<QWidget> &targetOf(QSkeletonData::QSkeletonSide side);
    QSkeletonDataScreenCoordinateMapper *mapperOf(QSkeletonData::BodyPartType part) const;
    void pressAt(QSkeletonData::QSkeletonSide side);
    void releaseAt(QSkeletonData::QSkeletonSide side);
    void sendMouse(QWidget *target, QEvent::Type type, const QPoint &global,
                   Qt::MouseButtons buttons) const;
    void beginTouch();
    void endTouch(const QSkeletonData &out);
    // ends what any widget was sent and still waits for (receiver change)
    void finishPendingInput();

    // the relays of TOUCH INTERACTIVE and DEFAULT, cut while a touch sequence is re-anchored
    void setTouchRelaysConnected(bool connected);
    void switchHandPoseDetection(QSkeletonData::QSkeletonSide side, bool value);

    QSkeletonDataController *q_ptr;

    // neither is owned: the host may delete either while the controller lives on
    QPointer<QWidget> receiver;
    QPointer<VavodiAbstractController> activeController;
    QSkeletonPoseManager *poseManager = nullptr;
    QSkeletonGestureManager *gestureManager = nullptr;
    QSkeletonDepthMapFilterEngine *filterEngine = nullptr;
    QSkeletonDepthMapThresholdFilter *thresholdFilter = nullptr;
    QList<QTouchEvent::TouchPoint> touchPoints;
    QSkeletonDataScreenCoordinateMapper *leftHandMapper = nullptr;
    QSkeletonDataScreenCoordinateMapper *rightHandMapper = nullptr;
    QSkeletonDataScreenCoordinateMapper *leftCustomHandMapper = nullptr;
    QSkeletonDataScreenCoordinateMapper *rightCustomHandMapper = nullptr;
    QSkeletonData currentData;

    QStateMachine *stateMachine = nullptr;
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

    bool interactive = false;
    bool ignoreMovingArm = false;
    QTimer newUserWaitTimer;
    bool newUserWait = false;
    bool userTrackedPending = true;
    int newUserWaitInterval = 1000;
    int armDefaultInterval = 1000;
    int areaInterval = 1000;
    int ignoreInteractionInterval = 50;
    QTimer leftArmDefaultTimer;
    QTimer rightArmDefaultTimer;
    bool ignoreInteractionRight = false;
    bool ignoreInteractionLeft = false;
    QTimer ignoreInteractionRightTimer;
    QTimer ignoreInteractionLeftTimer;
    QTimer topAreaTimer;
    QTimer leftAreaTimer;
    QTimer rightAreaTimer;
    bool suppressTopArea = false;
    bool suppressLeftArea = false;
    bool suppressRightArea = false;
    bool ignoreTopArea = false;
    bool ignoreLeftArea = false;
    bool ignoreRightArea = false;
    QSkeletonHandPoseDetector *leftHandPoseDetector = nullptr;
    QSkeletonHandPoseDetector *rightHandPoseDetector = nullptr;
    // one target per hand: each gets the release of its own press; the touch
    // sequence has its own
    QPointer<QWidget> leftTarget;
    QPointer<QWidget> rightTarget;
    QPointer<QWidget> touchTarget;
    // where each hand's pointer was last sent, for a release the state machine did not ask for
    QPoint leftLastGlobal;
    QPoint rightLastGlobal;
    bool leftPressed = false;
    bool rightPressed = false;
    long eventCount = 0;
    QSkeletonData referenceData;
    QSkeletonData lastUserData;
    int currentActiveUser = -1;
    int handPoseUser = -1;
    QRectF interactionRect { 0.2, 0.2, 0.6, 0.6 };
    QRectF clampRect { 0.0, 0.0, 1.0, 1.0 };
    double interactiveFactor = 0.0;
    QScopedPointer<QTouchDevice> touchDevice;
    QScopedPointer<huxHandPoseRecorder> recorder;
};
