#pragma once

#include "huxAbstractObject.h"
#include "huxNect_export.h"
#include "huxVeltaptouchSettings.h"

#include <QPointF>
#include <QScopedPointer>
#include <QStringList>
#include <QVector2D>
#include <QVector3D>

class QVeltapTouchData;
class QAbstractVeltapTouchControllerPrivate;

/*!
 * Base of every finger-hover producer (one sensor driver per kind, from a
 * plug-in). A producer makes QVeltapTouchData frames in its own thread and
 * hands each one to setVeltapTouchData(); the hover data controller fetches
 * the newest with veltapTouchData() when veltapTouchDataReady() arrives.
 *
 * Hand-over guarantees, whatever the two threads do:
 * - the consumer always gets the newest frame; an unconsumed frame is
 *   replaced, never queued;
 * - at most one veltapTouchDataReady() is outstanding: it is emitted for the
 *   first frame after a take-over only, after the frame lock is released.
 *
 * A frame watchdog (startFrameWatchdog(), for implementations) turns the
 * state to INACTIVE once per silent 30-second period and back to ACTIVE when
 * frames resume. It runs in the producer object's thread.
 *
 * The base also holds the sensor-id list, the per-kind camera field of view
 * and the calibration maps between sensor space and the normalized display.
 * Operations that a producer may leave alone have base versions that only
 * log at debug level ("Using default implementation of ...").
 */
class HUXNECT_EXPORT QAbstractVeltapTouchController : public huxAbstractObject
{
    Q_OBJECT
public:
    enum ControllerState { UNKNOWN = 0, STARTED = 1, STOPPED = 2, ACTIVE = 3, INACTIVE = 4 };
    Q_ENUM(ControllerState)
    // the sensor kind; a 32-bit int, so that a kind no name is given to (a
    // setting or a caller's -1) is a valid value too
    enum ControllerType : int {
        INTEL = 0,
        SOFTKINETIC = 1,
        LEAP = 2,
        KINECT2 = 3,
        MEERE = 4,
        FOGALE = 5
    };
    Q_ENUM(ControllerType)

    // "STARTED", "STOPPED", "ACTIVE", "INACTIVE", else "UNKNOWN"
    static QString stateName(int state);
    // "INTEL" ... "FOGALE", else "UNKNOWN"
    static QString typeName(int type);

    class HUXNECT_EXPORT CameraFieldOfView
    {
    public:
        CameraFieldOfView(); // all 0, factors 1
        // degrees and pixels
        CameraFieldOfView(double horizontalFov, int horizontalResolution, double verticalFov,
                          int verticalResolution);

        double horizonalFOV() const { return m_horizontalFov; }
        int horizontalResolution() const { return m_horizontalResolution; }
        double verticalFOV() const { return m_verticalFov; }
        int verticalResolution() const { return m_verticalResolution; }
        // the size of one pixel at depth 1, in the depth unit
        double horizontalFactor() const { return m_horizontalFactor; }
        double verticalFactor() const { return m_verticalFactor; }
        bool isNull() const;

        double pixelLengthAtDepth(double z) const;
        double pixelSurfaceAtDepth(double z) const;
        // column i, row j at depth z to sensor x (rightward) and y (upward)
        // from the image centre
        QVector2D xyFromIJZ(double i, double j, double z) const;

    private:
        double m_horizontalFov = 0.0;
        int m_horizontalResolution = 0;
        double m_verticalFov = 0.0;
        int m_verticalResolution = 0;
        double m_horizontalFactor = 1.0;
        double m_verticalFactor = 1.0;
    };

    // o1, a, b: sensor space to normalized display; o2, c, d: back to the
    // sensor plane whose second coordinate is 0. The fields are those of the
    // calibration the settings store keeps.
    struct HUXNECT_EXPORT CalibrationParameters : public huxSettings::Veltaptouch::ScreenCalibration
    {
        QPointF sensorToNormalizedDisplay(const QVector3D &v) const;
        QVector3D normalizedDisplayToSensor(const QPointF &p) const;
        // none of a, b, c, d is the null vector
        bool isValid() const;
        // o1, o2 within QPointF's fuzzy compare, the vectors exactly
        bool operator==(const CalibrationParameters &other) const;
        bool operator!=(const CalibrationParameters &other) const { return !(*this == other); }
    };

