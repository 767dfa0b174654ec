#include "QuitPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

namespace {
constexpr int QuitPacketSize = 15;
}

QuitPacket::QuitPacket()
    : IPacket(QuitPacketType, 0)
{ }

int QuitPacket::packetSizeInBytes(int) const
{
    return QuitPacketSize;
}

bool QuitPacket::write(BinaryDeviceWriter &writer) const
{
    return writer.writeUInt16(m_quitReason);
}

bool QuitPacket::read(BinaryDeviceReader &reader)
{
    return reader.readInto(m_quitReason);
}
