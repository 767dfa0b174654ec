#pragma once

#include "QAbstractVeltapTouchController.h"
#include "QVeltapTouchData.h"

/*!
 * Stands for a finger-hover sensor plug-in: a producer of a chosen sensor
 * kind whose frames the test hands over (deliver()), whose watchdog and state
 * the test drives, and which records the settings it is given.
 */
class huxScriptedVeltapTouchProducer : public QAbstractVeltapTouchController
{
    Q_OBJECT
public:
    explicit huxScriptedVeltapTouchProducer(ControllerType type = FOGALE);

    QString identifier() const override { return QStringLiteral("huxScriptedVeltapTouchProducer"); }

    void setType(ControllerType type) { m_type = type; }
    // hands a frame over, as a sensor thread would
    void deliver(const QVeltapTouchData &frame) { setVeltapTouchData(frame); }
    // what a sensor driver does on start and stop, and one watchdog tick
    void startWatchdog() { startFrameWatchdog(); }
    void stopWatchdog() { stopFrameWatchdog(); }
    void tickWatchdog() { onFrameWatchdogTimeout(); }
    void changeState(ControllerState state) { setState(state); }

    ControllerType type() const override { return m_type; }
    void getThresholds(int &xmin, int &xmax, int &ymin, int &ymax, int &zmin,
                       int &zmax) const override;
    double tiltAngle() const override { return m_tiltAngle; }
    double interactionDistance() const override { return m_interactionDistance; }
    int sensorViewDirection() const override { return m_sensorViewDirection; }
    bool isRunning() const override { return m_running; }
    void setAdvancedValue(double value) override { m_advancedValue = value; }
    int historySize() const override { return m_historySize; }
    int integrationTime() const override { return m_integrationTime; }
    int amplitudeThreshold() const override { return m_amplitudeThreshold; }
    void setRequestedSensorId(const QString &id) override { m_requestedSensorId = id; }
    QString requestedSensorId() const override { return m_requestedSensorId; }
    QString activeSensorId() const override { return m_requestedSensorId; }
    void setCalibrationParameters(const CalibrationParameters &parameters) override
    {
        m_calibration = parameters;
    }
    CalibrationParameters calibrationParameters() const override { return m_calibration; }
    CameraFieldOfView cameraFieldOfView() const override { return cameraFOV(m_type); }
    bool isRecording() const override { return false; }
    double advancedValue() const override { return m_advancedValue; }

public slots:
    void start() override { m_running = true; }
    void stop() override { m_running = false; }
    void setThresholds(int xmin, int xmax, int ymin, int ymax, int zmin, int zmax) override;
    void setTiltAngle(double angle) override { m_tiltAngle = angle; }
    void setInteractionDistance(double dist) override { m_interactionDistance = dist; }
    void resetThresholds() override { m_thresholds.fill(0); }
    void setSensorViewDirection(int direction) override { m_sensorViewDirection = direction; }
    void requestSensorIdScan() override { }
    void setHistorySize(int size) override { m_historySize = size; }
    void setIntegrationTime(int value) override { m_integrationTime = value; }
    void setAmplitudeThreshold(int value) override { m_amplitudeThreshold = value; }

private:
    ControllerType m_type;
    QVector<int> m_thresholds = QVector<int>(6, 0);
    double m_tiltAngle = 0.0;
    double m_interactionDistance = 0.0;
    int m_sensorViewDirection = 0;
    bool m_running = false;
    double m_advancedValue = 0.0;
    int m_historySize = 0;
    int m_integrationTime = 0;
    int m_amplitudeThreshold = 0;
    QString m_requestedSensorId;
    CalibrationParameters m_calibration;
};
