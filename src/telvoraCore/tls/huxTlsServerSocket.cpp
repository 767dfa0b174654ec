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
