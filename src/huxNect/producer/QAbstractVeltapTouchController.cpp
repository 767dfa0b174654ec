#include "QAbstractVeltapTouchController.h"

#include "QVeltapTouchData.h"
#include "huxNectLogging.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTimer>

#include <cmath>

namespace {

constexpr int frameWatchdogIntervalMs = 30000;
constexpr double degreesToRadians = 0.017453292519943295;

void registerMetaTypes()
{
    qRegisterMetaType<QAbstractVeltapTouchController::ControllerState>(
        "QAbstractVeltapTouchController::ControllerState");
    qRegisterMetaType<QAbstractVeltapTouchController::CalibrationParameters>(
        "QAbstractVeltapTouchController::CalibrationParameters");
}
Q_CONSTRUCTOR_FUNCTION(registerMetaTypes)

double pixelFactor(double fovDegrees, int resolution)
{
    if (resolution == 0 || fovDegrees == 0.0)
        return 1.0;
    return 2.0 * std::tan(fovDegrees * degreesToRadians / 2.0) / resolution;
}

} // namespace

class QAbstractVeltapTouchControllerPrivate
{
public:
    // guards latestFrame, framePending and frameCount
    mutable QMutex frameMutex;
    QVeltapTouchData latestFrame;
    bool framePending = false;
    qint64 frameCount = 0;

    QStringList sensorIds;
    QTimer *watchdog = nullptr;
    qint64 countAtLastCheck = 0; // watchdog thread only
    bool silent = false; // watchdog thread only
    QAbstractVeltapTouchController::ControllerState state = QAbstractVeltapTouchController::UNKNOWN;
};

