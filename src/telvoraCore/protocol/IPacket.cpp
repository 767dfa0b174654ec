#include "IPacket.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"
#include "CursorPacket.h"
#include "FramePacket.h"
#include "GesturePacket.h"
#include "HeaderPacket.h"
#include "KeyboardPacket.h"
#include "MousePacket.h"
#include "PingPacket.h"
#include "QuitPacket.h"
#include "StudyPacket.h"
#include "TouchPacket.h"
#include "ViewerPacket.h"
#include "WheelPacket.h"
#include "WindowPacket.h"
#include "telvoraCoreLogging.h"

#include <QIODevice>
#include <QtEndian>

namespace {

void registerPacketMetaType()
{
    qRegisterMetaType<IPacketSharedPointer>("IPacketSharedPointer");
}
Q_CONSTRUCTOR_FUNCTION(registerPacketMetaType)

constexpr int DiscardChunkSize = 4096;

// Reads and drops up to count bytes; stops early when the device delivers nothing.
void discardBytes(QIODevice *device, qint64 count)
{
    char chunk[DiscardChunkSize];
    while (count > 0) {
        const qint64 obtained = device->read(chunk, qMin<qint64>(count, DiscardChunkSize));
        if (obtained <= 0)
            return;
        count -= obtained;
    }
}

void discardEverythingBuffered(QIODevice *device)
{
    qint64 available;
    while ((available = device->bytesAvailable()) > 0) {
        const qint64 before = available;
        discardBytes(device, available);
        if (device->bytesAvailable() >= before)
            return; // the device would not give its bytes up
    }
}

IPacket *createEmptyPacket(quint8 type)
{
    switch (type) {
    case IPacket::KeyboardPacketType:
        return new KeyboardPacket;
    case IPacket::MousePacketType:
        return new MousePacket;
    case IPacket::FramePacketType:
        return new FramePacket;
    case IPacket::TouchPacketType:
        return new TouchPacket;
    case IPacket::WheelPacketType:
        return new WheelPacket;
    case IPacket::QuitPacketType:
        return new QuitPacket;
    case IPacket::PingPacketType:
        return new PingPacket;
    case IPacket::WindowPacketType:
        return new WindowPacket;
    case IPacket::HeaderPacketType:
        return new HeaderPacket;
    case IPacket::GesturePacketType:
        return new GesturePacket;
    case IPacket::CursorPacketType:
        return new CursorPacket;
    case IPacket::StudyPacketType:
        return new StudyPacket;
    case IPacket::ViewerPacketType:
        return new ViewerPacket;
    }
    return nullptr;
}

// The next buffered packet's header, without consuming anything.
struct PacketHeader
{
    quint8 type = 0;
    qint32 totalSize = 0;
    qint64 timestamp = 0;
};

bool peekHeader(QIODevice *device, PacketHeader *header)
{
    uchar bytes[IPacket::HeaderSizeInBytes];
    if (device->bytesAvailable() < IPacket::HeaderSizeInBytes
        || device->peek(reinterpret_cast<char *>(bytes), IPacket::HeaderSizeInBytes)
            != IPacket::HeaderSizeInBytes)
        return false;
    header->type = bytes[0];
    header->totalSize = qFromLittleEndian<qint32>(bytes + 1);
    header->timestamp = qFromLittleEndian<qint64>(bytes + 5);
    return true;
}

bool isValidPacketSize(qint64 size)
{
    return size >= IPacket::HeaderSizeInBytes && size <= IPacket::MaxPacketSizeInBytes;
}

} // namespace

IPacket::IPacket(e_PacketType type, qint64 timestamp)
    : m_timestamp(timestamp)
    , m_type(type)
{ }

IPacket::~IPacket() = default;

int IPacket::resolvedStreamVersion(int streamVersion)
{
    return streamVersion == UseNewestStreamVersion ? NewestStreamVersion : streamVersion;
}

IPacket *IPacket::createPacket(QIODevice *device, int streamVersion)
{
    streamVersion = resolvedStreamVersion(streamVersion);

    PacketHeader header;
    if (!peekHeader(device, &header))
        return nullptr;
    const quint8 type = header.type;
    const qint32 totalSize = header.totalSize;

    if (type < KeyboardPacketType || type > ViewerPacketType || !isValidPacketSize(totalSize)) {
        qCWarning(lcTelvoraCore) << "Packet stream corrupted";
        discardEverythingBuffered(device);
        return nullptr;
    }
    if (device->bytesAvailable() < totalSize)
        return nullptr;
    // the header was peeked already: it is passed over, not read again
    if (device->skip(HeaderSizeInBytes) != HeaderSizeInBytes)
        return nullptr;

    IPacket *packet = createEmptyPacket(type);
    packet->setTimestamp(header.timestamp);

    BinaryDeviceReader reader(device, streamVersion, -1);
    reader.setRemainingByteCount(totalSize - HeaderSizeInBytes);
    if (!packet->read(reader)) {
        qCWarning(lcTelvoraCore) << "Could not de-serialize packet";
        delete packet;
        // keep the stream aligned on the next packet
        discardBytes(device, reader.remainingByteCount());
        return nullptr;
    }
    if (reader.remainingByteCount() > 0) {
        // a newer sender's longer body: keep what we understand, skip the rest
        qCWarning(lcTelvoraCore) << "Packet size mismatch" << type << reader.remainingByteCount();
        discardBytes(device, reader.remainingByteCount());
    }
    return packet;
}

qint32 IPacket::announcedPacketSize(QIODevice *device)
{
    PacketHeader header;
    return peekHeader(device, &header) ? header.totalSize : 0;
}

IPacket *IPacket::takePacket(QIODevice *device, int streamVersion, bool *readAgain)
{
    const qint64 buffered = device->bytesAvailable();
    IPacket *packet = createPacket(device, streamVersion);
    *readAgain = packet || (device->bytesAvailable() < buffered && !device->atEnd());
    return packet;
}

bool IPacket::writePacket(QIODevice *device, int streamVersion) const
{
    streamVersion = resolvedStreamVersion(streamVersion);

    const int totalSize = packetSizeInBytes(streamVersion);
    if (!isValidPacketSize(totalSize)) {
        qCWarning(lcTelvoraCore) << "Packet cannot be sent: type" << type() << "size" << totalSize;
        return false;
    }

    // header and fixed fields go to the device in one write, a payload in another
    BinaryDeviceWriter writer(device, streamVersion, BinaryDeviceWriter::Gathered);
    return writer.writeUInt8(m_type) && writer.writeInt(totalSize) && writer.writeInt64(m_timestamp)
        && write(writer) && writer.flush();
}

bool IPacket::readBytesWithinBudget(BinaryDeviceReader &reader, qint32 length, QByteArray *bytes)
{
    if (length < 0 || length > reader.remainingByteCount())
        return false;
    if (length == 0) {
        // nothing to read: the budget may already be spent, which is no failure here
        bytes->clear();
        return true;
    }
    bool ok = false;
    *bytes = reader.readBytes(unsigned(length), &ok);
    return ok;
}
