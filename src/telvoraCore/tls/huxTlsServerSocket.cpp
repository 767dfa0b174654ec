#include "huxTlsServerSocket.h"

#include "huxTlsIdentity.h"

#include <QSslSocket>

#include <unistd.h>

QTcpSocket *huxTlsServerSocket::adopt(qintptr descriptor, const huxTlsIdentity &identity,
                                      QObject *parent)
{
    QTcpSocket *socket = nullptr;
    QSslSocket *ssl = nullptr;
    if (identity.isNull()) {
        socket = new QTcpSocket(parent);
    } else {
        ssl = new QSslSocket(parent);
        ssl->setSslConfiguration(identity.serverConfiguration());
        socket = ssl;
    }
    if (!socket->setSocketDescriptor(descriptor, QAbstractSocket::ConnectedState,
                                     QIODevice::ReadWrite)) {
        delete socket;
        ::close(int(descriptor));
        return nullptr;
    }
    if (ssl)
        ssl->startServerEncryption();
    return socket;
}
