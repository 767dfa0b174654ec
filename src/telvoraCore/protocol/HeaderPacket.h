#pragma once

#include "IPacket.h"
#include "telvoraCore_export.h"

#include <QByteArray>
#include <QUuid>

// Opens each connection of a client: which stream it carries, the client's UUID
// (the same on both connections, so the server can pair them) and the client's
// frame-rate and bandwidth wishes. From stream version 124 on it also carries
// the stream version the client speaks (a legacy header is 4 bytes shorter),
// and from 125 on the client's admission secret (huxAdmissionSecret, 32 more
// bytes), which the broker gave the client.
class TELVORACORE_EXPORT HeaderPacket : public IPacket
{
public:
    HeaderPacket();

    // Size of a header of the newest version, the largest.
    static constexpr int LargestPacketSizeInBytes = 76;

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
    // Empty when read from a header of an older version. Written from
    // version 125 on: as it is when it has huxAdmissionSecret::SizeInBytes,
    // else as that many zero bytes (which no server admits).
    const QByteArray &admissionSecret() const { return m_admissionSecret; }
    void setAdmissionSecret(const QByteArray &secret) { m_admissionSecret = secret; }

    int packetSizeInBytes(int streamVersion) const override;

protected:
    bool write(BinaryDeviceWriter &writer) const override;
    bool read(BinaryDeviceReader &reader) override;

private:
    static bool carriesStreamVersion(int streamVersion);
    static bool carriesAdmissionSecret(int streamVersion);

    e_StreamType m_streamType = e_StreamType(0);
    QUuid m_clientUuid;
    qint32 m_maxFrameRate = 30;
    bool m_isFixedFrameRate = false;
    qint32 m_initialBandwidth = 6000;
    bool m_isFixedBandwidth = false;
    qint32 m_streamVersion = UseNewestStreamVersion;
    QByteArray m_admissionSecret;
};
