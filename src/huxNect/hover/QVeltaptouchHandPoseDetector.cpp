#include "QVeltaptouchHandPoseDetector.h"

#include "QVeltapTouchData.h"

#include <QTimer>

namespace {
constexpr int noPose = QVeltapTouchData::UnDetermined;
constexpr int detectionTickMs = 32;
constexpr int sampleGapMs = 150;
constexpr int holdOffMs = 2000;
constexpr int maximumMismatches = 2;
constexpr int silentTicks = 5; // progress is reported from the tick after these
} // namespace

class QVeltaptouchHandPoseDetectorPrivate
{
public:
    QTimer detectionTimer;
    QTimer gapTimer;
    QTimer holdOffTimer;
    int candidatePose = noPose;
    int completedPose = noPose;
    int mismatchCount = 0;
    int matchCount = 0;
    int tickCount = 0;
    int ticksToComplete = 25;
    bool holdOff = false;
    bool enabled = true;
};

QVeltaptouchHandPoseDetector::QVeltaptouchHandPoseDetector(QObject *parent)
    : QObject(parent)
    , d_ptr(new QVeltaptouchHandPoseDetectorPrivate)
{
    Q_D(QVeltaptouchHandPoseDetector);
    d->detectionTimer.setInterval(detectionTickMs);
    d->gapTimer.setInterval(sampleGapMs);
    d->gapTimer.setSingleShot(true);
    d->holdOffTimer.setInterval(holdOffMs);
    d->holdOffTimer.setSingleShot(true);
    connect(&d->detectionTimer, &QTimer::timeout, this,
            &QVeltaptouchHandPoseDetector::onDetectionTimerTimeout);
    connect(&d->gapTimer, &QTimer::timeout, this, &QVeltaptouchHandPoseDetector::reset);
    connect(&d->holdOffTimer, &QTimer::timeout, this, &QVeltaptouchHandPoseDetector::reset);
}

QVeltaptouchHandPoseDetector::~QVeltaptouchHandPoseDetector() = default;

bool QVeltaptouchHandPoseDetector::enabled() const
{
    Q_D(const QVeltaptouchHandPoseDetector);
    return d->enabled;
}

void QVeltaptouchHandPoseDetector::setEnabled(bool value)
{
    Q_D(QVeltaptouchHandPoseDetector);
    if (value == d->enabled)
        return;
    d->enabled = value;
    if (!value && d->detectionTimer.isActive()) {
        d->detectionTimer.stop();
        emit canceled(d->candidatePose);
        reset();
    }
}

bool QVeltaptouchHandPoseDetector::isActive() const
{
    Q_D(const QVeltaptouchHandPoseDetector);
    return d->detectionTimer.isActive();
}

int QVeltaptouchHandPoseDetector::matchCount() const
{
    Q_D(const QVeltaptouchHandPoseDetector);
    return d->matchCount;
}

void QVeltaptouchHandPoseDetector::setHandPose(int handState)
{
    Q_D(QVeltaptouchHandPoseDetector);
    if (!d->enabled)
        return;

    if (d->holdOff) {
        if (handState == d->completedPose)
            return;
        if (handState != noPose) {
            d->holdOffTimer.stop();
            d->holdOff = false;
            d->completedPose = noPose;
        }
    }

    if (d->detectionTimer.isActive()) {
        if (handState == d->candidatePose) {
            ++d->matchCount;
        } else if (++d->mismatchCount > maximumMismatches) {
            reset();
            return;
        }
        d->gapTimer.start();
        return;
    }

    if (handState == noPose)
        return;
    d->candidatePose = handState;
    d->detectionTimer.start();
    d->gapTimer.start();
    ++d->matchCount;
    emit started(d->candidatePose);
}

void QVeltaptouchHandPoseDetector::onDetectionTimerTimeout()
{
    Q_D(QVeltaptouchHandPoseDetector);
    ++d->tickCount;
    if (d->tickCount > silentTicks) {
        const double progress = double(d->tickCount - (silentTicks + 1))
            / double(d->ticksToComplete - (silentTicks + 1)) * 100.0;
        emit progressed(int(progress));
    }
    if (d->tickCount < d->ticksToComplete || d->candidatePose == noPose)
        return;

    const int detected = d->candidatePose;
    d->completedPose = detected;
    d->detectionTimer.stop();
    d->gapTimer.stop();
    d->candidatePose = noPose;
    d->mismatchCount = 0;
    d->matchCount = 0;
    d->tickCount = 0;
    d->holdOff = true;
    d->holdOffTimer.start();
    emit progressed(100);
    emit completed(detected);
}

void QVeltaptouchHandPoseDetector::reset()
{
    Q_D(QVeltaptouchHandPoseDetector);
    if (d->detectionTimer.isActive())
        emit canceled(d->candidatePose);
    d->detectionTimer.stop();
    d->gapTimer.stop();
    d->holdOffTimer.stop();
    d->candidatePose = noPose;
    d->completedPose = noPose;
    d->holdOff = false;
    d->mismatchCount = 0;
    d->matchCount = 0;
    d->tickCount = 0;
}
