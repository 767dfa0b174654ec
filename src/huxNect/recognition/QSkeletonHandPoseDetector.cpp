#include "QSkeletonHandPoseDetector.h"

#include "QSkeletonData.h"
#include "huxHandPoseDebouncer.h"

class QSkeletonHandPoseDetectorPrivate
{
public:
    // a gap after a cancelled detection is announced again, as canceled(HandElse)
    huxHandPoseDebouncer debouncer { QSkeletonData::HandElse,
                                     huxHandPoseDebouncer::GapReport::Always };
};

QSkeletonHandPoseDetector::QSkeletonHandPoseDetector(QObject *parent)
    : QObject(parent)
    , d_ptr(new QSkeletonHandPoseDetectorPrivate)
{
    Q_D(QSkeletonHandPoseDetector);
    huxHandPoseDebouncer *debouncer = &d->debouncer;
    connect(debouncer, &huxHandPoseDebouncer::started, this, &QSkeletonHandPoseDetector::started);
    connect(debouncer, &huxHandPoseDebouncer::progressed, this,
            &QSkeletonHandPoseDetector::progressed);
    connect(debouncer, &huxHandPoseDebouncer::canceled, this, &QSkeletonHandPoseDetector::canceled);
    connect(debouncer, &huxHandPoseDebouncer::completed, this,
            &QSkeletonHandPoseDetector::completed);
}

QSkeletonHandPoseDetector::~QSkeletonHandPoseDetector() = default;

bool QSkeletonHandPoseDetector::enabled() const
{
    Q_D(const QSkeletonHandPoseDetector);
    return d->debouncer.enabled();
}

void QSkeletonHandPoseDetector::setEnabled(bool value)
{
    Q_D(QSkeletonHandPoseDetector);
    d->debouncer.setEnabled(value);
}

bool QSkeletonHandPoseDetector::isActive() const
{
    Q_D(const QSkeletonHandPoseDetector);
    return d->debouncer.isActive();
}

int QSkeletonHandPoseDetector::matchCount() const
{
    Q_D(const QSkeletonHandPoseDetector);
    return d->debouncer.matchCount();
}

void QSkeletonHandPoseDetector::setHandPose(int handState)
{
    Q_D(QSkeletonHandPoseDetector);
    d->debouncer.setHandPose(handState);
}

void QSkeletonHandPoseDetector::onDetectionTimerTimeout()
{
    Q_D(QSkeletonHandPoseDetector);
    d->debouncer.tick();
}

void QSkeletonHandPoseDetector::onResetTimerTimeout()
{
    Q_D(QSkeletonHandPoseDetector);
    d->debouncer.abandon();
}

void QSkeletonHandPoseDetector::reset()
{
    Q_D(QSkeletonHandPoseDetector);
    d->debouncer.clear();
}
