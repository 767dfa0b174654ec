#include "huxBrokerTcpServer.h"

#include "huxTlsServerSocket.h"
#include "telvoraCoreLogging.h"

#include <QTcpSocket>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// The address of the peer of an accepted connection; null when unknown.
QHostAddress peerAddressOf(qintptr socketDescriptor)
{
    sockaddr_storage address {};
    socklen_t size = sizeof address;
    if (::getpeername(int(socketDescriptor), reinterpret_cast<sockaddr *>(&address), &size) != 0)
        return QHostAddress();
    return QHostAddress(reinterpret_cast<const sockaddr *>(&address));
}

} // namespace

huxBrokerTcpServer::huxBrokerTcpServer(QObject *parent)
    : QTcpServer(parent)
{ }

huxBrokerTcpServer::~huxBrokerTcpServer() = default;

int huxBrokerTcpServer::listenBacklog()
{
    return SOMAXCONN;
}

bool huxBrokerTcpServer::listen(const QHostAddress &address, quint16 port)
{
    if (!QTcpServer::listen(address, port))
        return false;
    // Qt 5's QTcpServer listens with a backlog of 50, which it offers no way
    // to change. When more clients connect at once than the broker accepts in
    // one turn of its event loop (a site's morning, a ward's viewers joining
    // one session), the system drops the further ones' SYNs, and each client
    // waits for its retransmission: 1 s, 3 s, ... (200 clients at once: a p99
    // of 1.1 s). Linux takes listen(2) again on a listening socket as its new
    // backlog, bounded by net.core.somaxconn.
    if (::listen(int(socketDescriptor()), listenBacklog()) != 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        qCWarning(lcTelvoraCore).noquote()
            << QStringLiteral("The broker's listen queue stays at 50 connections (%1): clients "
                              "arriving at once beyond that wait a second or more")
                   .arg(reason);
    }
    return true;
}

void huxBrokerTcpServer::setTlsIdentity(const huxTlsIdentity &identity)
{
    m_identity = identity;
}

void huxBrokerTcpServer::setPeerRefusal(std::function<bool(const QHostAddress &)> refusesPeer)
{
    m_refusesPeer = std::move(refusesPeer);
}

void huxBrokerTcpServer::incomingConnection(qintptr socketDescriptor)
{
    if (m_refusesPeer && m_refusesPeer(peerAddressOf(socketDescriptor))) {
        ::close(int(socketDescriptor));
        return;
    }
    QTcpSocket *socket = huxTlsServerSocket::adopt(socketDescriptor, m_identity, this);
    if (!socket) {
        qCWarning(lcTelvoraCore) << "Could not take an accepted connection";
        return;
    }
    addPendingConnection(socket);
    ++m_pending;
}

QTcpSocket *huxBrokerTcpServer::nextPendingConnection()
{
    QTcpSocket *socket = QTcpServer::nextPendingConnection();
    if (socket)
        --m_pending;
    return socket;
}
