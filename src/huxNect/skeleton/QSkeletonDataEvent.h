#pragma once

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QEvent>
#include <QImage>
#include <QScopedPointer>

class QSkeletonDataEventPrivate;

/*!
 * Carries one selected skeleton, with the camera and depth images of its
 * frame, from a sensor worker's thread to the skeleton data controller in the
 * GUI thread (event type 2000).
 *
 * createEvent() allows at most one such event alive in the process at a
 * time: while one exists it returns null and the worker drops its frame, so
 * a busy GUI thread never piles frames up. Qt deletes a posted event after
 * delivery, which allows the next one. An event that is created and never
 * posted or deleted blocks every further one.
 *
 * Events built otherwise (the protected constructor, for subclasses) are not
 * counted and never affect createEvent().
 */
class HUXNECT_EXPORT QSkeletonDataEvent : public QEvent
{
public:
    static constexpr QEvent::Type EventType = QEvent::Type(2000);

    // Thread-safe: of two racing callers exactly one gets an event. Null
    // while an earlier event is alive. The event holds copies of the values.
    static QSkeletonDataEvent *createEvent(const QSkeletonData &data, const QImage &cameraImage,
                                           const QImage &depthImage);
    // the number of live events made by createEvent(): 0 or 1
    static int instanceCount();

    ~QSkeletonDataEvent() override;

    QSkeletonData skeletonData() const;
    QImage cameraImage() const;
    QImage depthImage() const;

protected:
    QSkeletonDataEvent(const QSkeletonData &data, const QImage &cameraImage,
                       const QImage &depthImage, QEvent::Type type);

private:
    Q_DISABLE_COPY(QSkeletonDataEvent)
    QScopedPointer<QSkeletonDataEventPrivate> d_ptr;
    Q_DECLARE_PRIVATE(QSkeletonDataEvent)
};
