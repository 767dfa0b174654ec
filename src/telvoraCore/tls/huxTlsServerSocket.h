#pragma once

#include "telvoraCore_export.h"

#include <QtGlobal>

class QObject;
class QTcpSocket;
class huxTlsIdentity;

/*!
 * The socket a server makes for a connection it accepted: with an identity,
 * a QSslSocket that starts the server side of the TLS handshake as soon as
 * it holds the connection (its data is readable once the handshake is done,
 * and a peer that does not speak TLS ends with an error); with a null
 * identity, a plain socket.
 */
class TELVORACORE_EXPORT huxTlsServerSocket
{
public:
    //! A socket for the identity, not holding a connection yet.
    static QTcpSocket *create(const huxTlsIdentity &identity, QObject *parent = nullptr);

    /*!
     * Makes the socket hold the accepted connection, sending without delay
     * (no Nagle's algorithm), and, for a TLS socket, starts the handshake.
     * False (the socket's errorString() says why) when the descriptor cannot
     * be taken; the caller closes it then.
     */
    static bool takeConnection(QTcpSocket *socket, qintptr descriptor);

    //! create() and takeConnection(); null, the descriptor closed, on failure.
    static QTcpSocket *adopt(qintptr descriptor, const huxTlsIdentity &identity,
                             QObject *parent = nullptr);

private:
    huxTlsServerSocket() = delete;
};
