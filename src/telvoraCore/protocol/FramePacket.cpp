#include "FramePacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

namespace {
constexpr int FramePacketBaseSize = 31;
}

FramePacket::FramePacket()
    : IPacket(FramePacketType, 0)
{ }

void FramePacket::setEncoding(eEncoding encoding)
{
    m_flags = quint8((encoding << EncodingShift) | (m_flags & 0x0F));
}

void FramePacket::setFrameSize(const QSize &size)
{
    m_frameWidth = quint16(size.width());
    m_frameHeight = quint16(size.height());
}

void FramePacket::setWindowSize(const QSize &size)
{
    m_windowWidth = quint16(size.width());
    m_windowHeight = quint16(size.height());
}

void FramePacket::setIsStartFrame(bool isStartFrame)
{
    m_flags = isStartFrame ? quint8(m_flags | StartFrameFlag) : quint8(m_flags & ~StartFrameFlag);
}

int FramePacket::packetSizeInBytes(int) const
{
    return FramePacketBaseSize + m_data.size();
}

bool FramePacket::write(BinaryDeviceWriter &writer) const
{
    return writer.writeInt(m_data.size()) && writer.writeBool(m_isIntraCoded)
        && writer.writeUInt8(m_flags) && writer.writeUInt16(m_frameWidth)
        && writer.writeUInt16(m_frameHeight) && writer.writeUInt16(m_windowWidth)
        && writer.writeUInt16(m_windowHeight) && writer.writeUInt(m_id)
        && writer.writeBytes(m_data);
}

bool FramePacket::read(BinaryDeviceReader &reader)
{
    qint32 dataSize = 0;
    return reader.readInto(dataSize) && reader.readInto(m_isIntraCoded) && reader.readInto(m_flags)
        && reader.readInto(m_frameWidth) && reader.readInto(m_frameHeight)
        && reader.readInto(m_windowWidth) && reader.readInto(m_windowHeight)
        && reader.readInto(m_id) && readBytesWithinBudget(reader, dataSize, &m_data);
}
