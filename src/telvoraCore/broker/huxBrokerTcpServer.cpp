#include "huxBrokerTcpServer.h"

#include "huxTlsServerSocket.h"
#include "telvoraCoreLogging.h"

#include <QTcpSocket>

huxBrokerTcpServer::huxBrokerTcpServer(QObject *parent)
    : QTcpServer(parent)
{ }

huxBrokerTcpServer::~huxBrokerTcpServer() = default;

void huxBrokerTcpServer::setTlsIdentity(const huxTlsIdentity &identity)
{
    m_identity = identity;
}

void huxBrokerTcpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket *socket = huxTlsServerSocket::adopt(socketDescriptor, m_identity, this);
    if (!socket) {
        qCWarning(lcTelvoraCore) << "Could not take an accepted connection";
        return;
    }
    addPendingConnection(socket);
}
