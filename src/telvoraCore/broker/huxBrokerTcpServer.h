#pragma once

#include "huxTlsIdentity.h"
#include "telvoraCore_export.h"

#include <QTcpServer>

/*!
 * The broker's listening server: a QTcpServer whose accepted connections
 * speak TLS with the broker's identity (the handshake starts at once and
 * runs while the broker holds the connection), or the plain protocol while
 * no identity is set.
 */
class TELVORACORE_EXPORT huxBrokerTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    explicit huxBrokerTcpServer(QObject *parent = nullptr);
    ~huxBrokerTcpServer() override;

    void setTlsIdentity(const huxTlsIdentity &identity);

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    huxTlsIdentity m_identity;
};
