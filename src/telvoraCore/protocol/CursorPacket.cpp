#include "CursorPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

namespace {
constexpr int CursorPacketSize = 17;
}

CursorPacket::CursorPacket()
    : IPacket(CursorPacketType, 0)
{ }

int CursorPacket::packetSizeInBytes(int) const
{
    return CursorPacketSize;
}

bool CursorPacket::write(BinaryDeviceWriter &writer) const
{
    return writer.writeUInt16(m_cursorType) && writer.writeUInt16(m_actionType);
}

bool CursorPacket::read(BinaryDeviceReader &reader)
{
    return reader.readInto(m_cursorType) && reader.readInto(m_actionType);
}
