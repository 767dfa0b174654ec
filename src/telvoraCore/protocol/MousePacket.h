#pragma once

#include "InputPacket.h"
#include "telvoraCore_export.h"

#include <QPointF>

class QMouseEvent;

// A mouse press, release, move or double click at a widget position.
class TELVORACORE_EXPORT MousePacket : public InputPacket
{
public:
    enum e_mouseType : quint8 {
        MousePressType = 0,
        MouseReleaseType = 1,
        MouseMoveType = 2,
        MouseDoubleClickType = 3,
    };

    MousePacket();
    // The position comes from QMouseEvent::x() and y(), which round.
    explicit MousePacket(QMouseEvent *event);
    // A left-button event at pos (truncated), without modifiers.
    MousePacket(const QPointF &pos, e_mouseType type);

    unsigned char mouseButton() const { return m_mouseButton; }
    unsigned char mouseButtons() const { return m_mouseButtons; }
    e_mouseType mouseType() const { return m_mouseType; }
    short mouseX() const { return m_mouseX; }
    short mouseY() const { return m_mouseY; }

    void mapPositions(const QRectF &mapping) override;
    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    quint8 m_mouseButton = 0;
    quint8 m_mouseButtons = 0;
    short m_mouseX = 0;
    short m_mouseY = 0;
    e_mouseType m_mouseType = MouseMoveType;
};
