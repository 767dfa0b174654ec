#include "QVeltaptouchHandPoseDetector.h"

#include "QVeltapTouchData.h"
#include "huxHandPoseDebouncer.h"

class QVeltaptouchHandPoseDetectorPrivate
{
public:
    huxHandPoseDebouncer debouncer { QVeltapTouchData::UnDetermined };
};

QVeltaptouchHandPoseDetector::QVeltaptouchHandPoseDetector(QObject *parent)
    : QObject(parent)
    , d_ptr(new QVeltaptouchHandPoseDetectorPrivate)
{
    Q_D(QVeltaptouchHandPoseDetector);
    huxHandPoseDebouncer *debouncer = &d->debouncer;
    connect(debouncer, &huxHandPoseDebouncer::started, this,
            &QVeltaptouchHandPoseDetector::started);
    connect(debouncer, &huxHandPoseDebouncer::progressed, this,
            &QVeltaptouchHandPoseDetector::progressed);
    connect(debouncer, &huxHandPoseDebouncer::canceled, this,
            &QVeltaptouchHandPoseDetector::canceled);
    connect(debouncer, &huxHandPoseDebouncer::completed, this,
            &QVeltaptouchHandPoseDetector::completed);
}

QVeltaptouchHandPoseDetector::~QVeltaptouchHandPoseDetector() = default;

bool QVeltaptouchHandPoseDetector::enabled() const
{
    Q_D(const QVeltaptouchHandPoseDetector);
    return d->debouncer.enabled();
}

void QVeltaptouchHandPoseDetector::setEnabled(bool value)
{
    Q_D(QVeltaptouchHandPoseDetector);
    d->debouncer.setEnabled(value);
}

bool QVeltaptouchHandPoseDetector::isActive() const
{
    Q_D(const QVeltaptouchHandPoseDetector);
    return d->debouncer.isActive();
}

int QVeltaptouchHandPoseDetector::matchCount() const
{
    Q_D(const QVeltaptouchHandPoseDetector);
    return d->debouncer.matchCount();
}

void QVeltaptouchHandPoseDetector::setHandPose(int handState)
{
    Q_D(QVeltaptouchHandPoseDetector);
    d->debouncer.setHandPose(handState);
}

void QVeltaptouchHandPoseDetector::onDetectionTimerTimeout()
{
    Q_D(QVeltaptouchHandPoseDetector);
    d->debouncer.tick();
}

void QVeltaptouchHandPoseDetector::reset()
{
    Q_D(QVeltaptouchHandPoseDetector);
    d->debouncer.cancel();
}
