#include "huxDevicePixelMapping.h"

#include "MousePacket.h"
#include "TouchPacket.h"
#include "WheelPacket.h"

#include <QMouseEvent>
#include <QTouchEvent>
#include <QWheelEvent>

#include <cmath>

namespace {

// A native pixel comes back from Qt as its logical position, the pixel
// divided by the ratio; multiplied again it may lie a rounding error below
// the pixel, which must not make it the pixel before.
constexpr qreal PixelTolerance = 1e-6;

} // namespace

huxDevicePixelMapping::huxDevicePixelMapping(const QRectF &mapping, const QSizeF &logicalSize,
                                             const QSize &deviceSize)
    : m_mapping(mapping)
    , m_logicalSize(logicalSize)
    , m_deviceSize(deviceSize)
{ }

qreal huxDevicePixelMapping::mapCoordinate(qreal position, qreal offset, qreal scale,
                                           qreal logicalLength, int deviceLength) const
{
    const qreal pixel = std::floor(offset + scale * position + PixelTolerance);
    const bool inside = position >= 0 && position < logicalLength;
    if (inside && deviceLength > 0)
        return qBound(qreal(0), pixel, qreal(deviceLength - 1));
    return pixel;
}

QPointF huxDevicePixelMapping::map(const QPointF &position) const
{
    const bool scaled = !m_mapping.isNull();
    const qreal scaleX = scaled ? m_mapping.width() : 1;
    const qreal scaleY = scaled ? m_mapping.height() : 1;
    const qreal offsetX = scaled ? m_mapping.left() : 0;
    const qreal offsetY = scaled ? m_mapping.top() : 0;
    return QPointF(mapCoordinate(position.x(), offsetX, scaleX, m_logicalSize.width(),
                                 m_deviceSize.isValid() ? m_deviceSize.width() : 0),
                   mapCoordinate(position.y(), offsetY, scaleY, m_logicalSize.height(),
                                 m_deviceSize.isValid() ? m_deviceSize.height() : 0));
}

MousePacket *huxDevicePixelMapping::mousePacket(const QMouseEvent &event) const
{
    const QPointF position = map(event.localPos());
    QMouseEvent device(event.type(), position, position, event.screenPos(), event.button(),
                       event.buttons(), event.modifiers(), event.source());
    device.setTimestamp(event.timestamp());
    return new MousePacket(&device);
}

WheelPacket *huxDevicePixelMapping::wheelPacket(const QWheelEvent &event) const
{
    QWheelEvent device(map(event.position()), event.globalPosition(), event.pixelDelta(),
                       event.angleDelta(), event.buttons(), event.modifiers(), event.phase(),
                       event.inverted(), event.source());
    device.setTimestamp(event.timestamp());
    return new WheelPacket(&device);
}

TouchPacket *huxDevicePixelMapping::touchPacket(const QTouchEvent &event) const
{
    QList<QTouchEvent::TouchPoint> points = event.touchPoints();
    for (QTouchEvent::TouchPoint &point : points) {
        point.setPos(map(point.pos()));
        point.setLastPos(map(point.lastPos()));
        point.setStartPos(map(point.startPos()));
    }
    QTouchEvent device(event.type(), event.device(), event.modifiers(), event.touchPointStates(),
                       points);
    device.setTimestamp(event.timestamp());
    return new TouchPacket(&device);
}
