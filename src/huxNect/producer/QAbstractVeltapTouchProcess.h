#pragma once

#include "QAbstractVeltapTouchController.h"
#include "huxAbstractProcess.h"
#include "huxNect_export.h"

class QVeltapTouchData;

/*!
 * Base of the finger-hover processing steps that plug-ins implement as
 * framework processes: carries the sensor's camera field of view and
 * calibration. Steps work on one frame at a time.
 */
class HUXNECT_EXPORT QAbstractVeltapTouchProcess : public huxAbstractProcess
{
    Q_OBJECT
public:
    // the parent is not passed on: processes are owned by their creator
    explicit QAbstractVeltapTouchProcess(huxAbstractProcess *parent = nullptr);
    ~QAbstractVeltapTouchProcess() override;

    // the frame that the next update() works on
    virtual void setVeltapTouchData(const QVeltapTouchData &data) = 0;
    virtual void setCameraFOV(const QAbstractVeltapTouchController::CameraFieldOfView &fov);
    virtual const QAbstractVeltapTouchController::CameraFieldOfView &cameraFOV() const;
    virtual void setCalibrationParameters(
        const QAbstractVeltapTouchController::CalibrationParameters &parameters);
    virtual QAbstractVeltapTouchController::CalibrationParameters calibrationParameters() const;
    // the frame as update() left it
    virtual QVeltapTouchData veltapTouchData() const = 0;

private:
    QAbstractVeltapTouchController::CameraFieldOfView m_cameraFov;
    QAbstractVeltapTouchController::CalibrationParameters m_calibration;
};

/*!
 * A step that describes the frame's hand by a feature vector.
 */
class HUXNECT_EXPORT QVeltapTouchDataFeatureExtractor : public QAbstractVeltapTouchProcess
{
    Q_OBJECT
public:
    explicit QVeltapTouchDataFeatureExtractor(huxAbstractProcess *parent = nullptr);
    ~QVeltapTouchDataFeatureExtractor() override;

    // the features of the last update()
    virtual QVector<double> features() const = 0;
    // indices of features the last frame could not provide; empty here
    virtual QVector<int> missingMask() const;
};

/*!
 * A step that records the frames it is given to a file.
 */
class HUXNECT_EXPORT QVeltapTouchDataRecorderProcess : public QAbstractVeltapTouchProcess
{
    Q_OBJECT
public:
    explicit QVeltapTouchDataRecorderProcess(huxAbstractProcess *parent = nullptr);
    ~QVeltapTouchDataRecorderProcess() override;

    virtual void setFileName(const QString &fileName) = 0;
    virtual bool startRecording() = 0;
    virtual void stopRecording() = 0;
    virtual bool isRecording() const = 0;
};

/*!
 * A step that keeps the part of the frame inside a box of sensor space.
 */
class HUXNECT_EXPORT QVeltapTouchDataThresholdedProcess : public QAbstractVeltapTouchProcess
{
    Q_OBJECT
public:
    explicit QVeltapTouchDataThresholdedProcess(huxAbstractProcess *parent = nullptr);
    ~QVeltapTouchDataThresholdedProcess() override;

    virtual void setThresholds(const QVector3D &minimum, const QVector3D &maximum) = 0;
    virtual QVector3D minimumThreshold() const = 0;
    virtual QVector3D maximumThreshold() const = 0;
};
