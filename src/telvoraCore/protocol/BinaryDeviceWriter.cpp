#include "BinaryDeviceWriter.h"

#include <QIODevice>

#include <cstring>
#include <utility>

BinaryDeviceWriter::BinaryDeviceWriter(QIODevice *device, int streamVersion, Mode mode)
    : BinaryIoBase(device, streamVersion)
    , m_mode(mode)
{ }

bool BinaryDeviceWriter::writeBytes(const QByteArray &bytes)
{
    return writeRaw(bytes.constData(), bytes.size());
}

bool BinaryDeviceWriter::writeRaw(const char *data, qint64 size)
{
    if (m_mode == Gathered) {
        if (size <= GatheredCapacity - m_gatheredSize) {
            if (size > 0)
                std::memcpy(m_gathered + m_gatheredSize, data, size_t(size));
            m_gatheredSize += int(size);
            return true;
        }
        if (!flush())
            return false;
        if (size <= GatheredCapacity)
            return writeRaw(data, size);
    }
    return device()->write(data, size) == size;
}

bool BinaryDeviceWriter::flush()
{
    const int size = std::exchange(m_gatheredSize, 0);
    return size == 0 || device()->write(m_gathered, size) == size;
}
