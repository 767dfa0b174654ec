#pragma once

#include "huxcore_export.h"

#include <QString>

class QHostInfo;
class QIODevice;

/*!
 * Small helpers around host look-ups and socket writes.
 */
namespace huxTcpHelper {

// The text of the first IPv4 address of a looked-up host, or an empty text
// when the host has none (IPv6 only, or the look-up failed).
HUXCORE_EXPORT QString ipAddressFromHost(const QHostInfo &info);

// The bytes written to the device that have not left it yet: for a TLS
// socket the plain bytes not yet encrypted and the encrypted bytes not yet
// sent.
HUXCORE_EXPORT qint64 unsentBytes(const QIODevice *device);

// Blocks until every byte written to the device has left it, or msecs have
// passed. True exactly when nothing is left to write. Call it from the
// device's own thread.
HUXCORE_EXPORT bool flushDevice(QIODevice *device, int msecs);

} // namespace huxTcpHelper
