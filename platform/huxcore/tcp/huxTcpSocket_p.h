#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcore API. It may change without notice.
//

#include "huxTcpSocket.h"

#include <QPointer>
#include <QTcpSocket>

class huxTcpSocketPrivate
{
    Q_DECLARE_PUBLIC(huxTcpSocket)
public:
    explicit huxTcpSocketPrivate(huxTcpSocket *q);

    void attach(QTcpSocket *newSocket);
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
};
