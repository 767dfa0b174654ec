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
#include "huxHoverCalibration_p.h"
#include "huxHoverInputDriver_p.h"
#include "huxHoverSettings_p.h"
#include "huxHoverStateMachine_p.h"

#include <QPointer>
#include <QScopedPointer>
#include <QString>

class QTimer;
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

    // ends the sequence of a state (when one runs) and, unless endOnly, begins it again
    void restartSequence(bool inState, void (huxHoverInputDriver::*endSequence)(),
                         void (huxHoverInputDriver::*beginSequence)(), bool endOnly);

    QVeltapTouchDataController *q_ptr;
    QVeltapTouchDataController::ControllerType role;
    QPointer<QAbstractVeltapTouchController> producer;
    QVeltapTouchDataController *secondary = nullptr;
    huxHoverCalibration calibration;
    QString requestedSensorId;
    huxHoverSettings settings;
    bool recording = false;
    QTimer *fingerExitTimer = nullptr;
    QScopedPointer<huxHoverStateMachine> states;
    QVeltaptouchHandPoseDetector *poseDetector = nullptr;
    QTimer *blockTimer = nullptr;
    double hysteresis = 0.0;
    // the host's switch (setInteractive), the primary's hand-over (always
    // true for a primary) and whether the controller interacts: both hold
    bool switchedOn = true;
    bool handedOver = true;
    bool interactive = true;
    // the hover, mouse and touch input of the frames; maps with `calibration`
    huxHoverInputDriver driver;
};
