#include "HeaderPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

namespace {

constexpr int LegacyHeaderPacketSize = 40;
constexpr int StreamVersionFieldSize = 4;
constexpr int UuidSize = 16;
static_assert(LegacyHeaderPacketSize + StreamVersionFieldSize
                  == HeaderPacket::LargestPacketSizeInBytes,
              "a newest-version header carries the stream version after the legacy fields");

} // namespace

bool HeaderPacket::carriesStreamVersion(int streamVersion)
{
    return resolvedStreamVersion(streamVersion) >= NewestStreamVersion;
}

HeaderPacket::HeaderPacket()
    : IPacket(HeaderPacketType, 0)
{ }

int HeaderPacket::packetSizeInBytes(int streamVersion) const
{
    return carriesStreamVersion(streamVersion) ? LegacyHeaderPacketSize + StreamVersionFieldSize
                                               : LegacyHeaderPacketSize;
}

bool HeaderPacket::write(BinaryDeviceWriter &writer) const
{
    const bool legacyFieldsWritten = writer.writeUInt8(m_streamType)
        && writer.writeBytes(m_clientUuid.toRfc4122()) && writer.writeInt(m_maxFrameRate)
        && writer.writeBool(m_isFixedFrameRate) && writer.writeInt(m_initialBandwidth)
        && writer.writeBool(m_isFixedBandwidth);
    if (!legacyFieldsWritten)
        return false;
    return !carriesStreamVersion(writer.streamVersion()) || writer.writeInt(m_streamVersion);
}

bool HeaderPacket::read(BinaryDeviceReader &reader)
{
    if (!reader.readInto(m_streamType))
        return false;
    bool uuidRead = false;
    const QByteArray uuid = reader.readBytes(UuidSize, &uuidRead);
    if (!uuidRead)
        return false;
    m_clientUuid = QUuid::fromRfc4122(uuid);
    if (!reader.readInto(m_maxFrameRate) || !reader.readInto(m_isFixedFrameRate)
        || !reader.readInto(m_initialBandwidth) || !reader.readInto(m_isFixedBandwidth))
        return false;

    // A legacy sender's header ends here; an unlimited budget tells nothing, so
    // it counts as such an end too.
    if (!carriesStreamVersion(reader.streamVersion())
        || reader.remainingByteCount() < StreamVersionFieldSize) {
        m_streamVersion = LegacyStreamVersion;
        return true;
    }
    return reader.readInto(m_streamVersion);
}
