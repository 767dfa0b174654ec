#include "StudyPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

namespace {
constexpr int StudyPacketBaseSize = 17;
}

StudyPacket::StudyPacket()
    : IPacket(StudyPacketType, 0)
{ }

int StudyPacket::packetSizeInBytes(int) const
{
    return StudyPacketBaseSize + m_studyInstanceUID.size();
}

bool StudyPacket::write(BinaryDeviceWriter &writer) const
{
    return writer.writeInt(m_studyInstanceUID.size()) && writer.writeBytes(m_studyInstanceUID);
}

bool StudyPacket::read(BinaryDeviceReader &reader)
{
    qint32 length = 0;
    return reader.readInto(length) && readBytesWithinBudget(reader, length, &m_studyInstanceUID);
}
