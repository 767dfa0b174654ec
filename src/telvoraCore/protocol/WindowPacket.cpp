#include "WindowPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

namespace {
constexpr int WindowPacketSize = 17;
}

WindowPacket::WindowPacket()
    : IPacket(WindowPacketType, 0)
{ }

int WindowPacket::packetSizeInBytes(int) const
{
    return WindowPacketSize;
}

bool WindowPacket::write(BinaryDeviceWriter &writer) const
{
    return writer.writeUInt16(quint16(m_windowSize.width()))
        && writer.writeUInt16(quint16(m_windowSize.height()));
}

bool WindowPacket::read(BinaryDeviceReader &reader)
{
    quint16 width = 0;
    quint16 height = 0;
    if (!reader.readInto(width) || !reader.readInto(height))
        return false;
    m_windowSize = QSize(width, height);
    return true;
}
