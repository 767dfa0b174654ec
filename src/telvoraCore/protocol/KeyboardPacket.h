#pragma once

#include "InputPacket.h"
#include "telvoraCore_export.h"

class QKeyEvent;

// A key press or release: the Qt key code and, when the key has a text, the
// UCS-4 code point of its first character.
class TELVORACORE_EXPORT KeyboardPacket : public InputPacket
{
public:
    KeyboardPacket();
    explicit KeyboardPacket(QKeyEvent *event);

    bool isDown() const { return m_isDown; }
    void setIsDown(bool isDown) { m_isDown = isDown; }
    unsigned int keycode() const { return m_keycode; }
    void setKeycode(unsigned int keycode) { m_keycode = keycode; }
    unsigned int utfCharCode() const { return m_utfCharCode; }
    void setUtfCharCode(unsigned int utfCharCode) { m_utfCharCode = utfCharCode; }
    bool isUtfCharCodePresent() const { return m_utfCharCodePresent == 1; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    bool m_isDown = false;
    quint16 m_utfCharCodePresent = 1;
    quint32 m_keycode = 0;
    quint32 m_utfCharCode = 0;
};
