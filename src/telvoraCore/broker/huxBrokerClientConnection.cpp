#include "huxBrokerClientConnection.h"
#include "huxBrokerClientConnection_p.h"

#include "huxLogText.h"
#include "huxPeerSource.h"
#include "huxPeerWarningSummary.h"
#include "huxTcpCommandBrokerToClientHandshake.h"
#include "huxTcpCommandClientToBrokerHandshake.h"
#include "huxTcpSocket.h"
#include "telvoraCoreLogging.h"

#include <QTcpSocket>

#include <utility>

namespace {

constexpr int waitMs = 30000;
// A client sends its handshake right after it connected: a connection that
// stays silent longer only holds one of the broker's places.
constexpr int handshakeWaitMs = 5000;
constexpr int brokerIpcVersion = 123;
constexpr int outOfResourcesExitCode = 3;

} // namespace

huxBrokerClientConnectionPrivate::huxBrokerClientConnectionPrivate(huxBrokerClientConnection *q,
                                                                   int id,
                                                                   const QString &readyMarker)
    : q_ptr(q)
    , id(id)
    , readyMarker(readyMarker)
{ }

QTimer *huxBrokerClientConnectionPrivate::startTimer(void (huxBrokerClientConnection::*onTimeout)(),
                                                     int intervalMs)
{
    Q_Q(huxBrokerClientConnection);
    auto *timer = new QTimer(q);
    timer->setSingleShot(true);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, q, onTimeout);
    timer->start();
    return timer;
}

void huxBrokerClientConnectionPrivate::stopTimers()
{
    for (QTimer *timer : { serverWaitTimer.data(), handshakeTimer.data(), closeTimer.data() }) {
        if (timer)
            timer->stop();
    }
}

bool huxBrokerClientConnectionPrivate::sendReply(const huxTcpCommand &reply,
                                                 huxBrokerClientConnection::eClientResponse code)
{
    if (state != huxBrokerClientConnection::HandshakeReceived
        && state != huxBrokerClientConnection::WaitingForServer) {
        qCWarning(lcTelvoraCore) << "Bad client state" << state;
        return false;
    }
    socket->writeCommand(reply, true);
    replySent = true;
    // A refusal while a server wait runs (the server did not start) must not
    // be followed by the wait's own timeout reply.
    if (serverWaitTimer)
        serverWaitTimer->stop();
    // Whatever the reply, an idle client must not hold its place for ever.
    if (!closeTimer)
        closeTimer = startTimer(&huxBrokerClientConnection::onWaitForCloseTimeout, waitMs);
    Q_Q(huxBrokerClientConnection);
    if (code != huxBrokerClientConnection::Success)
        emit q->refused(id, code);
    emit q->answered(id);
    return true;
}

bool huxBrokerClientConnectionPrivate::mayWarn(const QString &what) const
{
    return !peerWarnings || peerWarnings->admit(peerAddress.toString(), what);
}

huxBrokerClientConnection::huxBrokerClientConnection(int id, const QString &readyMarker,
                                                     QObject *parent)
    : QObject(parent)
    , d_ptr(new huxBrokerClientConnectionPrivate(this, id, readyMarker))
{ }

huxBrokerClientConnection::~huxBrokerClientConnection()
{
    Q_D(huxBrokerClientConnection);
    delete d->socket;
    d->socket = nullptr;
}

int huxBrokerClientConnection::id() const
{
    Q_D(const huxBrokerClientConnection);
    return d->id;
}

huxBrokerClientConnection::State huxBrokerClientConnection::state() const
{
    Q_D(const huxBrokerClientConnection);
    return d->state;
}

void huxBrokerClientConnection::setPeerWarnings(huxPeerWarningSummary *warnings)
{
    Q_D(huxBrokerClientConnection);
    d->peerWarnings = warnings;
}

void huxBrokerClientConnection::setSocket(QTcpSocket *socket)
{
    Q_D(huxBrokerClientConnection);
    if (d->socket) {
        delete d->socket;
        d->socket = nullptr;
        d->peerAddress.clear();
    }

    d->socket = new huxTcpSocket(this);
    d->socket->setIpcVersion(brokerIpcVersion);
    d->socket->setPeerWarnings(d->peerWarnings);
    connect(d->socket, &huxTcpSocket::commandReceived, this,
            &huxBrokerClientConnection::onSocketCommandReceived);
    connect(d->socket, &huxTcpSocket::socketDisconnected, this,
            &huxBrokerClientConnection::onSocketDisconnected);
    // A peer that does not speak TLS, or refused the broker's certificate;
    // one peer's run of them is summarized.
    connect(d->socket, &huxTcpSocket::socketError, this,
            [d](QAbstractSocket::SocketError error) {
                if (error == QAbstractSocket::SslHandshakeFailedError
                    && d->mayWarn(QStringLiteral("connections that failed the TLS handshake")))
                    qCWarning(lcTelvoraCore).noquote()
                        << "The TLS handshake with" << d->peerAddress.toString() << "failed:"
                        << huxLogText::quoted(d->socket->errorString());
            });
    d->socket->setSocket(socket);
    if (socket)
        d->peerAddress = huxPeerSource::withoutIpv4Mapping(socket->peerAddress());

    d->handshakeTimer =
        d->startTimer(&huxBrokerClientConnection::onWaitForClientHandshakeTimeout, handshakeWaitMs);
    qCDebug(lcTelvoraCore) << "Waiting for client handshake" << d->id;
    d->state = WaitingForHandshake;
}

