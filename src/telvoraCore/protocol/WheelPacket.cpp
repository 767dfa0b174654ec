#include "WheelPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"
#include "telvoraCoreLogging.h"

#include <QWheelEvent>

namespace {
constexpr int WheelPacketSize = 30;
}

WheelPacket::WheelPacket()
    : InputPacket(WheelPacketType, qint64(0))
{ }

WheelPacket::WheelPacket(QWheelEvent *event)
    : InputPacket(WheelPacketType, event)
{
    if (event->type() != QEvent::Wheel)
        qCWarning(lcTelvoraCore) << "Unexpected event type";
    m_mouseButtons = quint16(event->buttons());
    // x() and y() truncate the position, where position().toPoint() would round;
    // receivers expect the truncated values.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    m_posX = toWireCoordinate(event->x());
    m_posY = toWireCoordinate(event->y());
    QT_WARNING_POP
    m_angleDeltaX = clampToShort(event->angleDelta().x());
    m_angleDeltaY = clampToShort(event->angleDelta().y());
    m_pixelDeltaX = clampToShort(event->pixelDelta().x());
    m_pixelDeltaY = clampToShort(event->pixelDelta().y());
    m_scrollPhase = quint16(event->phase());
}

int WheelPacket::packetSizeInBytes(int) const
{
    return WheelPacketSize;
}

bool WheelPacket::write(BinaryDeviceWriter &writer) const
{
    return InputPacket::write(writer) && writer.writeUInt16(m_mouseButtons)
        && writer.writeInt16(m_posX) && writer.writeInt16(m_posY)
        && writer.writeInt16(m_angleDeltaX) && writer.writeInt16(m_angleDeltaY)
        && writer.writeInt16(m_pixelDeltaX) && writer.writeInt16(m_pixelDeltaY)
        && writer.writeUInt16(m_scrollPhase);
}

bool WheelPacket::read(BinaryDeviceReader &reader)
{
    return InputPacket::read(reader) && reader.readInto(m_mouseButtons) && reader.readInto(m_posX)
        && reader.readInto(m_posY) && reader.readInto(m_angleDeltaX)
        && reader.readInto(m_angleDeltaY) && reader.readInto(m_pixelDeltaX)
        && reader.readInto(m_pixelDeltaY) && reader.readInto(m_scrollPhase);
}
