#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxBrokerClientConnection.h"

#include <QPointer>
#include <QTimer>

class huxPeerWarningSummary;
class huxTcpCommand;
class huxTcpSocket;

class huxBrokerClientConnectionPrivate
{
    Q_DECLARE_PUBLIC(huxBrokerClientConnection)
public:
    huxBrokerClientConnectionPrivate(huxBrokerClientConnection *q, int id,
                                     const QString &readyMarker);

    // a started single-shot timer, child of the connection
    QTimer *startTimer(void (huxBrokerClientConnection::*onTimeout)(), int intervalMs);
    void stopTimers();
    // Sends one reply in state 2 or 3 (a refusal with its code, Success
    // otherwise), emitting refused() for a refusal and answered(); false
    // in any other state. Afterwards no server wait can send another, and
    // the client has 30 s to close its side.
    bool sendReply(const huxTcpCommand &reply, huxBrokerClientConnection::eClientResponse code);
    // Whether a warning of the kind what (in the plural) about this peer is
    // logged: the broker summarizes each peer's run of them.
    bool mayWarn(const QString &what) const;

    huxBrokerClientConnection *q_ptr;
    huxTcpSocket *socket = nullptr;
    const int connectionWaitMs = 30000;
    const int id;
    const QString readyMarker;
    QString clientIdentifier;
    QSize clientSize;
    QMap<QString, QVariant> optionalArguments;
    QString loginUserName;
    QString loginPassword;
    QString userName; // accepted by the broker
    QString serverHost;
    int serverPort = 0;
    QUuid sessionUuid;
    QString shortSessionId;
    QPointer<QTimer> serverWaitTimer;
    QPointer<QTimer> handshakeTimer;
    QPointer<QTimer> closeTimer;
    huxBrokerClientConnection::State state = huxBrokerClientConnection::Closed;
    QHostAddress peerAddress;
    int streamVersion = -1;
    QByteArray admissionSecret;
    bool replySent = false;
    huxPeerWarningSummary *peerWarnings = nullptr; // the broker's; none: every warning is logged
};
