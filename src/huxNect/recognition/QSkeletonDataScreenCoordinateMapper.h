#pragma once

#include "QSkeletonData.h"
#include "huxNect_export.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QScopedPointer>

class QSkeletonDataScreenCoordinateMapperPrivate;

/*!
 * Moves a pointer with one body part the way an accelerated mouse does:
 * every frame the part's 2-D displacement since the previous frame, scaled
 * by a gain that grows with its speed, moves a normalised pointer position
 * (0..1 per axis), which is then mapped into a rectangle of pixels.
 *
 * The position carries over from frame to frame and is placed only by
 * setInitialPos(). GUI thread.
 */
class HUXNECT_EXPORT QSkeletonDataScreenCoordinateMapper : public QObject
{
    Q_OBJECT
public:
    explicit QSkeletonDataScreenCoordinateMapper(QSkeletonData::BodyPartType part,
                                                 QObject *parent = nullptr);
    ~QSkeletonDataScreenCoordinateMapper() override;

    // Advances the pointer with the frame and returns it in `rect`. The
    // pointer moves only when time went on since the last frame and the part
    // is fully tracked (confidence 1) now and then; a displacement that is
    // not a number leaves it too. With `clamp` the pointer stays within 0..1.
    QPoint map(const QSkeletonData &data, const QRect &rect, bool clamp);

    // the gain for a speed in normalised units per second: 0 below 0.01,
    // then (speed x sensitivity) squared, at most 1
    double accelerationMapping(double speed);

    // rect's left + x x width and top + y x height, truncated toward zero;
    // a coordinate that is not a number gives the rectangle's edge, and the
    // result saturates at the integer range
    static QPoint mapNormalizedToRect(const QPointF &point, const QRect &rect);
    // the same, kept within the rectangle's pixels (right() and bottom() inclusive)
    static QPoint mapNormalizedToRectClamped(const QPointF &point, const QRect &rect);

    // places the pointer
    void setInitialPos(const QPointF &pos);
    QPointF initialPos() const;
    double sensitivity() const;
    void setSensitivity(double value);
    double speedFactor() const;
    void setSpeedFactor(double value);

private:
    Q_DECLARE_PRIVATE(QSkeletonDataScreenCoordinateMapper)
    QScopedPointer<QSkeletonDataScreenCoordinateMapperPrivate> d_ptr;
};
