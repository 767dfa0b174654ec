#include "HeaderPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"
#include "huxAdmissionSecret.h"

namespace {

constexpr int LegacyHeaderPacketSize = 40;
constexpr int StreamVersionFieldSize = 4;
constexpr int UuidSize = 16;
constexpr int SecretFieldSize = huxAdmissionSecret::SizeInBytes;
static_assert(LegacyHeaderPacketSize + StreamVersionFieldSize + SecretFieldSize
                  == HeaderPacket::LargestPacketSizeInBytes,
              "a newest-version header carries the stream version and the admission secret "
              "after the legacy fields");

} // namespace

bool HeaderPacket::carriesStreamVersion(int streamVersion)
{
    return resolvedStreamVersion(streamVersion) >= VersionedHeaderStreamVersion;
}

bool HeaderPacket::carriesAdmissionSecret(int streamVersion)
{
    return resolvedStreamVersion(streamVersion) >= AdmissionStreamVersion;
}

HeaderPacket::HeaderPacket()
    : IPacket(HeaderPacketType, 0)
{ }

int HeaderPacket::packetSizeInBytes(int streamVersion) const
{
    int size = LegacyHeaderPacketSize;
    if (carriesStreamVersion(streamVersion))
        size += StreamVersionFieldSize;
    if (carriesAdmissionSecret(streamVersion))
        size += SecretFieldSize;
    return size;
}

bool HeaderPacket::write(BinaryDeviceWriter &writer) const
{
    const bool legacyFieldsWritten = writer.writeUInt8(m_streamType)
        && writer.writeBytes(m_clientUuid.toRfc4122()) && writer.writeInt(m_maxFrameRate)
        && writer.writeBool(m_isFixedFrameRate) && writer.writeInt(m_initialBandwidth)
        && writer.writeBool(m_isFixedBandwidth);
    if (!legacyFieldsWritten)
        return false;
    if (!carriesStreamVersion(writer.streamVersion()))
        return true;
    if (!writer.writeInt(m_streamVersion))
        return false;
    if (!carriesAdmissionSecret(writer.streamVersion()))
        return true;
    // a header without a secret still has the field's size
    return writer.writeBytes(huxAdmissionSecret::isWellFormed(m_admissionSecret)
                                 ? m_admissionSecret
                                 : QByteArray(SecretFieldSize, '\0'));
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
    if (!reader.readInto(m_streamVersion))
        return false;
    // A header of version 124 ends here, also when read at a newer version.
    m_admissionSecret.clear();
    if (!carriesAdmissionSecret(reader.streamVersion())
        || reader.remainingByteCount() < SecretFieldSize)
        return true;
    bool secretRead = false;
    m_admissionSecret = reader.readBytes(SecretFieldSize, &secretRead);
    return secretRead;
}
