#include "QSkeletonDataScreenCoordinateMapper.h"

#include "huxMathHelper.h"

#include <QVector2D>
#include <cmath>
#include <limits>

class QSkeletonDataScreenCoordinateMapperPrivate
{
public:
    QSkeletonData::BodyPartType bodyPart = QSkeletonData::Head;
    double sensitivity = 1.0;
    double speedFactor = 1.0;
    QPointF initialPos;
    QPointF currentPos;
};

namespace {
// origin + fraction x extent, truncated toward zero, as a pixel coordinate
int toPixel(int origin, double fraction, int extent)
{
    if (std::isnan(fraction))
        return origin;
    const double value = std::trunc(double(origin) + fraction * double(extent));
    return int(huxMathHelper::clamp(value, double(std::numeric_limits<int>::min()),
                                    double(std::numeric_limits<int>::max())));
}
} // namespace

QSkeletonDataScreenCoordinateMapper::QSkeletonDataScreenCoordinateMapper(
    QSkeletonData::BodyPartType part, QObject *parent)
    : QObject(parent)
    , d_ptr(new QSkeletonDataScreenCoordinateMapperPrivate)
{
    Q_D(QSkeletonDataScreenCoordinateMapper);
    d->bodyPart = part;
}

QSkeletonDataScreenCoordinateMapper::~QSkeletonDataScreenCoordinateMapper() = default;

QPoint QSkeletonDataScreenCoordinateMapper::map(const QSkeletonData &data, const QRect &rect,
                                                bool clamp)
{
    Q_D(QSkeletonDataScreenCoordinateMapper);
    const double dt = double(data.timeStamp() - data.lastTimeStamp()) * 0.001;
    const QSkeletonDataPoint part = data.bodyPart(d->bodyPart);
    const QVector2D delta(part.pos() - part.lastPos());
    const bool finite = std::isfinite(delta.x()) && std::isfinite(delta.y());
    if (dt > 0.0 && part.confidence() >= 1.0 && part.lastConfidence() >= 1.0 && finite) {
        const float gain = float(accelerationMapping(double(delta.length()) / dt) * d->speedFactor);
        QPointF candidate = d->currentPos + (delta * gain).toPointF();
        if (clamp) {
            candidate.setX(huxMathHelper::clamp(candidate.x(), 0.0, 1.0));
            candidate.setY(huxMathHelper::clamp(candidate.y(), 0.0, 1.0));
        }
        d->currentPos = candidate;
    }
    return mapNormalizedToRect(d->currentPos, rect);
}

double QSkeletonDataScreenCoordinateMapper::accelerationMapping(double speed)
{
    Q_D(QSkeletonDataScreenCoordinateMapper);
    if (speed < 0.01)
        return 0.0;
    const double s = speed * d->sensitivity;
    return s < 1.0 ? s * s : 1.0;
}

QPoint QSkeletonDataScreenCoordinateMapper::mapNormalizedToRect(const QPointF &point,
                                                                const QRect &rect)
{
    return QPoint(toPixel(rect.left(), point.x(), rect.width()),
                  toPixel(rect.top(), point.y(), rect.height()));
}

QPoint QSkeletonDataScreenCoordinateMapper::mapNormalizedToRectClamped(const QPointF &point,
                                                                       const QRect &rect)
{
    const QPoint p = mapNormalizedToRect(point, rect);
    return QPoint(qBound(rect.left(), p.x(), rect.right()),
                  qBound(rect.top(), p.y(), rect.bottom()));
}

void QSkeletonDataScreenCoordinateMapper::setInitialPos(const QPointF &pos)
{
    Q_D(QSkeletonDataScreenCoordinateMapper);
    d->initialPos = pos;
    d->currentPos = pos;
}

QPointF QSkeletonDataScreenCoordinateMapper::initialPos() const
{
    Q_D(const QSkeletonDataScreenCoordinateMapper);
    return d->initialPos;
}

double QSkeletonDataScreenCoordinateMapper::sensitivity() const
{
    Q_D(const QSkeletonDataScreenCoordinateMapper);
    return d->sensitivity;
}

void QSkeletonDataScreenCoordinateMapper::setSensitivity(double value)
{
    Q_D(QSkeletonDataScreenCoordinateMapper);
    d->sensitivity = value;
}

double QSkeletonDataScreenCoordinateMapper::speedFactor() const
{
    Q_D(const QSkeletonDataScreenCoordinateMapper);
    return d->speedFactor;
}

void QSkeletonDataScreenCoordinateMapper::setSpeedFactor(double value)
{
    Q_D(QSkeletonDataScreenCoordinateMapper);
    d->speedFactor = value;
}
