#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

#include <QRectF>
#include <Qt>

class QInputEvent;

// Base of the packets that carry user input. Every input body starts with the
// keyboard modifiers of the event, shifted right by 24 bits into one byte
// (Shift 0x02, Control 0x04, Alt 0x08, Meta 0x10, Keypad 0x20, group switch 0x40).
class TELVORACORE_EXPORT InputPacket : public IPacket
{
public:
    unsigned char modifiers() const { return m_modifiers; }
    void setModifiers(unsigned char modifiers) { m_modifiers = modifiers; }
    Qt::KeyboardModifiers getQtModifiers() const;

    // Rewrites the packet's positions through map(); packets without positions
    // that must follow the mapping keep this empty version.
    virtual void mapPositions(const QRectF &mapping);

protected:
    InputPacket(e_PacketType type, const QInputEvent *event);
    InputPacket(e_PacketType type, qint64 timestamp);

    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

    // The mapping rectangle is an offset and a scale: x' = left + width * x,
    // y' = top + height * y, clamped to 16 bits and truncated. A null rectangle
    // changes nothing.
    static void map(const QRectF &mapping, short &x, short &y);

    // A coordinate as it goes on the wire: truncated toward zero to an int,
    // then its low 16 bits.
    static short toWireCoordinate(qreal coordinate);
    static short toWireCoordinate(int coordinate) { return short(coordinate); }
    // A delta as it goes on the wire: clamped to the 16-bit range.
    static short clampToShort(int value);

private:
    unsigned char m_modifiers;
};
