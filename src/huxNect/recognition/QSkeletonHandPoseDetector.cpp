#include "QSkeletonHandPoseDetector.h"

#include <QTimer>

namespace {
constexpr int noPose = 3; // QSkeletonData::HandElse
}

class QSkeletonHandPoseDetectorPrivate
{
public:
    QSkeletonHandPoseDetectorPrivate()
    {
        detectionTimer.setInterval(32);
        resetTimer.setSingleShot(true);
        resetTimer.setInterval(150);
        holdOffTimer.setSingleShot(true);
        holdOffTimer.setInterval(2000);
    }

    QTimer detectionTimer; // runs while a detection is in progress
    QTimer resetTimer; // frame-gap watchdog of a running detection
    QTimer holdOffTimer; // runs after a completed detection
    int currentPose = noPose;
    int detectedPose = noPose;
    int mismatchCount = 0;
    int matchCount = 0;
    int tickCount = 0;
    int requiredTicks = 25;
    bool detected = false;
    bool enabled = true;
};

QSkeletonHandPoseDetector::QSkeletonHandPoseDetector(QObject *parent)
    : QObject(parent)
    , d_ptr(new QSkeletonHandPoseDetectorPrivate)
{
    Q_D(QSkeletonHandPoseDetector);
    connect(&d->detectionTimer, &QTimer::timeout, this,
            &QSkeletonHandPoseDetector::onDetectionTimerTimeout);
    connect(&d->resetTimer, &QTimer::timeout, this,
            &QSkeletonHandPoseDetector::onResetTimerTimeout);
    connect(&d->holdOffTimer, &QTimer::timeout, this, &QSkeletonHandPoseDetector::reset);
}

QSkeletonHandPoseDetector::~QSkeletonHandPoseDetector() = default;

bool QSkeletonHandPoseDetector::enabled() const
{
    Q_D(const QSkeletonHandPoseDetector);
    return d->enabled;
}

void QSkeletonHandPoseDetector::setEnabled(bool value)
{
    Q_D(QSkeletonHandPoseDetector);
    if (value == d->enabled)
        return;
    d->enabled = value;
    if (!value && d->detectionTimer.isActive()) {
        d->detectionTimer.stop();
        emit canceled(d->currentPose);
        reset();
    }
}

bool QSkeletonHandPoseDetector::isActive() const
{
    Q_D(const QSkeletonHandPoseDetector);
    return d->detectionTimer.isActive();
}

int QSkeletonHandPoseDetector::matchCount() const
{
    Q_D(const QSkeletonHandPoseDetector);
    return d->matchCount;
}

void QSkeletonHandPoseDetector::setHandPose(int handState)
{
    Q_D(QSkeletonHandPoseDetector);
    if (!d->enabled)
        return;

    if (d->detected) {
        if (handState == d->detectedPose)
            return;
        if (handState != noPose) {
            // another pose ends the hold-off at once
            d->holdOffTimer.stop();
            d->detected = false;
            d->detectedPose = noPose;
        }
    }

    if (d->detectionTimer.isActive()) {
        if (handState == d->currentPose) {
            ++d->matchCount;
        } else if (++d->mismatchCount > 2) {
            emit canceled(d->currentPose);
            reset();
        }
        d->resetTimer.start();
        return;
    }

    if (handState == noPose)
        return;
    d->currentPose = handState;
    d->detectionTimer.start();
    d->resetTimer.start();
    ++d->matchCount;
    emit started(d->currentPose);
}

void QSkeletonHandPoseDetector::onDetectionTimerTimeout()
{
    Q_D(QSkeletonHandPoseDetector);
    ++d->tickCount;
    if (d->tickCount > 5)
        emit progressed(int(double(d->tickCount - 6) / double(d->requiredTicks - 6) * 100.0));
    if (d->tickCount < d->requiredTicks || d->currentPose == noPose)
        return;

    d->detectedPose = d->currentPose;
    d->detectionTimer.stop();
    d->resetTimer.stop();
    const int pose = d->currentPose;
    d->currentPose = noPose;
    d->mismatchCount = 0;
    d->matchCount = 0;
    d->tickCount = 0;
    d->detected = true;
    d->holdOffTimer.start();
    emit progressed(100);
    emit completed(pose);
}

void QSkeletonHandPoseDetector::onResetTimerTimeout()
{
    Q_D(QSkeletonHandPoseDetector);
    emit canceled(d->currentPose);
    reset();
}

void QSkeletonHandPoseDetector::reset()
{
    Q_D(QSkeletonHandPoseDetector);
    d->detectionTimer.stop();
    d->resetTimer.stop();
    d->holdOffTimer.stop();
    d->currentPose = noPose;
    d->detected = false;
    d->detectedPose = noPose;
    d->mismatchCount = 0;
    d->matchCount = 0;
    d->tickCount = 0;
}