QString huxBrokerClientConnection::clientIdentifier() const
{
    Q_D(const huxBrokerClientConnection);
    return d->clientIdentifier;
}

QSize huxBrokerClientConnection::clientSize() const
{
    Q_D(const huxBrokerClientConnection);
    return d->clientSize;
}

QMap<QString, QVariant> huxBrokerClientConnection::optionalArguments() const
{
    Q_D(const huxBrokerClientConnection);
    return d->optionalArguments;
}

QHostAddress huxBrokerClientConnection::peerAddress() const
{
    Q_D(const huxBrokerClientConnection);
    return d->peerAddress;
}

QString huxBrokerClientConnection::loginUserName() const
{
    Q_D(const huxBrokerClientConnection);
    return d->loginUserName;
}

QString huxBrokerClientConnection::takeLoginPassword()
{
    Q_D(huxBrokerClientConnection);
    return std::exchange(d->loginPassword, QString());
}

void huxBrokerClientConnection::forgetLogin()
{
    Q_D(huxBrokerClientConnection);
    d->loginUserName.clear();
    d->loginPassword.clear();
}

void huxBrokerClientConnection::setUserName(const QString &userName)
{
    Q_D(huxBrokerClientConnection);
    d->userName = userName;
}

QString huxBrokerClientConnection::userName() const
{
    Q_D(const huxBrokerClientConnection);
    return d->userName;
}

void huxBrokerClientConnection::setServerDetails(const QString &host, int port,
                                                 const QUuid &sessionUuid,
                                                 const QString &shortSessionId, int streamVersion)
{
    Q_D(huxBrokerClientConnection);
    d->serverHost = host;
    d->serverPort = port;
    d->sessionUuid = sessionUuid;
    d->shortSessionId = shortSessionId;
    d->streamVersion = streamVersion;
}

void huxBrokerClientConnection::setStreamVersion(int streamVersion)
{
    Q_D(huxBrokerClientConnection);
    d->streamVersion = streamVersion;
}

void huxBrokerClientConnection::setAdmissionSecret(const QByteArray &secret)
{
    Q_D(huxBrokerClientConnection);
    d->admissionSecret = secret;
}

void huxBrokerClientConnection::startWaitingForServer()
{
    Q_D(huxBrokerClientConnection);
    if (d->state != HandshakeReceived) {
        qCWarning(lcTelvoraCore) << "Bad client state" << d->state;
        return;
    }
    d->serverWaitTimer = d->startTimer(&huxBrokerClientConnection::onWaitForServerTimeOut, waitMs);
    qCDebug(lcTelvoraCore) << "Waiting for server to settle";
    d->state = WaitingForServer;
}

void huxBrokerClientConnection::sendClientFailResponse(eClientResponse code, const QString &text)
{
    Q_D(huxBrokerClientConnection);
    // the text may hold what the client sent (the session id it asked for)
    if (d->mayWarn(QStringLiteral("refusals"))) {
        const QString user = d->loginUserName.isEmpty()
            ? QString()
            : QStringLiteral(" (user %1)").arg(huxLogText::quoted(d->loginUserName));
        qCInfo(lcTelvoraCore).noquote() << QStringLiteral("Refusing client %1%2 with code %3 %4")
                                               .arg(d->peerAddress.toString(), user)
                                               .arg(int(code))
                                               .arg(huxLogText::quoted(text));
    }
    d->sendReply(huxTcpCommandBrokerToClientHandshake(code, text), code);
}

void huxBrokerClientConnection::sendClientSuccessResponse(const QString &host, int port,
                                                          const QUuid &sessionUuid,
                                                          const QString &shortSessionId)
{
    Q_D(huxBrokerClientConnection);
    d->sendReply(huxTcpCommandBrokerToClientHandshake(host, port, sessionUuid, shortSessionId,
                                                      d->streamVersion, d->admissionSecret),
                 Success);
}

