#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

#include <QUuid>

// Opens each connection of a client: which stream it carries, the client's UUID
// (the same on both connections, so the server can pair them) and the client's
// frame-rate and bandwidth wishes. From stream version 124 on it also carries
// the stream version the client speaks; a legacy header is 4 bytes shorter.
class TELVORACORE_EXPORT HeaderPacket : public IPacket
{
public:
    HeaderPacket();

    // Size of a header of the newest version, the larger of the two.
    static constexpr int LargestPacketSizeInBytes = 44;

    e_StreamType streamType() const { return m_streamType; }
    void setStreamType(e_StreamType type) { m_streamType = type; }
    const QUuid &clientUuid() const { return m_clientUuid; }
    void setClientUuid(const QUuid &uuid) { m_clientUuid = uuid; }
    int maxFrameRate() const { return m_maxFrameRate; }
    void setMaxFrameRate(int framesPerSecond) { m_maxFrameRate = framesPerSecond; }
    bool isFixedFrameRate() const { return m_isFixedFrameRate; }
    void setIsFixedFrameRate(bool isFixed) { m_isFixedFrameRate = isFixed; }
    int initialBandwidth() const { return m_initialBandwidth; }
    void setInitialBandwidth(int kbitPerSecond) { m_initialBandwidth = kbitPerSecond; }
    bool isFixedBandwidth() const { return m_isFixedBandwidth; }
    void setIsFixedBandwidth(bool isFixed) { m_isFixedBandwidth = isFixed; }
    // -1 stands for the newest version. Read from a legacy header it is 123.
    int streamVersion() const { return m_streamVersion; }
    void setStreamVersion(int streamVersion) { m_streamVersion = streamVersion; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    static bool carriesStreamVersion(int streamVersion);

    e_StreamType m_streamType = e_StreamType(0);
    QUuid m_clientUuid;
    qint32 m_maxFrameRate = 30;
    bool m_isFixedFrameRate = false;
    qint32 m_initialBandwidth = 6000;
    bool m_isFixedBandwidth = false;
    qint32 m_streamVersion = UseNewestStreamVersion;
};
