#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

// The server's notice that the session ends, with the reason.
class TELVORACORE_EXPORT QuitPacket : public IPacket
{
public:
    enum QuitReason : quint16 {
        QuitOnInactivity = 1, // the server's inactivity time-out closed the session
        QuitOnMasterLeft = 2, // the client that shared the session left
        QuitOnSessionFull = 3, // the session has as many clients as it takes: this one was refused
    };

    QuitPacket();

    quint16 quitReason() const { return m_quitReason; }
    void setQuitReason(quint16 reason) { m_quitReason = reason; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    quint16 m_quitReason = 0;
};
