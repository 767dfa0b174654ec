#include "huxTcpHelper.h"

#include "huxcoreLogging.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QIODevice>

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

bool flushDevice(QIODevice *device, int msecs)
{
    if (!device) {
        qCWarning(lcHuxCore) << "Cannot flush a null device";
        return false;
    }
    const QDeadlineTimer deadline(msecs);
    while (device->bytesToWrite() > 0) {
        const qint64 remaining = deadline.remainingTime();
        if (remaining == 0 || !device->waitForBytesWritten(int(remaining)))
            break;
    }
    return device->bytesToWrite() == 0;
}

} // namespace huxTcpHelper
