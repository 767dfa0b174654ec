#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

// Timing figures in both directions. Server to client: the server's clock and
// its latency estimate in decodeTime. Client to server: the echoed server clock
// with the client's mean frame backlog and decode time; a frameCount of -1.0
// asks for a key frame.
class TELVORACORE_EXPORT PingPacket : public IPacket
{
public:
    static constexpr float KeyFrameRequestFrameCount = -1.0f;

    PingPacket();

    qint64 serverTimestamp() const { return m_serverTimestamp; }
    void setServerTimestamp(qint64 timestamp) { m_serverTimestamp = timestamp; }
    float frameCount() const { return m_frameCount; }
    void setFrameCount(float frameCount) { m_frameCount = frameCount; }
    float decodeTime() const { return m_decodeTime; }
    void setDecodeTime(float milliseconds) { m_decodeTime = milliseconds; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    qint64 m_serverTimestamp = 0;
    float m_frameCount = 0;
    float m_decodeTime = 0;
};
