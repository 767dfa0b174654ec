#include "ViewerPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

namespace {
constexpr int ViewerPacketSize = 17;
}

ViewerPacket::ViewerPacket()
    : IPacket(ViewerPacketType, 0)
{ }

int ViewerPacket::packetSizeInBytes(int) const
{
    return ViewerPacketSize;
}

bool ViewerPacket::write(BinaryDeviceWriter &writer) const
{
    return writer.writeUInt16(m_change) && writer.writeUInt16(m_viewerCount);
}

bool ViewerPacket::read(BinaryDeviceReader &reader)
{
    return reader.readInto(m_change) && reader.readInto(m_viewerCount);
}
