#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcore API. It may change without notice.
//

#include "huxTcpSocket.h"

#include <QList>
#include <QPointer>
#include <QSslError>
#include <QTcpSocket>

class huxTcpSocketPrivate
{
    Q_DECLARE_PUBLIC(huxTcpSocket)
public:
    explicit huxTcpSocketPrivate(huxTcpSocket *q);

    // The connection counts as made on QTcpSocket::connected, or for a TLS
    // client (connectedWhenEncrypted) on QSslSocket::encrypted.
    void attach(QTcpSocket *newSocket, bool connectedWhenEncrypted = false);
    void detach();
    // emits every whole command the socket holds, unless readCommand() is
    // waiting for one
    void readPendingCommands();
    void closeOnBadFrame(const QString &reason);

    huxTcpSocket *q_ptr;
    QPointer<QTcpSocket> socket;
    quint16 ipcVersion;
    bool blockingRead = false;
    huxPeerWarningSummary *peerWarnings = nullptr;
    QList<QSslError> sslErrors;
};
