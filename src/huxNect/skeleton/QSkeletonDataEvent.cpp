#include "QSkeletonDataEvent.h"

#include <QAtomicInt>

class QSkeletonDataEventPrivate
{
public:
    QSkeletonData data;
    QImage cameraImage;
    QImage depthImage;
    // raised the live counter in createEvent(), so lowers it when destroyed
    bool counted = false;
};

namespace {
QAtomicInt liveEvents;
} // namespace

QSkeletonDataEvent *QSkeletonDataEvent::createEvent(const QSkeletonData &data,
                                                    const QImage &cameraImage,
                                                    const QImage &depthImage)
{
    if (!liveEvents.testAndSetOrdered(0, 1))
        return nullptr;
    QSkeletonDataEvent *event = nullptr;
    try {
        event = new QSkeletonDataEvent(data, cameraImage, depthImage, EventType);
    } catch (...) {
        liveEvents.deref();
        throw;
    }
    event->d_func()->counted = true;
    return event;
}

int QSkeletonDataEvent::instanceCount()
{
    return liveEvents.loadAcquire();
}

QSkeletonDataEvent::QSkeletonDataEvent(const QSkeletonData &data, const QImage &cameraImage,
                                       const QImage &depthImage, QEvent::Type type)
    : QEvent(type)
    , d_ptr(new QSkeletonDataEventPrivate { data, cameraImage, depthImage, false })
{ }

QSkeletonDataEvent::~QSkeletonDataEvent()
{
    if (d_func()->counted)
        liveEvents.deref();
}

QSkeletonData QSkeletonDataEvent::skeletonData() const
{
    return d_func()->data;
}

QImage QSkeletonDataEvent::cameraImage() const
{
    return d_func()->cameraImage;
}

QImage QSkeletonDataEvent::depthImage() const
{
    return d_func()->depthImage;
}
