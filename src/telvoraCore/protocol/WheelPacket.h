#pragma once

#include "InputPacket.h"
#include "telvoraCore_export.h"

class QWheelEvent;

// A wheel or touch-pad scroll. Its position is never rewritten by mapPositions().
class TELVORACORE_EXPORT WheelPacket : public InputPacket
{
public:
    WheelPacket();
    // The position comes from QWheelEvent::x() and y(), which truncate; the
    // deltas are clamped to 16 bits.
    explicit WheelPacket(QWheelEvent *event);

    unsigned short mouseButtons() const { return m_mouseButtons; }
    short posX() const { return m_posX; }
    short posY() const { return m_posY; }
    short angleDeltaX() const { return m_angleDeltaX; }
    short angleDeltaY() const { return m_angleDeltaY; }
    short pixelDeltaX() const { return m_pixelDeltaX; }
    short pixelDeltaY() const { return m_pixelDeltaY; }
    int scrollPhase() const { return m_scrollPhase; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    quint16 m_mouseButtons = 0;
    short m_posX = 0;
    short m_posY = 0;
    short m_angleDeltaX = 0;
    short m_angleDeltaY = 0;
    short m_pixelDeltaX = 0;
    short m_pixelDeltaY = 0;
    quint16 m_scrollPhase = Qt::ScrollUpdate;
};