    QAbstractVeltapTouchController();
    ~QAbstractVeltapTouchController() override;

    // the field of view of a sensor kind; a zero one (factors 1) with a
    // warning for an unknown kind
    static CameraFieldOfView cameraFOV(ControllerType type);

    virtual ControllerType type() const = 0;
    virtual void getThresholds(int &xmin, int &xmax, int &ymin, int &ymax, int &zmin,
                               int &zmax) const = 0;
    virtual double tiltAngle() const = 0;
    virtual double interactionDistance() const = 0;
    virtual int sensorViewDirection() const = 0;
    virtual int handSegmentationMode() const;
    virtual bool isRunning() const = 0;
    virtual void getOneEuroFilterParameters(double &minCutoffFrequency, double &slope) const;
    virtual void getHandBarycenterOneEuroFilterParameters(double &minCutoffFrequency,
                                                          double &slope) const;
    virtual double handArea() const;
    virtual QStringList parsePlaybackArgument(const QString &argument);
    virtual void setAdvancedValue(double value) = 0;
    virtual int historySize() const = 0;
    virtual int integrationTime() const = 0;
    virtual int amplitudeThreshold() const = 0;
    virtual void setRequestedSensorId(const QString &id) = 0;
    virtual QString requestedSensorId() const = 0;
    virtual QString activeSensorId() const = 0;
    virtual void setCalibrationParameters(const CalibrationParameters &parameters) = 0;
    virtual CalibrationParameters calibrationParameters() const = 0;
    virtual ControllerState state() const;
    virtual CameraFieldOfView cameraFieldOfView() const = 0;
    virtual bool isRecording() const = 0;
    virtual double advancedValue() const = 0;

    // Takes the newest frame and clears the pending mark (any thread).
    QVeltapTouchData veltapTouchData() const;
    QStringList sensorIds() const;

signals:
    void veltapTouchDataReady();
    void sensorIdsChanged(const QStringList &values);
    void activeSensorIdChanged(const QString &id);
    void stateChanged(QAbstractVeltapTouchController::ControllerState state);

public slots:
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void setThresholds(int xmin, int xmax, int ymin, int ymax, int zmin, int zmax) = 0;
    virtual void setTiltAngle(double angle) = 0;
    virtual void setInteractionDistance(double dist) = 0;
    virtual void resetThresholds() = 0;
    virtual void setSensorViewDirection(int direction) = 0;
    virtual void setHandSegmentationMode(int mode);
    virtual void setOneEuroFilterParameters(double minCutoffFrequency, double slope);
    virtual void setHandBarycenterOneEuroFilterParameters(double minCutoffFrequency, double slope);
    virtual void setHandArea(double area);
    // Hands a frame over (any thread); see the class comment.
    virtual void setVeltapTouchData(const QVeltapTouchData &data);
    // emits sensorIdsChanged() only when the list differs
    void setSensorIds(const QStringList &values);
    virtual void requestSensorIdScan() = 0;
    virtual void setHistorySize(int size) = 0;
    virtual void setIntegrationTime(int value) = 0;
    virtual void setAmplitudeThreshold(int value) = 0;
    virtual void startRecording();
    virtual void stopRecording();

protected slots:
    void onFrameWatchdogTimeout();
    // emits stateChanged() on a change only
    void setState(QAbstractVeltapTouchController::ControllerState state);

protected:
    // STARTED; nothing while running
    void startFrameWatchdog();
    // STOPPED; nothing when not running
    void stopFrameWatchdog();

private:
    void logDefaultImplementation(const char *signature) const;

    Q_DISABLE_COPY(QAbstractVeltapTouchController)
    Q_DECLARE_PRIVATE(QAbstractVeltapTouchController)
    QScopedPointer<QAbstractVeltapTouchControllerPrivate> d_ptr;
};

Q_DECLARE_METATYPE(QAbstractVeltapTouchController::CalibrationParameters)
