#include "huxTlsServerSocket.h"

#include "huxTlsIdentity.h"

#include <QSslSocket>

#include <unistd.h>

QTcpSocket *huxTlsServerSocket::create(const huxTlsIdentity &identity, QObject *parent)
{
    if (identity.isNull())
        return new QTcpSocket(parent);
    auto *ssl = new QSslSocket(parent);
    ssl->setSslConfiguration(identity.serverConfiguration());
    return ssl;
}

bool huxTlsServerSocket::takeConnection(QTcpSocket *socket, qintptr descriptor)
{
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite))
        return false;
    // TLS writes records of its own between the server's answers (the
    // handshake's flights, then session tickets after the client's last
    // flight): with Nagle's algorithm the small answer that follows them
    // would wait for the client's delayed acknowledgement, 40 ms on Linux.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (auto *ssl = qobject_cast<QSslSocket *>(socket))
        ssl->startServerEncryption();
    return true;
}

QTcpSocket *huxTlsServerSocket::adopt(qintptr descriptor, const huxTlsIdentity &identity,
                                      QObject *parent)
{
    QTcpSocket *socket = create(identity, parent);
    if (!takeConnection(socket, descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return nullptr;
    }
    return socket;
}
