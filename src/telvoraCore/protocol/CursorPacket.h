#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

// A cursor change of the server's host: the framework cursor manager's cursor
// type and its action (0 set, 1 change, 2 restore).
class TELVORACORE_EXPORT CursorPacket : public IPacket
{
public:
    CursorPacket();

    unsigned short cursorType() const { return m_cursorType; }
    void setCursorType(unsigned short type) { m_cursorType = type; }
    unsigned short actionType() const { return m_actionType; }
    void setActionType(unsigned short action) { m_actionType = action; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    quint16 m_cursorType = 0;
    quint16 m_actionType = 2;
};
