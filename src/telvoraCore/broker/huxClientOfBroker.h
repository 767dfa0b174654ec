#pragma once

#include "telvoraCore_export.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QMap>
#include <QObject>
#include <QScopedPointer>
#include <QSize>
#include <QString>
#include <QUuid>
#include <QVariant>

class QHostInfo;
class huxTlsPeerCheck;
class huxTcpCommand;
class huxTcpCommandBrokerToClientHandshake;
class huxTcpCommandClientToBrokerHandshake;
class huxTcpNode;
class huxClientOfBrokerPrivate;

/*!
 * The client side of the session broker handshake.
 *
 * Give it the broker's address, the client type (the file name of the
 * session server program the broker starts), the client window size and any
 * optional parameters, connect brokerNegotiationFinished() and call
 * initiateNegotiation(). The object looks the broker host up, connects, sends
 * the client-to-broker handshake and reads the broker's answer, all within
 * one 30 s timer, and reports one result: 0 for success, otherwise a
 * huxStandardMessages::eErrorCode. After a result of 0 the accessors tell
 * where the session server is.
 *
 * An object negotiates once; create a new one for every negotiation. It
 * lives in the thread that created it and works from that thread's event
 * loop.
 */
class TELVORACORE_EXPORT huxClientOfBroker : public QObject
{
    Q_OBJECT
public:
    // Option keys.
    static const char *OPTPARAM_CLIENT_VERSION(); // "clientVersion", set to 126 on construction
    static const char *OPTPARAM_DPI(); // "dpi"
    static const char *OPTPARAM_MIN_SERVER_VERSION(); // "minServerVersion", set to 125
    static const char *OPTPARAM_ROOM_ID(); // "roomId"
    static const char *OPTPARAM_SCREEN_SIZE(); // "screen-size", "<width>x<height>"
    static const char *OPTPARAM_SESSION_ID(); // "sessionId": join the session with this short id
    static const char *OPTPARAM_SIZE(); // "size"

    huxClientOfBroker();
    ~huxClientOfBroker() override;

    // The host is looked up when the negotiation starts.
    void setBrokerAddress(const QString &host, int port);
    // A non-null node skips the host look-up.
    void setBrokerAddress(const huxTcpNode &node);
    void setClientDetails(const QString &clientIdentifier, const QSize &clientSize);
    void setOptionalParameter(const QString &key, const QVariant &value);
    QMap<QString, QVariant> optionalParameters() const;
    // How the broker's TLS certificate is checked (the system's CAs and the
    // broker's host name unless set); a failed check ends the negotiation
    // with ServerCertificateError before anything is sent, errorString()
    // saying why.
    void setTlsPeerCheck(const huxTlsPeerCheck &check);
    // The login for a broker that asks for one: sent in fields of the
    // handshake of their own, never among the options. The password is
    // forgotten once the handshake is written.
    void setLogin(const QString &userName, const QString &password);

    // Starts the asynchronous negotiation; brokerNegotiationFinished() follows
    // exactly once. Only the first call does anything.
    void initiateNegotiation();

    // Valid after a result of 0.
    QString telvoraServerHost() const;
    int telvoraServerPort() const;
    QUuid sessionUuid() const;
    QString sessionIdFromBroker() const; // the 8-digit short session id
    // the stream version to speak with the session server; -1 before a
    // success, 123 when the broker sent no negotiated version
    int telvoraServerStreamVersion() const;
    // The key the client presents to the session server on both of its
    // connections; empty when the broker sent none.
    QByteArray admissionSecret() const;
    // What went wrong, in the words of the host look-up or the socket
    // ("Connection refused", "Host not found", ...); empty after a success
    // and after an answer of the broker.
    QString errorString() const;
    // The broker's own words for a refusal ("No free slots.", "Failed to
    // create resource", ...), which tell apart causes that share a result
    // code; empty after a success and when the broker did not answer.
    QString refusalText() const;
    // The SHA-256 fingerprint of the certificate the broker presented,
    // accepted or not; empty over the plain protocol or before a handshake.
    QByteArray brokerFingerprint() const;

    // Blocking negotiation with the node set by setBrokerAddress(const
    // huxTcpNode &) (no host look-up), up to 30 s to connect and 30 s for the
    // answer. True when the broker gave a session; host and port are not
    // written, read the results through the accessors.
    bool acquireCredentials(QString &host, int &port);

signals:
    void brokerNegotiationFinished(int status);

protected slots:
    void onHostLookupComplete(const QHostInfo &info);
    void onSocketConnected();
    void onSocketCommandReceived(const huxTcpCommand &cmd);
    void onSocketError(QAbstractSocket::SocketError error);
    void onConnectionTimerTimeout();

private:
    void initiateHostLookup();
    void connectToBroker();
    huxTcpCommandClientToBrokerHandshake createClientToBrokerCmd() const;
    int processBrokerReponse(const huxTcpCommandBrokerToClientHandshake &reply);
    void abortNegotiation(int result);

    Q_DECLARE_PRIVATE(huxClientOfBroker)
    QScopedPointer<huxClientOfBrokerPrivate> d_ptr;
};
