#pragma once

#include "InputPacket.h"
#include "telvoraCore_export.h"

#include <QList>
#include <QTouchEvent>

// A touch event with its points. The point count goes on the wire as 16 bits,
// so a packet with more than 65535 points cannot be written.
class TELVORACORE_EXPORT TouchPacket : public InputPacket
{
public:
    enum e_touchType : quint8 {
        TouchBeginType = 1,
        TouchCancelType = 2,
        TouchEndType = 3,
        TouchUpdateType = 4,
    };

    struct Position
    {
        short x = 0;
        short y = 0;
    };

    // One touch point as it travels: 20 bytes on the wire.
    struct TouchPoint
    {
        int id = 0;
        Position pos;
        Position lastPos;
        Position startPos;
        Qt::TouchPointStates state;
        // pressure 0.0..1.0 scaled to 0..65535
        quint16 pressure = 0;
    };

    static constexpr int MaxTouchPointCount = 0xFFFF;

    TouchPacket();
    explicit TouchPacket(QTouchEvent *event);
    // Points of a synthesized sequence; each point's state becomes the
    // packet's state, which follows the type.
    TouchPacket(const QList<QTouchEvent::TouchPoint> &points, e_touchType type);

    const QList<TouchPoint> &touchPoints() const { return m_touchPoints; }
    Qt::TouchPointStates touchStates() const { return m_touchStates; }
    e_touchType touchType() const { return m_touchType; }
    void setTouchType(e_touchType type) { m_touchType = type; }

    void mapPositions(const QRectF &mapping) override;
    // -1 when there are more points than the 16-bit count can hold.
    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    void appendPoints(const QList<QTouchEvent::TouchPoint> &points);

    e_touchType m_touchType = e_touchType(0);
    Qt::TouchPointStates m_touchStates;
    QList<TouchPoint> m_touchPoints;
};

Q_DECLARE_TYPEINFO(TouchPacket::TouchPoint, Q_MOVABLE_TYPE);
