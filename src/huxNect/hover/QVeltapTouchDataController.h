#pragma once

#include "QAbstractVeltapTouchController.h"
#include "QVeltapTouchData.h"
#include "huxNect_export.h"
#include "huxVeltaptouchSettings.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QScopedPointer>
#include <QVariant>
#include <QVector3D>

class QWidget;
class huxCompositeRectF;
class QVeltapTouchDataControllerPrivate;

/*!
 * The consumer side of finger-hover interaction. Takes each frame of one
 * producer, classifies the hand with a state machine (no hand; a pointing
 * hand with none, one or several touching fingers; an open flat hand) and
 * turns it into hover events for the receiving widget and synthesized mouse
 * and touch events for the receiver's children.
 *
 * One process-wide controller with the role Primary exists (instance()). It
 * may own a Secondary controller bound to a second producer; the secondary
 * interacts only while the primary sees no hand.
 *
 * States (object names): DEFAULT; POINTING with NO INTERACTIVE, SINGLE
 * INTERACTIVE, MULTI INTERACTIVE and MULTI BUT SINGLE INTERACTIVE; OPEN with
 * OPEN DEFAULT and OPEN INTERACTIVE. One touching finger drives a left-button
 * mouse sequence, several a two-point touch sequence.
 *
 * GUI thread only, except instance() and destroy().
 */
class HUXNECT_EXPORT QVeltapTouchDataController : public QObject
{
    Q_OBJECT
public:
    // the role of a controller (not the producer's sensor kind)
    enum ControllerType { Primary = 0, Secondary = 1 };
    Q_ENUM(ControllerType)

    // the advanced settings; 0 to 19 are held in a Parameters value. A 32-bit
    // int: a name outside the table is a valid value, which the settings
    // operations ignore.
    enum ScreenSettingsNames : int {
        HandBarycenterMinCutoffFrequency = 0,
        HandBarycenterSlope,
        FingerMinCutoffFrequency,
        FingerSlope,
        HandSegmentationMode,
        HandAreaFirstFactor,
        HandAreaSecondFactor,
        AutomaticHandArea,
        AdvancedValue,
        MaximumFingerDistance,
        HysteresisMagnitude,
        SensorViewDirection,
        ThresholdXMax,
        ThresholdXMin,
        ThresholdYMax,
        ThresholdYMin,
        ThresholdZMax,
        ThresholdZMin,
        TiltAngle,
        InteractionDistance,
        HistorySize,
        IntegrationTime,
        AmplitudeThreshold
    };
    Q_ENUM(ScreenSettingsNames)

    // the Primary controller, created on the first call (any thread)
    static QVeltapTouchDataController *instance();
    static void destroy();
    static bool isSingletonNull();

    // the frame source; not owned
    void setProducer(QAbstractVeltapTouchController *producer);
    QAbstractVeltapTouchController *producer() const;
    // creates, replaces or removes the secondary controller
    void setSecondaryProducer(QAbstractVeltapTouchController *producer);
    QAbstractVeltapTouchController *secondaryProducer() const;
    QVeltapTouchDataController *secondaryController() const;

    // the widget that receives hover events; its children get mouse and touch events
    void setReceiver(QWidget *receiver);
    QWidget *receiver() const;

    // only stores the role
    void setType(ControllerType type);
    ControllerType type() const;

    // Switching off ends what the controller's states started (press, touch
    // and hover sequences, each state's exited signal) and leaves it in
    // DEFAULT, seeing no hand, until it is switched on again; frames that
    // arrive meanwhile are not processed. A controller switched off stays off
    // until it is switched on here, whatever its primary does, and switching
    // one off turns no other on. A secondary interacts while it is switched
    // on and its primary sees no hand (isInteractive() tells both).
    void setInteractive(bool interactive);
    bool isInteractive() const;

    // 1 when this controller or its secondary points, else 2 when either shows an open hand, else 0
    int mainState() const;
    bool isInsideInteractiveArea() const;
    bool isMultiHandInteractive() const;
    bool isOneHandInsideInteractiveArea() const;

    // --- events
    bool areInteractionsBlockedOnHandMotion(QVeltapTouchData::FingerMotion motion) const;
    // of the active controller
    double gripFactor() const;
    void setClampRect(const huxCompositeRectF &rect);
    huxCompositeRectF clampRect() const;

