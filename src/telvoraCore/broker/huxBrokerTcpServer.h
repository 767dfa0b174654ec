#pragma once

#include "huxTlsIdentity.h"
#include "telvoraCore_export.h"

#include <QHostAddress>
#include <QTcpServer>

#include <functional>

/*!
 * The broker's listening server: a QTcpServer whose accepted connections
 * speak TLS with the broker's identity (the handshake starts at once and
 * runs while the broker holds the connection), or the plain protocol while
 * no identity is set. Its listen queue holds a site's burst of clients
 * (listenBacklog()). A connection from a peer the broker refuses is closed
 * as it is accepted, before any work for its TLS (setPeerRefusal()).
 */
class TELVORACORE_EXPORT huxBrokerTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit huxBrokerTcpServer(QObject *parent = nullptr);
    ~huxBrokerTcpServer() override;

    //! The connections the system queues for the broker before it accepts
    //! them: SOMAXCONN, within the system's net.core.somaxconn.
    static int listenBacklog();

    /*!
     * QTcpServer::listen() (which it hides; Qt 5 has no other way to set the
     * backlog), with a listen queue of listenBacklog() connections. A queue
     * that cannot be made longer is warned of; the server listens then with
     * Qt's 50.
     */
    bool listen(const QHostAddress &address = QHostAddress::Any, quint16 port = 0);

    void setTlsIdentity(const huxTlsIdentity &identity);

    /*!
     * Asked, in the server's thread, for each accepted connection with its
     * peer's address: true closes the connection at once. Setting up a TLS
     * connection costs ten times what the rest of taking it does, which an
     * address that keeps opening connections beyond its limit would make the
     * broker spend for every other client's time. None set: every
     * connection is taken.
     */
    void setPeerRefusal(std::function<bool(const QHostAddress &peer)> refusesPeer);

    //! Connections accepted and not yet taken by nextPendingConnection().
    int pendingConnectionCount() const { return m_pending; }
    QTcpSocket *nextPendingConnection() override;

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    huxTlsIdentity m_identity;
    std::function<bool(const QHostAddress &peer)> m_refusesPeer;
    int m_pending = 0;
};
