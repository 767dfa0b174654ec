#include "BinaryDeviceReader.h"

#include "telvoraCoreLogging.h"

#include <QIODevice>

#include <limits>

BinaryDeviceReader::BinaryDeviceReader(QIODevice *device, int streamVersion, int timeoutMs)
    : BinaryIoBase(device, streamVersion)
    , m_timeoutMs(timeoutMs)
{ }

bool BinaryDeviceReader::blockingRead(QIODevice *device, char *data, qint64 size, int timeoutMs)
{
    qint64 bytesRead = 0;
    forever
    {
        if (m_remainingByteCount == 0) {
            qCWarning(lcTelvoraCore) << "Attempt to read past end of buffer";
            return false;
        }
        qint64 request = size - bytesRead;
        if (m_remainingByteCount != -1)
            request = qMin(request, m_remainingByteCount);

        const qint64 obtained = device->read(data + bytesRead, request);
        if (obtained < 0)
            return false;
        if (m_remainingByteCount != -1)
            m_remainingByteCount -= obtained;
        bytesRead += obtained;

        if (bytesRead == size)
            return true;
        if (timeoutMs < 0)
            return false;
        // No overall deadline: a peer that keeps trickling bytes keeps the read alive.
        if (!device->waitForReadyRead(timeoutMs))
            return false;
    }
}

QByteArray BinaryDeviceReader::readBytes(unsigned int count, bool *ok)
{
    if (count > unsigned(std::numeric_limits<int>::max())) {
        *ok = false; // more than a byte array can hold
        return QByteArray();
    }
    QByteArray bytes(int(count), Qt::Uninitialized);
    *ok = blockingRead(device(), bytes.data(), bytes.size(), m_timeoutMs);
    return bytes;
}
