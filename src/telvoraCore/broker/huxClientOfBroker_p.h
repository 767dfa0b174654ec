#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxClientOfBroker.h"
#include "huxTcpNode.h"
#include "huxTlsPeerCheck.h"

#include <QPointer>

class QTimer;
class huxTcpSocket;

class huxClientOfBrokerPrivate
{
public:
    enum State {
        Idle = 0,
        LookingUpHost = 1,
        Connecting = 2,
        WaitingForReply = 3,
        Finished = 4,
    };

    QString brokerHost;
    int brokerPort = 0;
    huxTcpNode brokerNode;
    QString clientIdentifier;
    QSize clientSize;
    QMap<QString, QVariant> optionalParameters;
    bool hasLogin = false;
    QString userName;
    QString password;
    QString serverHost;
    int serverPort = 0;
    int state = Idle;
    QUuid sessionUuid;
    QString shortSessionId;
    // both children of the client, alive only during a negotiation
    QPointer<huxTcpSocket> socket;
    QPointer<QTimer> timer;
    int streamVersion = -1;
    QByteArray admissionSecret;
    QString errorString;
    QString refusalText;
    huxTlsPeerCheck peerCheck;
    // the certificate the broker presented, checked or not
    QByteArray brokerFingerprint;

    // the name the broker's certificate must carry: the host the user named
    QString peerName() const;
    void notePresentedCertificate();
};
