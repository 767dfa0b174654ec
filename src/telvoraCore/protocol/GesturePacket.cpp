#include "GesturePacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"
#include "telvoraCoreLogging.h"

#include <QNativeGestureEvent>
#include <QWheelEvent>

namespace {

constexpr int GesturePacketSize = 36;

void warnUnlessType(const QEvent *event, QEvent::Type expected)
{
    if (event->type() != expected)
        qCWarning(lcTelvoraCore) << "Unexpected event type";
}

quint16 gestureTypeOf(Qt::ScrollPhase phase)
{
    switch (phase) {
    case Qt::ScrollBegin:
        return Qt::BeginNativeGesture;
    case Qt::ScrollEnd:
        return Qt::EndNativeGesture;
    default:
        return Qt::PanNativeGesture;
    }
}

} // namespace

GesturePacket::GesturePacket()
    : InputPacket(GesturePacketType, qint64(0))
{ }

GesturePacket::GesturePacket(QNativeGestureEvent *event)
    : InputPacket(GesturePacketType, event)
    , m_gestureType(quint16(event->gestureType()))
    , m_value(float(event->value()))
    , m_posX(toWireCoordinate(event->localPos().x()))
    , m_posY(toWireCoordinate(event->localPos().y()))
    , m_screenPosX(toWireCoordinate(event->screenPos().x()))
    , m_screenPosY(toWireCoordinate(event->screenPos().y()))
    , m_windowPosX(toWireCoordinate(event->windowPos().x()))
    , m_windowPosY(toWireCoordinate(event->windowPos().y()))
{
    warnUnlessType(event, QEvent::NativeGesture);
}

GesturePacket::GesturePacket(QWheelEvent *event)
    : InputPacket(GesturePacketType, event)
    , m_gestureType(gestureTypeOf(event->phase()))
    , m_deltaPixelsX(toWireCoordinate(event->pixelDelta().x()))
    , m_deltaPixelsY(toWireCoordinate(event->pixelDelta().y()))
{
    warnUnlessType(event, QEvent::Wheel);
    // pos() and globalPos() round the position
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QPoint pos = event->pos();
    const QPoint globalPos = event->globalPos();
    QT_WARNING_POP
    m_posX = m_windowPosX = toWireCoordinate(pos.x());
    m_posY = m_windowPosY = toWireCoordinate(pos.y());
    m_screenPosX = toWireCoordinate(globalPos.x());
    m_screenPosY = toWireCoordinate(globalPos.y());
}

void GesturePacket::mapPositions(const QRectF &mapping)
{
    map(mapping, m_posX, m_posY);
    map(mapping, m_windowPosX, m_windowPosY);
    map(mapping, m_screenPosX, m_screenPosY);
}

int GesturePacket::packetSizeInBytes(int) const
{
    return GesturePacketSize;
}

bool GesturePacket::write(BinaryDeviceWriter &writer) const
{
    return InputPacket::write(writer) && writer.writeUInt16(m_gestureType)
        && writer.writeFloat(m_value) && writer.writeInt16(m_deltaPixelsX)
        && writer.writeInt16(m_deltaPixelsY) && writer.writeInt16(m_posX)
        && writer.writeInt16(m_posY) && writer.writeInt16(m_screenPosX)
        && writer.writeInt16(m_screenPosY) && writer.writeInt16(m_windowPosX)
        && writer.writeInt16(m_windowPosY);
}

bool GesturePacket::read(BinaryDeviceReader &reader)
{
    return InputPacket::read(reader) && reader.readInto(m_gestureType) && reader.readInto(m_value)
        && reader.readInto(m_deltaPixelsX) && reader.readInto(m_deltaPixelsY)
        && reader.readInto(m_posX) && reader.readInto(m_posY) && reader.readInto(m_screenPosX)
        && reader.readInto(m_screenPosY) && reader.readInto(m_windowPosX)
        && reader.readInto(m_windowPosY);
}
