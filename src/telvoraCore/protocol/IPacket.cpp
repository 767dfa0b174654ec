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
    }
    return nullptr;
}

// Type and total size of the next buffered packet, without consuming anything.
bool peekHeader(QIODevice *device, quint8 *type, qint32 *totalSize)
{
    uchar header[IPacket::HeaderSizeInBytes];
    if (device->bytesAvailable() < IPacket::HeaderSizeInBytes
        || device->peek(reinterpret_cast<char *>(header), IPacket::HeaderSizeInBytes)
            != IPacket::HeaderSizeInBytes)
        return false;
    *type = header[0];
    *totalSize = qFromLittleEndian<qint32>(header + 1);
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

    quint8 type = 0;
    qint32 totalSize = 0;
    if (!peekHeader(device, &type, &totalSize))
        return nullptr;

    if (type < KeyboardPacketType || type > StudyPacketType || !isValidPacketSize(totalSize)) {
        qCWarning(lcTelvoraCore) << "Packet stream corrupted";
        discardEverythingBuffered(device);
        return nullptr;
    }
    if (device->bytesAvailable() < totalSize)
        return nullptr;

    BinaryDeviceReader reader(device, streamVersion, -1);
    bool typeRead = false;
    bool sizeRead = false;
    bool timestampRead = false;
    reader.readUInt8(&typeRead);
    reader.readInt(&sizeRead);
    const qint64 timestamp = reader.readInt64(&timestampRead);
    if (!typeRead || !timestampRead)
        return nullptr;

    IPacket *packet = createEmptyPacket(type);
    packet->setTimestamp(timestamp);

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
    quint8 type = 0;
    qint32 totalSize = 0;
    return peekHeader(device, &type, &totalSize) ? totalSize : 0;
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

    BinaryDeviceWriter writer(device, streamVersion);
    return writer.writeUInt8(m_type) && writer.writeInt(totalSize) && writer.writeInt64(m_timestamp)
        && write(writer);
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