QString QAbstractVeltapTouchController::stateName(int state)
{
    switch (state) {
    case STARTED:
        return QStringLiteral("STARTED");
    case STOPPED:
        return QStringLiteral("STOPPED");
    case ACTIVE:
        return QStringLiteral("ACTIVE");
    case INACTIVE:
        return QStringLiteral("INACTIVE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

QString QAbstractVeltapTouchController::typeName(int type)
{
    switch (type) {
    case INTEL:
        return QStringLiteral("INTEL");
    case SOFTKINETIC:
        return QStringLiteral("SOFTKINETIC");
    case LEAP:
        return QStringLiteral("LEAP");
    case KINECT2:
        return QStringLiteral("KINECT2");
    case MEERE:
        return QStringLiteral("MEERE");
    case FOGALE:
        return QStringLiteral("FOGALE");
    default:
        return QStringLiteral("UNKNOWN");
    }
}

// ---- CameraFieldOfView

QAbstractVeltapTouchController::CameraFieldOfView::CameraFieldOfView() = default;

QAbstractVeltapTouchController::CameraFieldOfView::CameraFieldOfView(double horizontalFov,
                                                                     int horizontalResolution,
                                                                     double verticalFov,
                                                                     int verticalResolution)
    : m_horizontalFov(horizontalFov)
    , m_horizontalResolution(horizontalResolution)
    , m_verticalFov(verticalFov)
    , m_verticalResolution(verticalResolution)
    , m_horizontalFactor(pixelFactor(horizontalFov, horizontalResolution))
    , m_verticalFactor(pixelFactor(verticalFov, verticalResolution))
{ }

bool QAbstractVeltapTouchController::CameraFieldOfView::isNull() const
{
    return m_horizontalResolution == 0 && m_verticalResolution == 0;
}

double QAbstractVeltapTouchController::CameraFieldOfView::pixelLengthAtDepth(double z) const
{
    return z * m_horizontalFactor;
}

double QAbstractVeltapTouchController::CameraFieldOfView::pixelSurfaceAtDepth(double z) const
{
    const double length = pixelLengthAtDepth(z);
    return length * length;
}

QVector2D QAbstractVeltapTouchController::CameraFieldOfView::xyFromIJZ(double i, double j,
                                                                       double z) const
{
    return QVector2D(float((i - m_horizontalResolution * 0.5) * z * m_horizontalFactor),
                     float((m_verticalResolution * 0.5 - j) * z * m_verticalFactor));
}

// ---- CalibrationParameters

QPointF QAbstractVeltapTouchController::CalibrationParameters::sensorToNormalizedDisplay(
    const QVector3D &v) const
{
    return QPointF(o1.x() + QVector3D::dotProduct(a, v), o1.y() + QVector3D::dotProduct(b, v));
}

QVector3D QAbstractVeltapTouchController::CalibrationParameters::normalizedDisplayToSensor(
    const QPointF &p) const
{
    const QVector3D q(float(p.x()), float(p.y()), 0.0f);
    return QVector3D(float(o2.x() + QVector3D::dotProduct(c, q)), 0.0f,
                     float(o2.y() + QVector3D::dotProduct(d, q)));
}

bool QAbstractVeltapTouchController::CalibrationParameters::isValid() const
{
    return !a.isNull() && !b.isNull() && !c.isNull() && !d.isNull();
}

bool QAbstractVeltapTouchController::CalibrationParameters::operator==(
    const CalibrationParameters &other) const
{
    const auto exactly = [](const QVector3D &left, const QVector3D &right) {
        return left.x() == right.x() && left.y() == right.y() && left.z() == right.z();
    };
    return o1 == other.o1 && o2 == other.o2 && exactly(a, other.a) && exactly(b, other.b)
        && exactly(c, other.c) && exactly(d, other.d);
}

// ---- producer

QAbstractVeltapTouchController::QAbstractVeltapTouchController()
    : huxAbstractObject(nullptr)
    , d_ptr(new QAbstractVeltapTouchControllerPrivate)
{
    Q_D(QAbstractVeltapTouchController);
    d->watchdog = new QTimer(this);
    d->watchdog->setInterval(frameWatchdogIntervalMs);
    connect(d->watchdog, &QTimer::timeout, this,
            &QAbstractVeltapTouchController::onFrameWatchdogTimeout);
}

QAbstractVeltapTouchController::~QAbstractVeltapTouchController() = default;

QAbstractVeltapTouchController::CameraFieldOfView
QAbstractVeltapTouchController::cameraFOV(ControllerType type)
{
    switch (type) {
    case INTEL:
    case SOFTKINETIC:
        return CameraFieldOfView(70.9540378450632, 320, 56.2504601209122, 240);
    case LEAP:
        return CameraFieldOfView(132, 640, 115, 480);
    case KINECT2:
        return CameraFieldOfView(70.6, 512, 60, 424);
    case MEERE:
        return CameraFieldOfView(60, 320, 55.4, 240);
    case FOGALE:
        return CameraFieldOfView(0, 32, 0, 16);
    }
    qCWarning(lcHuxNect) << "undefined controller type" << int(type);
    return CameraFieldOfView();
}

void QAbstractVeltapTouchController::logDefaultImplementation(const char *signature) const
{
    qCDebug(lcHuxNect) << "Using default implementation of" << signature << "for"
                       << metaObject()->className();
}

int QAbstractVeltapTouchController::handSegmentationMode() const
{
    logDefaultImplementation("int QAbstractVeltapTouchController::handSegmentationMode() const");
    return 0;
}

void QAbstractVeltapTouchController::getOneEuroFilterParameters(double &minCutoffFrequency,
                                                                double &slope) const
{
    minCutoffFrequency = 0.0;
    slope = 0.0;
    logDefaultImplementation("void QAbstractVeltapTouchController::getOneEuroFilterParameters("
                             "double&, double&) const");
}

void QAbstractVeltapTouchController::getHandBarycenterOneEuroFilterParameters(
    double &minCutoffFrequency, double &slope) const
{
    minCutoffFrequency = 0.0;
    slope = 0.0;
    logDefaultImplementation("void QAbstractVeltapTouchController::"
                             "getHandBarycenterOneEuroFilterParameters(double&, double&) const");
}

double QAbstractVeltapTouchController::handArea() const
{
    logDefaultImplementation("double QAbstractVeltapTouchController::handArea() const");
    return -1.0;
}

QStringList QAbstractVeltapTouchController::parsePlaybackArgument(const QString &)
{
    logDefaultImplementation(
        "QStringList QAbstractVeltapTouchController::parsePlaybackArgument(const QString&)");
    return QStringList();
}

QAbstractVeltapTouchController::ControllerState QAbstractVeltapTouchController::state() const
{
    Q_D(const QAbstractVeltapTouchController);
    return d->state;
}

void QAbstractVeltapTouchController::setHandSegmentationMode(int)
{
    logDefaultImplementation("void QAbstractVeltapTouchController::setHandSegmentationMode(int)");
}

void QAbstractVeltapTouchController::setOneEuroFilterParameters(double, double)
{
    logDefaultImplementation(
        "void QAbstractVeltapTouchController::setOneEuroFilterParameters(double, double)");
}

void QAbstractVeltapTouchController::setHandBarycenterOneEuroFilterParameters(double, double)
{
    logDefaultImplementation("void QAbstractVeltapTouchController::"
                             "setHandBarycenterOneEuroFilterParameters(double, double)");
}

void QAbstractVeltapTouchController::setHandArea(double)
{
    logDefaultImplementation("void QAbstractVeltapTouchController::setHandArea(double)");
}

void QAbstractVeltapTouchController::startRecording()
{
    logDefaultImplementation("void QAbstractVeltapTouchController::startRecording()");
}

void QAbstractVeltapTouchController::stopRecording()
{
    logDefaultImplementation("void QAbstractVeltapTouchController::stopRecording()");
}

void QAbstractVeltapTouchController::setVeltapTouchData(const QVeltapTouchData &data)
{
    Q_D(QAbstractVeltapTouchController);
    bool notify = false;
    {
        QMutexLocker locker(&d->frameMutex);
        if (!d->framePending) {
            d->framePending = true;
            notify = true;
        }
        ++d->frameCount;
        d->latestFrame = data; // shares the frame; an unconsumed older one is dropped
    }
    if (notify)
        emit veltapTouchDataReady();
}

QVeltapTouchData QAbstractVeltapTouchController::veltapTouchData() const
{
    Q_D(const QAbstractVeltapTouchController);
    QMutexLocker locker(&d->frameMutex);
    const_cast<QAbstractVeltapTouchControllerPrivate *>(d)->framePending = false;
    return d->latestFrame;
}

QStringList QAbstractVeltapTouchController::sensorIds() const
{
    Q_D(const QAbstractVeltapTouchController);
    return d->sensorIds;
}

void QAbstractVeltapTouchController::setSensorIds(const QStringList &values)
{
    Q_D(QAbstractVeltapTouchController);
    if (values == d->sensorIds)
        return;
    d->sensorIds = values;
    emit sensorIdsChanged(values);
}

void QAbstractVeltapTouchController::startFrameWatchdog()
{
    Q_D(QAbstractVeltapTouchController);
    if (d->watchdog->isActive())
        return;
    {
        QMutexLocker locker(&d->frameMutex);
        d->countAtLastCheck = d->frameCount;
    }
    d->silent = false;
    qCDebug(lcHuxNect) << "Starting frame watchdog for" << this;
    d->watchdog->start();
    setState(STARTED);
}

void QAbstractVeltapTouchController::stopFrameWatchdog()
{
    Q_D(QAbstractVeltapTouchController);
    if (!d->watchdog->isActive())
        return;
    qCDebug(lcHuxNect) << "Stopping frame watchdog for" << this;
    d->watchdog->stop();
    setState(STOPPED);
}

void QAbstractVeltapTouchController::onFrameWatchdogTimeout()
{
    Q_D(QAbstractVeltapTouchController);
    ControllerState newState = state();
    const int seconds = d->watchdog->interval() / 1000;
    {
        QMutexLocker locker(&d->frameMutex);
        if (d->frameCount == d->countAtLastCheck && !d->silent) {
            qCWarning(lcHuxNect) << this << "received no frames in" << seconds << "sec.";
            d->silent = true;
            newState = INACTIVE;
        } else if (d->frameCount != d->countAtLastCheck && d->silent) {
            qCWarning(lcHuxNect) << this << "generated" << d->frameCount - d->countAtLastCheck
                                 << "frames in" << seconds << "sec.";
            d->silent = false;
            newState = ACTIVE;
        }
        d->countAtLastCheck = d->frameCount;
    }
    setState(newState);
}

void QAbstractVeltapTouchController::setState(ControllerState state)
{
    Q_D(QAbstractVeltapTouchController);
    if (state == d->state)
        return;
    d->state = state;
    emit stateChanged(state);
}

// the moc output needs QVeltapTouchData complete, which the header only declares
#include "moc_QAbstractVeltapTouchController.cpp"
