#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

#include <QString>

// The server's notice to the client that shares a session (its first client,
// the master) that another client joined or left the session, with the number
// of clients in the session after the change, the master included, and from
// ViewerNameStreamVersion on the user name that client logged in with (empty
// for a broker without login). Sent on the master's input connection, and
// only to clients of FirstStreamVersion or later: older readers take its type
// for a corrupted stream.
class TELVORACORE_EXPORT ViewerPacket : public IPacket
{
public:
    enum ViewerChange : quint16 {
        ViewerJoined = 1,
        ViewerLeft = 2,
    };

    // The first stream version whose readers know this packet.
    static constexpr int FirstStreamVersion = AdmissionStreamVersion;
    // The longest user name the packet carries, in UTF-8 bytes.
    static constexpr int MaxUserNameBytes = 1024;

    ViewerPacket();

    // Whether a packet written or read at streamVersion carries the user name.
    static bool carriesUserName(int streamVersion);

    // A ViewerChange value; 0 in a new packet.
    quint16 change() const { return m_change; }
    void setChange(quint16 change) { m_change = change; }
    quint16 viewerCount() const { return m_viewerCount; }
    void setViewerCount(quint16 count) { m_viewerCount = count; }
    // Empty when the viewer logged in with none, or the stream version has no such field.
    QString userName() const { return m_userName; }
    void setUserName(const QString &userName) { m_userName = userName; }

    // -1 at a version with the name when the name is longer than MaxUserNameBytes.
    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    quint16 m_change = 0;
    quint16 m_viewerCount = 0;
    QString m_userName;
};
