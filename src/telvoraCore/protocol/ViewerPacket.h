#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

// The server's notice to the client that shares a session (its first client,
// the master) that another client joined or left the session, with the number
// of clients in the session after the change, the master included. Sent on
// the master's input connection, and only to clients of FirstStreamVersion or
// later: older readers take its type for a corrupted stream.
class TELVORACORE_EXPORT ViewerPacket : public IPacket
{
public:
    enum ViewerChange : quint16 {
        ViewerJoined = 1,
        ViewerLeft = 2,
    };

    // The first stream version whose readers know this packet.
    static constexpr int FirstStreamVersion = AdmissionStreamVersion;

    ViewerPacket();

    // A ViewerChange value; 0 in a new packet.
    quint16 change() const { return m_change; }
    void setChange(quint16 change) { m_change = change; }
    quint16 viewerCount() const { return m_viewerCount; }
    void setViewerCount(quint16 count) { m_viewerCount = count; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    quint16 m_change = 0;
    quint16 m_viewerCount = 0;
};
