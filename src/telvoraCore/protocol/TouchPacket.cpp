#include "TouchPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"
#include "telvoraCoreLogging.h"

namespace {

constexpr int TouchPacketBaseSize = 19;
constexpr int TouchPointSize = 20;
constexpr double PressureScale = 65535.0;

TouchPacket::e_touchType touchTypeOf(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
        return TouchPacket::TouchBeginType;
    case QEvent::TouchUpdate:
        return TouchPacket::TouchUpdateType;
    case QEvent::TouchEnd:
        return TouchPacket::TouchEndType;
    case QEvent::TouchCancel:
        return TouchPacket::TouchCancelType;
    default:
        qCDebug(lcTelvoraCore) << "Unknown touch event type " << event->type();
        return TouchPacket::e_touchType(0);
    }
}

Qt::TouchPointStates statesOf(TouchPacket::e_touchType type)
{
    switch (type) {
    case TouchPacket::TouchBeginType:
        return Qt::TouchPointPressed;
    case TouchPacket::TouchUpdateType:
        return Qt::TouchPointMoved;
    default:
        return Qt::TouchPointReleased;
    }
}

quint16 wirePressure(qreal pressure)
{
    // qBound() maps NaN to the lower bound
    return quint16(qBound(0.0, double(pressure) * PressureScale, PressureScale) + 0.5);
}

bool writePosition(BinaryDeviceWriter &writer, const TouchPacket::Position &position)
{
    return writer.writeInt16(position.x) && writer.writeInt16(position.y);
}

bool readPosition(BinaryDeviceReader &reader, TouchPacket::Position &position)
{
    return reader.readInto(position.x) && reader.readInto(position.y);
}

} // namespace

TouchPacket::TouchPacket()
    : InputPacket(TouchPacketType, qint64(0))
{ }

TouchPacket::TouchPacket(QTouchEvent *event)
    : InputPacket(TouchPacketType, event)
    , m_touchType(touchTypeOf(event))
    , m_touchStates(event->touchPointStates())
{
    appendPoints(event->touchPoints());
}

TouchPacket::TouchPacket(const QList<QTouchEvent::TouchPoint> &points, e_touchType type)
    : InputPacket(TouchPacketType, qint64(0))
    , m_touchType(type)
    , m_touchStates(statesOf(type))
{
    appendPoints(points);
    for (TouchPoint &point : m_touchPoints)
        point.state = m_touchStates;
}

void TouchPacket::appendPoints(const QList<QTouchEvent::TouchPoint> &points)
{
    m_touchPoints.reserve(points.size());
    for (const QTouchEvent::TouchPoint &source : points) {
        TouchPoint point;
        point.id = source.id();
        point.pos = { toWireCoordinate(source.pos().x()), toWireCoordinate(source.pos().y()) };
        point.lastPos = { toWireCoordinate(source.lastPos().x()),
                          toWireCoordinate(source.lastPos().y()) };
        point.startPos = { toWireCoordinate(source.startPos().x()),
                           toWireCoordinate(source.startPos().y()) };
        point.state = source.state();
        point.pressure = wirePressure(source.pressure());
        m_touchPoints.append(point);
    }
}

void TouchPacket::mapPositions(const QRectF &mapping)
{
    for (TouchPoint &point : m_touchPoints) {
        map(mapping, point.pos.x, point.pos.y);
        map(mapping, point.lastPos.x, point.lastPos.y);
        map(mapping, point.startPos.x, point.startPos.y);
    }
}

int TouchPacket::packetSizeInBytes(int) const
{
    if (m_touchPoints.size() > MaxTouchPointCount)
        return -1;
    return TouchPacketBaseSize + TouchPointSize * m_touchPoints.size();
}

bool TouchPacket::write(BinaryDeviceWriter &writer) const
{
    // never a truncated count (writePacket() refuses such a packet before its header)
    if (m_touchPoints.size() > MaxTouchPointCount)
        return false;
    if (!InputPacket::write(writer) || !writer.writeUInt8(m_touchType)
        || !writer.writeUInt16(quint16(m_touchStates))
        || !writer.writeUInt16(quint16(m_touchPoints.size())))
        return false;
    for (const TouchPoint &point : m_touchPoints) {
        if (!writer.writeInt(point.id) || !writePosition(writer, point.pos)
            || !writePosition(writer, point.lastPos) || !writePosition(writer, point.startPos)
            || !writer.writeUInt16(quint16(point.state)) || !writer.writeUInt16(point.pressure))
            return false;
    }
    return true;
}

bool TouchPacket::read(BinaryDeviceReader &reader)
{
    m_touchPoints.clear();
    quint16 states = 0;
    quint16 count = 0;
    if (!InputPacket::read(reader) || !reader.readInto(m_touchType) || !reader.readInto(states)
        || !reader.readInto(count))
        return false;
    m_touchStates = Qt::TouchPointStates(int(states));
    for (int i = 0; i < count; ++i) {
        TouchPoint point;
        quint16 state = 0;
        if (!reader.readInto(point.id) || !readPosition(reader, point.pos)
            || !readPosition(reader, point.lastPos) || !readPosition(reader, point.startPos)
            || !reader.readInto(state) || !reader.readInto(point.pressure))
            return false;
        point.state = Qt::TouchPointStates(int(state));
        m_touchPoints.append(point);
    }
    return true;
}
