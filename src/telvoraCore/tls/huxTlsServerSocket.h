#pragma once

#include "telvoraCore_export.h"

#include <QtGlobal>

class QObject;
class QTcpSocket;
class huxTlsIdentity;

/*!
 * The socket a server makes for a connection it accepted: with an identity,
 * a QSslSocket that has started the server side of the TLS handshake (its
 * data is readable once the handshake is done, and a peer that does not
 * speak TLS ends with an error); with a null identity, a plain socket.
 */
class TELVORACORE_EXPORT huxTlsServerSocket
{
public:
    //! Null (the descriptor closed) when the descriptor cannot be taken.
    static QTcpSocket *adopt(qintptr descriptor, const huxTlsIdentity &identity,
                             QObject *parent = nullptr);

private:
    huxTlsServerSocket() = delete;
};
