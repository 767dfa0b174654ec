#include "BinaryDeviceWriter.h"

#include <QIODevice>

BinaryDeviceWriter::BinaryDeviceWriter(QIODevice *device, int streamVersion)
    : BinaryIoBase(device, streamVersion)
{ }

bool BinaryDeviceWriter::writeBytes(const QByteArray &bytes)
{
    return writeRaw(bytes.constData(), bytes.size());
}

bool BinaryDeviceWriter::writeRaw(const char *data, qint64 size)
{
    return device()->write(data, size) == size;
}
