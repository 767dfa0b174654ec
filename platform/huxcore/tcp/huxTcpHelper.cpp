#include "huxTcpHelper.h"

#include "huxcoreLogging.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QIODevice>
#include <QSslSocket>

namespace huxTcpHelper {

QString ipAddressFromHost(const QHostInfo &info)
{
    const QList<QHostAddress> addresses = info.addresses();
    for (const QHostAddress &address : addresses) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address.toString();
    }
    return QString();
}

qint64 unsentBytes(const QIODevice *device)
{
    if (!device)
        return 0;
    const auto *ssl = qobject_cast<const QSslSocket *>(device);
    return device->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0);
}

bool flushDevice(QIODevice *device, int msecs)
{
    if (!device) {
        qCWarning(lcHuxCore) << "Cannot flush a null device";
        return false;
    }
    auto *socket = qobject_cast<QAbstractSocket *>(device);
    const QDeadlineTimer deadline(msecs);
    while (unsentBytes(device) > 0) {
        // a TLS socket encrypts what it holds only when flushed or at the
        // next turn of the event loop
        if (socket)
            socket->flush();
        const qint64 remaining = deadline.remainingTime();
        if (unsentBytes(device) == 0)
            break;
        if (remaining == 0 || !device->waitForBytesWritten(int(remaining)))
            break;
    }
    return unsentBytes(device) == 0;
}

} // namespace huxTcpHelper
