#include "InputPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

#include <QEvent>
#include <QInputEvent>

#include <cmath>
#include <limits>

namespace {

constexpr int ModifierShift = 24;

short mapCoordinate(qreal offset, qreal scale, short coordinate)
{
    const double mapped = double(offset) + double(scale) * coordinate;
    // qBound() turns NaN into the lower bound, so the cast below is always defined
    return short(qBound(-32768.0, mapped, 32767.0));
}

} // namespace

InputPacket::InputPacket(e_PacketType type, const QInputEvent *event)
    : IPacket(type, qint64(event->timestamp()))
    , m_modifiers(static_cast<unsigned char>(uint(event->modifiers()) >> ModifierShift))
{ }

InputPacket::InputPacket(e_PacketType type, qint64 timestamp)
    : IPacket(type, timestamp)
    , m_modifiers(0)
{ }

Qt::KeyboardModifiers InputPacket::getQtModifiers() const
{
    return Qt::KeyboardModifiers(int(uint(m_modifiers) << ModifierShift));
}

void InputPacket::mapPositions(const QRectF &) { }

bool InputPacket::write(BinaryDeviceWriter &writer) const
{
    return writer.writeUInt8(m_modifiers);
}

bool InputPacket::read(BinaryDeviceReader &reader)
{
    bool ok = false;
    m_modifiers = reader.readUInt8(&ok);
    return ok;
}

void InputPacket::map(const QRectF &mapping, short &x, short &y)
{
    if (mapping.isNull())
        return;
    x = mapCoordinate(mapping.left(), mapping.width(), x);
    y = mapCoordinate(mapping.top(), mapping.height(), y);
}

short InputPacket::toWireCoordinate(qreal coordinate)
{
    const double truncated = std::trunc(double(coordinate));
    // Out of int range (or NaN) the conversion would be undefined; keep what
    // the x86 conversion gives there, the "integer indefinite" value, whose low
    // 16 bits are 0.
    if (!(truncated >= double(std::numeric_limits<int>::min())
          && truncated <= double(std::numeric_limits<int>::max())))
        return 0;
    return short(int(truncated));
}

short InputPacket::clampToShort(int value)
{
    return short(qBound(-32768, value, 32767));
}
