#include "MousePacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"
#include "telvoraCoreLogging.h"

#include <QMouseEvent>

namespace {

constexpr int MousePacketSize = 21;

MousePacket::e_mouseType mouseTypeOf(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        return MousePacket::MousePressType;
    case QEvent::MouseButtonRelease:
        return MousePacket::MouseReleaseType;
    case QEvent::MouseButtonDblClick:
        return MousePacket::MouseDoubleClickType;
    case QEvent::MouseMove:
        return MousePacket::MouseMoveType;
    default:
        qCWarning(lcTelvoraCore) << "Mouse type not handled";
        return MousePacket::MouseMoveType;
    }
}

} // namespace

MousePacket::MousePacket()
    : InputPacket(MousePacketType, qint64(0))
{ }

MousePacket::MousePacket(QMouseEvent *event)
    : InputPacket(MousePacketType, event)
    , m_mouseButton(quint8(event->button()))
    , m_mouseButtons(quint8(event->buttons()))
    , m_mouseX(toWireCoordinate(event->x()))
    , m_mouseY(toWireCoordinate(event->y()))
    , m_mouseType(mouseTypeOf(event))
{ }

MousePacket::MousePacket(const QPointF &pos, e_mouseType type)
    : InputPacket(MousePacketType, qint64(0))
    , m_mouseButton(quint8(Qt::LeftButton))
    , m_mouseX(toWireCoordinate(pos.x()))
    , m_mouseY(toWireCoordinate(pos.y()))
    , m_mouseType(type)
{ }

void MousePacket::mapPositions(const QRectF &mapping)
{
    map(mapping, m_mouseX, m_mouseY);
}

int MousePacket::packetSizeInBytes(int) const
{
    return MousePacketSize;
}

bool MousePacket::write(BinaryDeviceWriter &writer) const
{
    return InputPacket::write(writer) && writer.writeUInt8(m_mouseButton)
        && writer.writeUInt8(m_mouseButtons) && writer.writeInt16(m_mouseX)
        && writer.writeInt16(m_mouseY) && writer.writeUInt8(m_mouseType);
}

bool MousePacket::read(BinaryDeviceReader &reader)
{
    return InputPacket::read(reader) && reader.readInto(m_mouseButton)
        && reader.readInto(m_mouseButtons) && reader.readInto(m_mouseX) && reader.readInto(m_mouseY)
        && reader.readInto(m_mouseType);
}