    // --- calibration and screen geometry
    QPointF sensorToDisplay(const QVector3D &point) const;
    QVector3D displayToSensor(const QPointF &point) const;
    // of the active controller
    double screenMillimetresPerPixel() const;
    void getCalibrationParameters(QPointF &o1, QVector3D &a, QVector3D &b, QPointF &o2,
                                  QVector3D &c, QVector3D &d) const;
    void getMirrorViewSettings(QVector3D &center, QVector3D &eye, QVector3D &up) const;
    void updateScreenGeometry();
    // measures a calibration with the process "cvSensorCalibrationProcess"
    virtual bool calibrateSensorParameters(QList<QVector3D> sensorPoints,
                                           QList<QPointF> displayPoints);
    // a calibration for a 16:9 screen of the given diagonal; false (nothing
    // changes) for a diagonal that gives no finite calibration
    bool defaultCalibration(QAbstractVeltapTouchController::ControllerType type, int flip,
                            double diagonalInches);
    // the calibration of a recording's settings file; false, and nothing
    // changes, when there is none, the value is not a whole calibration (of
    // another type, cut short, or mapping the screen onto a line or a point),
    // or it is not finite, reaches beyond the sensor's 16-bit range or maps
    // sensor space implausibly
    bool readCalibrationFromRecording(const QString &path);
    void saveCalibration();

    // --- settings
    QVariant advancedSettingValue(ScreenSettingsNames name) const;
    void setAdvancedSettingValue(ScreenSettingsNames name, const QVariant &value);
    huxSettings::Veltaptouch::Parameters advancedSettingsList() const;
    void readAdvancedSettingsValues();
    void saveAdvancedSettingsValues();
    void initializeControllerFromSettings(QAbstractVeltapTouchController *producer);
    double hysteresisMagnitude() const;
    void setHysteresisMagnitude(double value);
    QString requestedSensorId() const;
    void setRequestedSensorId(const QString &id);
    void readRequestedSensorId();
    void saveRequestedSensorId();
    void startRecording();
    void stopRecording();
    bool isRecording() const;

signals:
    void fingerPositionChanged(QPointF pos);
    void trackedFingerExited();
    void veltaptouchDataChanged(QVeltapTouchData data);
    void defaultStateEntered();
    void defaultStateExited();
    void handPointingStateEntered();
    void handPointingStateExited();
    void handOpenHorizontalStateEntered();
    void handOpenHorizontalStateExited();
    void noHandInteractiveStateEntered();
    void noHandInteractiveStateExited();
    void singleHandInteractiveStateEntered();
    void singleHandInteractiveStateExited();
    void multiHandsInteractiveStateEntered();
    void multiHandsInteractiveStateExited();
    void handOpenHorizontalDefaultStateEntered();
    void handOpenHorizontalDefaultStateExited();
    void handOpenHorizontalInteractiveStateEntered();
    void handOpenHorizontalInteractiveStateExited();
    void blockInteractionStarted();
    void blockInteractionEnded();
    void staticHandOpenPoseDetected();
    // drive the state machine
    void internalEnterDefault();
    void internalEnterHandPoitingState();
    void internalEnterHandOpenHorizontalState();
    void internalEnterNoHandInteractiveState();
    void internalEnterSingleHandInteractiveState();
    void internalEnterMultiHandsInteractiveState();

public slots:
    void onVeltapTouchDataReady();
    void resetMouseEvents(bool releaseOnly = false);
    void resetTouchEvents(bool endOnly = false);
    void resetInteractions(bool releaseOnly = false);
    void setBlockInteractionsOnHandMotion(QVeltapTouchData::FingerMotion motion, bool value);
    void blockInteractions(int timeout);

protected slots:
    void onFingerExitTimeout();
    void onNoHandInteractiveStateEntered();
    void onSingleHandInteractiveStateEntered();
    void onSingleHandInteractiveStateExited();
    void onMultiHandsInteractiveStateEntered();
    void onMultiHandsInteractiveStateExited();
    void onHandOpenHorizontalInteractiveStateEntered();
    void onHandOpenHorizontalInteractiveStateExited();
    void onHandDefaultStateEntered();
    void onHandDefaultStateExited();
    void onBlockInteractionTimerTimeout();
    void printCurrentEnterStates();
    void printCurrentExitStates();
    void onHandPoseDetected(int pose);

protected:
    explicit QVeltapTouchDataController(ControllerType type = Primary);
    ~QVeltapTouchDataController() override;
    void destroyObject();

    void processVeltaptouchData(const QVeltapTouchData &data);
    void sendUpdateEvents();
    void readCalibration();

private:
    void initTransitions();
    void initConnections();
    void printCurrentStates(const char *prefix);
    // this controller, or its secondary while that is interactive
    QVeltapTouchDataController *activeController() const;

    friend class huxSingletonAccess;
    Q_DISABLE_COPY(QVeltapTouchDataController)
    Q_DECLARE_PRIVATE(QVeltapTouchDataController)
    QScopedPointer<QVeltapTouchDataControllerPrivate> d_ptr;
};
