// Feeds arbitrary bytes to the packet reader. The first input byte chooses the
// stream version, the rest is the stream. Beyond the sanitizers' checks, every
// packet the reader accepts must write, parse and write again to the same bytes.

#include "IPacket.h"

#include <QBuffer>
#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void dropMessages(QtMsgType, const QMessageLogContext &, const QString &) { }

QByteArray written(const IPacket &packet, int streamVersion)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!packet.writePacket(&buffer, streamVersion)) {
        std::fprintf(stderr, "an accepted packet of type %d could not be written\n", packet.type());
        std::abort();
    }
    if (bytes.size() != packet.packetSizeInBytes(streamVersion)) {
        std::fprintf(stderr, "type %d: written size differs from packetSizeInBytes\n",
                     packet.type());
        std::abort();
    }
    return bytes;
}

void checkRoundTrip(const IPacket &packet, int streamVersion)
{
    QByteArray bytes = written(packet, streamVersion);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const std::unique_ptr<IPacket> parsed(IPacket::createPacket(&buffer, streamVersion));
    if (!parsed || !buffer.atEnd() || written(*parsed, streamVersion) != bytes) {
        std::fprintf(stderr, "type %d does not survive a write and parse\n", packet.type());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool quiet = (qInstallMessageHandler(dropMessages), true);
    Q_UNUSED(quiet);
    if (size < 1)
        return 0;

    const int streamVersion =
        (data[0] & 1) ? IPacket::NewestStreamVersion : IPacket::LegacyStreamVersion;
    const QByteArray stream =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QByteArray bytes = stream;
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);

    // parse as a receiver does: again and again while the reader consumes bytes
    qint64 before;
    do {
        before = device.bytesAvailable();
        const std::unique_ptr<IPacket> packet(IPacket::createPacket(&device, streamVersion));
        if (packet)
            checkRoundTrip(*packet, streamVersion);
    } while (device.bytesAvailable() > 0 && device.bytesAvailable() < before);
    return 0;
}