void huxBrokerClientConnection::serverIsReady()
{
    Q_D(huxBrokerClientConnection);
    if (d->replySent)
        return; // the client has its answer; a repeated marker changes nothing
    if (d->serverWaitTimer)
        d->serverWaitTimer->stop();
    qCDebug(lcTelvoraCore) << "Server is ready, notifying client";
    sendClientSuccessResponse(d->serverHost, d->serverPort, d->sessionUuid, d->shortSessionId);
}

void huxBrokerClientConnection::closeConnection()
{
    Q_D(huxBrokerClientConnection);
    d->stopTimers();
    if (d->socket) {
        d->socket->disconnect();
        d->socket->disconnectFromHost();
    }
    d->state = Closed;
    emit disconnected(d->id);
}

void huxBrokerClientConnection::handleConnection()
{
    Q_D(huxBrokerClientConnection);
    if (!d->socket) {
        qCWarning(lcTelvoraCore) << "Socket is NULL";
        closeConnection();
        return;
    }
    if (!d->socket->waitForConnected(d->connectionWaitMs)) {
        qCWarning(lcTelvoraCore) << "Connection timed out";
        closeConnection();
    }
}

void huxBrokerClientConnection::onSocketCommandReceived(const huxTcpCommand &cmd)
{
    Q_D(huxBrokerClientConnection);
    if (d->state != WaitingForHandshake)
        return;

    // Commands are logged by type only: their options may carry patient data.
    if (cmd.commandType() != huxTcpCommand::ClientToBrokerHandshake) {
        if (d->mayWarn(QStringLiteral("connections closed for an unexpected command")))
            qCWarning(lcTelvoraCore)
                << "Unexpected command in state" << d->state << "of type" << cmd.commandType();
        closeConnection();
        return;
    }
    const huxTcpCommandClientToBrokerHandshake handshake(cmd);
    if (!handshake.isValid()) {
        if (d->mayWarn(QStringLiteral("connections closed for bad command data")))
            qCWarning(lcTelvoraCore)
                << "Bad command data in a command of type" << cmd.commandType();
        closeConnection();
        return;
    }
    d->clientIdentifier = handshake.clientIdentifier();
    d->clientSize = handshake.clientSize();
    d->optionalArguments = handshake.options();
    d->loginUserName = handshake.userName();
    d->loginPassword = handshake.password();
    if (d->handshakeTimer)
        d->handshakeTimer->stop();
    d->state = HandshakeReceived;
    emit clientHandshake(d->id);
}

void huxBrokerClientConnection::onProcessMsg(const QString &msg)
{
    Q_D(huxBrokerClientConnection);
    if (d->state == WaitingForServer && msg.contains(d->readyMarker, Qt::CaseSensitive))
        serverIsReady();
}

void huxBrokerClientConnection::onWaitForServerTimeOut()
{
    Q_D(huxBrokerClientConnection);
    qCWarning(lcTelvoraCore) << "Timed out waiting for server to start";
    sendClientFailResponse(Timeout, QStringLiteral("Timeout"));
    emit timeoutWaitingForServer(d->id);
    closeConnection();
}

void huxBrokerClientConnection::onWaitForClientHandshakeTimeout()
{
    Q_D(huxBrokerClientConnection);
    if (d->mayWarn(QStringLiteral("connections closed without a handshake")))
        qCWarning(lcTelvoraCore) << "Timed out waiting for client to begin handshake";
    closeConnection();
}

void huxBrokerClientConnection::onWaitForCloseTimeout()
{
    Q_D(huxBrokerClientConnection);
    if (d->mayWarn(QStringLiteral("connections left open after the reply")))
        qCWarning(lcTelvoraCore) << "Client did not close connection";
    closeConnection();
}

void huxBrokerClientConnection::onProcessFinished(int exitCode)
{
    Q_D(huxBrokerClientConnection);
    if (d->state == Closed)
        return;
    if (d->serverWaitTimer)
        d->serverWaitTimer->stop();
    // A server that ended (a crash, a missing display) was not slow: the code
    // stays the one clients know, the words say what happened.
    if (exitCode == outOfResourcesExitCode)
        sendClientFailResponse(OutOfResources, QStringLiteral("OutOfResources"));
    else if (exitCode != 0)
        sendClientFailResponse(Timeout, QStringLiteral("Session server ended before it was ready"));
    closeConnection();
}

void huxBrokerClientConnection::onSocketDisconnected()
{
    Q_D(huxBrokerClientConnection);
    d->stopTimers();
    const bool wasWaitingForServer = d->state == WaitingForServer && !d->replySent;
    d->state = Closed;
    if (wasWaitingForServer)
        emit leftWhileWaitingForServer(d->id);
    emit disconnected(d->id);
}
