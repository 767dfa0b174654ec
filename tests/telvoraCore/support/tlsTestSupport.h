#pragma once

#include "huxTlsIdentity.h"
#include "huxTlsPeerCheck.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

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
//! That certificate's file.
QString brokerCertificatePath();
//! The options such a broker gives its session servers for its self-signed pair.
QStringList brokerTransportArguments();

/*!
 * Connects and starts the handshake with the check's configuration, waiting
 * up to timeoutMs until the connection is encrypted and passed the check or,
 * with untilEncrypted false, only until the TCP connection is made (what is
 * written meanwhile goes out once the handshake is done; a server that holds
 * the connection without taking it never completes one).
 */
bool connectEncrypted(QSslSocket *socket, const QString &host, quint16 port,
                      const huxTlsPeerCheck &check, int timeoutMs, bool untilEncrypted = true);

} // namespace tlsTest
