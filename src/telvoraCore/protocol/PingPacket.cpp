#include "PingPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

namespace {
constexpr int PingPacketSize = 29;
}

PingPacket::PingPacket()
    : IPacket(PingPacketType, 0)
{ }

int PingPacket::packetSizeInBytes(int) const
{
    return PingPacketSize;
}

bool PingPacket::write(BinaryDeviceWriter &writer) const
{
    return writer.writeInt64(m_serverTimestamp) && writer.writeFloat(m_frameCount)
        && writer.writeFloat(m_decodeTime);
}

bool PingPacket::read(BinaryDeviceReader &reader)
{
    return reader.readInto(m_serverTimestamp) && reader.readInto(m_frameCount)
        && reader.readInto(m_decodeTime);
}
