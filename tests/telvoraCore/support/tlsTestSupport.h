#pragma once

#include "huxTlsIdentity.h"
#include "huxTlsPeerCheck.h"

#include <QByteArray>
#include <QString>

class QSslSocket;

/*!
 * TLS for the tests: self-signed identities made once per test program in a
 * folder of their own, the checks a client pins to them, and a blocking
 * connect that keeps the calling thread's events flowing (a server in the
 * same thread runs its half of the handshake meanwhile).
 */
namespace tlsTest {

//! The identity the tests' servers show; the same for the whole program.
huxTlsIdentity serverIdentity();
//! Another one, for an impostor.
huxTlsIdentity impostorIdentity();
//! The files of serverIdentity(), for a program given them on its command line.
QString serverCertificatePath();
QString serverKeyPath();

//! A client's check pinned to the identity.
huxTlsPeerCheck pinnedTo(const huxTlsIdentity &identity);

/*!
 * The check a client pins to the self-signed certificate an in-process
 * broker of this program made (in the data folder, HUX_DATA_DIR); a check
 * that accepts nobody before a broker started.
 */
huxTlsPeerCheck brokerCheck();

//! Connects and runs the handshake with the check's configuration, waiting up to timeoutMs.
bool connectEncrypted(QSslSocket *socket, const QString &host, quint16 port,
                      const huxTlsPeerCheck &check, int timeoutMs);

} // namespace tlsTest
