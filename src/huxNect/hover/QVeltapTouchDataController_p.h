#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include "QAbstractVeltapTouchController.h"
#include "QVeltapTouchData.h"
#include "QVeltapTouchDataController.h"
#include "huxCompositeRectF.h"
#include "huxHoverSettings_p.h"
#include "huxHoverStateMachine_p.h"
#include "huxInputSequence.h"
#include "huxSettings.h"
#include "huxVeltaptouchSettings.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QScopedPointer>
#include <QTouchEvent>
#include <QWidget>

class QTimer;
class QTouchDevice;
class QVeltapTouchCoordinateMapper;
class QVeltaptouchHandPoseDetector;
class QVeltapTouchDataControllerPrivate
{
    Q_DECLARE_PUBLIC(QVeltapTouchDataController)
public:
    explicit QVeltapTouchDataControllerPrivate(QVeltapTouchDataController *owner,
                                               QVeltapTouchDataController::ControllerType type);
    ~QVeltapTouchDataControllerPrivate();

    bool isBlocking() const;

    // --- interaction switch
    // a secondary's consent from its primary, given while the primary sees no hand
    void setHandedOver(bool handedOver);
    // interacts while the host has it switched on and, for a secondary, its
    // primary hands over; starts or stops interacting when that changes
    void updateInteractive();

    // --- frame loop
    QVeltapTouchCoordinateMapper *mapperFor(int fingerId);
    // after a frame: drops the mappers of fingers that are in no sequence and
    // have been missing for a while
    void pruneMappers();

    // --- events
    QPointF screenPoint(const QVector3D &fingerTip) const;
    double fingerGain(const QVeltapTouchData::Finger &finger) const;
    // the finger's point on the screen, through its mapper
    QPointF fingerPoint(const QVeltapTouchData::Finger &finger);
    QPointF mappedPoint(const QVeltapTouchData::Finger &finger, bool reset);
    huxSyntheticInput::TouchPosition touchPosition(const QWidget *target, const QPointF &p) const;
    bool findMouseFinger(bool pressOrder, QVeltapTouchData::Finger *finger) const;
    void sendHoverEvents();
    void endHoverSequence();
    void sendMousePressEvent();
    void sendMouseReleaseEvent();
    void sendMouseMoveEvent();
    void sendTouchBeginEvent();
    void sendTouchUpdateEvent();
    void sendTouchEndEvent();
    // releases the press, ends the touch sequence and the hover that the receiver still has
    void endOpenInput();
    // ends the sequence of a state (when one runs) and, unless endOnly, begins it again
    void restartSequence(bool inState, void (QVeltapTouchDataControllerPrivate::*endSequence)(),
                         void (QVeltapTouchDataControllerPrivate::*beginSequence)(), bool endOnly);

    // --- calibration
    void updateScreenGeometry();

    QVeltapTouchDataController *q_ptr;
    QVeltapTouchDataController::ControllerType role;
    QPointer<QAbstractVeltapTouchController> producer;
    QVeltapTouchDataController *secondary = nullptr;
    QPointer<QWidget> receiver;
    QRect screenRect;
    QAbstractVeltapTouchController::CalibrationParameters calibration;
    QString requestedSensorId;
    huxHoverSettings settings;
    bool recording = false;
    QTimer *fingerExitTimer = nullptr;
    QHash<int, QVeltapTouchCoordinateMapper *> mappers;
    // frames processed so far, and the last of them in which each mapper's finger was seen
    quint64 processedFrames = 0;
    QHash<int, quint64> mapperLastFrame;
    QScopedPointer<huxHoverStateMachine> states;
    QVeltapTouchData currentData;
    QVeltapTouchData previousData;
    QVeltaptouchHandPoseDetector *poseDetector = nullptr;
    int touchFingerId = -1;
    QHash<int, bool> blockedMotions;
    QTimer *blockTimer = nullptr;
    double hysteresis = 0.0;
    int hoverFingerId = -1;
    huxCompositeRectF clampRect;
    // the host's switch (setInteractive), the primary's hand-over (always
    // true for a primary) and whether the controller interacts: both hold
    bool switchedOn = true;
    bool handedOver = true;
    bool interactive = true;
    QScopedPointer<QTouchDevice> touchDevice;
    // the press or touch sequence sent to the receiver's child; after the
    // device, which its last events name
    huxInputSequence input;
    double gripFactor = 1.0;
};
