#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxapp API. It may change without notice.
//

// The private part of huxSingleApplicationVerifier.

#include "huxSingleApplicationVerifier.h"

#include <QLocalServer>

class QLocalSocket;

class huxSingleApplicationVerifierPrivate
{
    Q_DECLARE_PUBLIC(huxSingleApplicationVerifier)
public:
    enum MessageKind : quint8 { ShowUp = 1, ShowUpWithArguments = 2 };

    explicit huxSingleApplicationVerifierPrivate(huxSingleApplicationVerifier *q);

    static QString socketPath(const QString &name);
    //! True when the socket's peer runs under this process's user id.
    static bool peerIsSameUser(const QLocalSocket &socket);

    //! Hands this instance's message to a running one; false when none answers.
    bool handOver(const QString &path);
    bool listen(const QString &path);
    void onNewConnection();
    void onReadyRead(QLocalSocket *socket);

    huxSingleApplicationVerifier *const q_ptr;
    bool quiet = false;
    bool raiseOnly = false;
    bool anotherInstanceExists = false;
    QString serverName;
    QLocalServer server;
};
