#pragma once

#include "telvoraCore_export.h"

#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QScopedPointer>
#include <QSize>
#include <QString>
#include <QUuid>
#include <QVariant>

class QTcpSocket;
class huxPeerWarningSummary;
class huxTcpCommand;
class huxBrokerClientConnectionPrivate;

/*!
 * One client of the session broker, from its accepted socket to the reply.
 *
 * The connection waits up to 5 s for the client's handshake command and
 * emits clientHandshake() when a valid one arrives; the broker then answers
 * through sendClientFailResponse() or sendClientSuccessResponse(), or starts
 * a session server and calls startWaitingForServer(), after which the reply
 * goes out when the server prints its ready marker (onProcessMsg()), or a
 * failure reply when it ends or stays silent for 30 s.
 *
 * At most one reply follows a handshake. After it the client has 30 s to
 * close its side; then the connection closes. Every end emits
 * disconnected() once, after which the broker deletes the connection.
 *
 * Lives in the broker's thread.
 */
class TELVORACORE_EXPORT huxBrokerClientConnection : public QObject
{
    Q_OBJECT
public:
    enum eClientResponse {
        Success = 1,
        OutOfResources = 2,
        // a request whose values no session server is started for, or any
        // request while a shared session directory is unreachable
        Rejected = 3,
        SessionNotFound = 4,
        Timeout = 5,
        VersionMismatch = 6,
        // A broker that asks for a login (huxBrokerLogin): none given, a
        // wrong user name or password, a user in no authorized group, a
        // login the directory could not check.
        LoginRequired = 7,
        LoginFailed = 8,
        LoginNotAuthorized = 9,
        LoginUnchecked = 10,
    };
    Q_ENUM(eClientResponse)

    enum State {
        Closed = 0,
        WaitingForHandshake = 1,
        HandshakeReceived = 2,
        WaitingForServer = 3,
    };
    Q_ENUM(State)

    //! readyMarker: what the session server prints once it takes clients.
    huxBrokerClientConnection(int id, const QString &readyMarker, QObject *parent);
    ~huxBrokerClientConnection() override;

    int id() const;
    State state() const;

    // Where the warnings about the peer (refusals, connections closed for a
    // bad or missing handshake) are counted before they are logged, so that
    // one peer's run of them is summarized; set before setSocket(). Not
    // owned; without it every warning is logged.
    void setPeerWarnings(huxPeerWarningSummary *warnings);

    // Takes over an accepted socket (it becomes a child of the connection)
    // and starts the 5 s wait for the handshake.
    void setSocket(QTcpSocket *socket);

    // From the client's handshake.
    QString clientIdentifier() const;
    QSize clientSize() const;
    QMap<QString, QVariant> optionalArguments() const;
    // IPv4 peers behind a dual-stack listener are given as plain IPv4
    QHostAddress peerAddress() const;

    // The login of the client's handshake, as given (empty without one).
    // The password is handed out once: the connection keeps it no longer.
    QString loginUserName() const;
    QString takeLoginPassword();
    // Drops the login the client gave (a broker that asks for none).
    void forgetLogin();
    // The user the broker let in by its login; empty until then, and for a
    // broker without login.
    void setUserName(const QString &userName);
    QString userName() const;

    // The reply of a new session, sent when its server is ready.
    void setServerDetails(const QString &host, int port, const QUuid &sessionUuid,
                          const QString &shortSessionId, int streamVersion);

    // The stream version a join reply carries (a new session's comes with
    // setServerDetails()).
    void setStreamVersion(int streamVersion);
    // The secret this client presents to the session server; every success
    // reply carries it.
    void setAdmissionSecret(const QByteArray &secret);

    // Called when a session server is started for this client: the reply
    // waits for it, at most 30 s.
    void startWaitingForServer();

    void sendClientFailResponse(eClientResponse code, const QString &text);
    // with the stream version set by setServerDetails() or setStreamVersion()
    // (-1 without) and the admission secret
    void sendClientSuccessResponse(const QString &host, int port, const QUuid &sessionUuid,
                                   const QString &shortSessionId);
    void serverIsReady();

    // Emits disconnected() and stops every timer and signal of the socket.
    void closeConnection();

signals:
    void clientHandshake(int id);
    void disconnected(int id);
    // The client has its answer (a refusal or the session's details).
    void answered(int id);
    // The answer was a refusal with that code (emitted before answered()).
    void refused(int id, huxBrokerClientConnection::eClientResponse code);
    void timeoutWaitingForServer(int id);
    // The client closed its side before the session server was ready.
    void leftWhileWaitingForServer(int id);

public slots:
    void handleConnection();
    void onSocketCommandReceived(const huxTcpCommand &cmd);
    void onProcessMsg(const QString &msg);
    void onWaitForServerTimeOut();
    void onWaitForClientHandshakeTimeout();
    void onWaitForCloseTimeout();
    void onProcessFinished(int exitCode);

protected slots:
    void onSocketDisconnected();

private:
    Q_DECLARE_PRIVATE(huxBrokerClientConnection)
    QScopedPointer<huxBrokerClientConnectionPrivate> d_ptr;
};
