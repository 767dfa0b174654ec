#pragma once

#include "InputPacket.h"
#include "telvoraCore_export.h"

class QNativeGestureEvent;
class QWheelEvent;

// A native gesture (zoom, rotate, swipe, ...) of a touch pad or touch screen.
class TELVORACORE_EXPORT GesturePacket : public InputPacket
{
public:
    GesturePacket();
    // Positions from localPos(), screenPos() and windowPos(), truncated.
    explicit GesturePacket(QNativeGestureEvent *event);
    // A scroll phase as a begin, pan or end gesture; positions from pos() and
    // globalPos(), which round.
    explicit GesturePacket(QWheelEvent *event);

    unsigned short gestureType() const { return m_gestureType; }
    float value() const { return m_value; }
    short deltaPixelsX() const { return m_deltaPixelsX; }
    short deltaPixelsY() const { return m_deltaPixelsY; }
    short posX() const { return m_posX; }
    short posY() const { return m_posY; }
    short screenPosX() const { return m_screenPosX; }
    short screenPosY() const { return m_screenPosY; }
    short windowPosX() const { return m_windowPosX; }
    short windowPosY() const { return m_windowPosY; }

    void mapPositions(const QRectF &mapping) override;
    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    quint16 m_gestureType = 0;
    float m_value = 0;
    short m_deltaPixelsX = 0;
    short m_deltaPixelsY = 0;
    short m_posX = 0;
    short m_posY = 0;
    short m_screenPosX = 0;
    short m_screenPosY = 0;
    short m_windowPosX = 0;
    short m_windowPosY = 0;
};
