#include "ViewerPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

namespace {
constexpr int ViewerPacketBaseSize = 17;
constexpr int NameLengthFieldSize = 4;
} // namespace

ViewerPacket::ViewerPacket()
    : IPacket(ViewerPacketType, 0)
{ }

bool ViewerPacket::carriesUserName(int streamVersion)
{
    return resolvedStreamVersion(streamVersion) >= ViewerNameStreamVersion;
}

int ViewerPacket::packetSizeInBytes(int streamVersion) const
{
    if (!carriesUserName(streamVersion))
        return ViewerPacketBaseSize;
    const int nameBytes = m_userName.toUtf8().size();
    if (nameBytes > MaxUserNameBytes)
        return -1;
    return ViewerPacketBaseSize + NameLengthFieldSize + nameBytes;
}

bool ViewerPacket::write(BinaryDeviceWriter &writer) const
{
    if (!writer.writeUInt16(m_change) || !writer.writeUInt16(m_viewerCount))
        return false;
    if (!carriesUserName(writer.streamVersion()))
        return true;
    const QByteArray name = m_userName.toUtf8();
    return writer.writeInt(name.size()) && writer.writeBytes(name);
}

bool ViewerPacket::read(BinaryDeviceReader &reader)
{
    if (!reader.readInto(m_change) || !reader.readInto(m_viewerCount))
        return false;
    m_userName.clear();
    // A packet of an earlier version ends here, also when read at a newer one.
    if (!carriesUserName(reader.streamVersion())
        || reader.remainingByteCount() < NameLengthFieldSize)
        return true;
    qint32 length = 0;
    if (!reader.readInto(length) || length > MaxUserNameBytes)
        return false;
    QByteArray name;
    if (!readBytesWithinBudget(reader, length, &name))
        return false;
    m_userName = QString::fromUtf8(name);
    return true;
}
