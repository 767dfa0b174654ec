#include "QAbstractVeltapTouchProcess.h"

#include "QVeltapTouchData.h"

QAbstractVeltapTouchProcess::QAbstractVeltapTouchProcess(huxAbstractProcess *)
    : huxAbstractProcess(nullptr)
{ }

QAbstractVeltapTouchProcess::~QAbstractVeltapTouchProcess() = default;

void QAbstractVeltapTouchProcess::setCameraFOV(
    const QAbstractVeltapTouchController::CameraFieldOfView &fov)
{
    m_cameraFov = fov;
}

const QAbstractVeltapTouchController::CameraFieldOfView &
QAbstractVeltapTouchProcess::cameraFOV() const
{
    return m_cameraFov;
}

void QAbstractVeltapTouchProcess::setCalibrationParameters(
    const QAbstractVeltapTouchController::CalibrationParameters &parameters)
{
    m_calibration = parameters;
}

QAbstractVeltapTouchController::CalibrationParameters
QAbstractVeltapTouchProcess::calibrationParameters() const
{
    return m_calibration;
}

QVeltapTouchDataFeatureExtractor::QVeltapTouchDataFeatureExtractor(huxAbstractProcess *parent)
    : QAbstractVeltapTouchProcess(parent)
{ }

QVeltapTouchDataFeatureExtractor::~QVeltapTouchDataFeatureExtractor() = default;

QVector<int> QVeltapTouchDataFeatureExtractor::missingMask() const
{
    return QVector<int>();
}

QVeltapTouchDataRecorderProcess::QVeltapTouchDataRecorderProcess(huxAbstractProcess *parent)
    : QAbstractVeltapTouchProcess(parent)
{ }

QVeltapTouchDataRecorderProcess::~QVeltapTouchDataRecorderProcess() = default;

QVeltapTouchDataThresholdedProcess::QVeltapTouchDataThresholdedProcess(huxAbstractProcess *parent)
    : QAbstractVeltapTouchProcess(parent)
{ }

QVeltapTouchDataThresholdedProcess::~QVeltapTouchDataThresholdedProcess() = default;

// the moc output needs QVeltapTouchData complete, which the header only declares
#include "moc_QAbstractVeltapTouchProcess.cpp"
