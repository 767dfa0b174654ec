#include "huxClientOfBroker.h"
#include "huxClientOfBroker_p.h"

#include "IPacket.h"
#include "huxLogText.h"
#include "huxStandardMessages.h"
#include "huxTcpCommandBrokerToClientHandshake.h"
#include "huxTcpCommandClientToBrokerHandshake.h"
#include "huxTcpHelper.h"
#include "huxTcpSocket.h"
#include "huxTlsFingerprint.h"
#include "telvoraCoreLogging.h"

#include <QHostInfo>
#include <QSslSocket>
#include <QTimer>

namespace {

constexpr int negotiationTimeoutMs = 30000;
// the command transport's version both sides of the handshake speak
constexpr int brokerIpcVersion = 123;

int resultForRefusal(int responseCode)
{
    switch (responseCode) {
    case 2:
        return huxStandardMessages::BrokerNoFreeSlotError;
    case 3:
        return huxStandardMessages::BrokerRejectedError;
    case 4:
        return huxStandardMessages::SessionNotFoundError;
    case 5:
        return huxStandardMessages::ServerStartTimeoutError;
    case 6:
        return huxStandardMessages::StreamVersionMismatchError;
    case 7:
        return huxStandardMessages::LoginRequiredError;
    case 8:
        return huxStandardMessages::LoginFailedError;
    case 9:
        return huxStandardMessages::LoginNotAuthorizedError;
    case 10:
        return huxStandardMessages::LoginUncheckedError;
    default:
        return huxStandardMessages::BrokerUnknownRefusalError;
    }
}

} // namespace

const char *huxClientOfBroker::OPTPARAM_CLIENT_VERSION()
{
    return "clientVersion";
}

const char *huxClientOfBroker::OPTPARAM_DPI()
{
    return "dpi";
}

const char *huxClientOfBroker::OPTPARAM_MIN_SERVER_VERSION()
{
    return "minServerVersion";
}

const char *huxClientOfBroker::OPTPARAM_ROOM_ID()
{
    return "roomId";
}

const char *huxClientOfBroker::OPTPARAM_SCREEN_SIZE()
{
    return "screen-size";
}

const char *huxClientOfBroker::OPTPARAM_SESSION_ID()
{
    return "sessionId";
}

const char *huxClientOfBroker::OPTPARAM_SIZE()
{
    return "size";
}

huxClientOfBroker::huxClientOfBroker()
    : d_ptr(new huxClientOfBrokerPrivate)
{
    Q_D(huxClientOfBroker);
    d->optionalParameters.insert(QLatin1String(OPTPARAM_CLIENT_VERSION()),
                                 IPacket::NewestStreamVersion);
    // only a server that admits by secret serves this client
    d->optionalParameters.insert(QLatin1String(OPTPARAM_MIN_SERVER_VERSION()),
                                 IPacket::AdmissionStreamVersion);
}

huxClientOfBroker::~huxClientOfBroker() = default;

void huxClientOfBroker::setBrokerAddress(const QString &host, int port)
{
    Q_D(huxClientOfBroker);
    d->brokerHost = host;
    d->brokerPort = port;
}

void huxClientOfBroker::setBrokerAddress(const huxTcpNode &node)
{
    Q_D(huxClientOfBroker);
    d->brokerNode = node;
}

void huxClientOfBroker::setClientDetails(const QString &clientIdentifier, const QSize &clientSize)
{
    Q_D(huxClientOfBroker);
    d->clientIdentifier = clientIdentifier;
    d->clientSize = clientSize;
}

void huxClientOfBroker::setOptionalParameter(const QString &key, const QVariant &value)
{
    Q_D(huxClientOfBroker);
    d->optionalParameters.insert(key, value);
}

QMap<QString, QVariant> huxClientOfBroker::optionalParameters() const
{
    Q_D(const huxClientOfBroker);
    return d->optionalParameters;
}

void huxClientOfBroker::setLogin(const QString &userName, const QString &password)
{
    Q_D(huxClientOfBroker);
    d->hasLogin = true;
    d->userName = userName;
    d->password = password;
}

void huxClientOfBroker::initiateNegotiation()
{
    initiateHostLookup();
}

QString huxClientOfBroker::telvoraServerHost() const
{
    Q_D(const huxClientOfBroker);
    return d->serverHost;
}

int huxClientOfBroker::telvoraServerPort() const
{
    Q_D(const huxClientOfBroker);
    return d->serverPort;
}

QUuid huxClientOfBroker::sessionUuid() const
{
    Q_D(const huxClientOfBroker);
    return d->sessionUuid;
}

QString huxClientOfBroker::sessionIdFromBroker() const
{
    Q_D(const huxClientOfBroker);
    return d->shortSessionId;
}

QByteArray huxClientOfBroker::admissionSecret() const
{
    Q_D(const huxClientOfBroker);
    return d->admissionSecret;
}

int huxClientOfBroker::telvoraServerStreamVersion() const
{
    Q_D(const huxClientOfBroker);
    return d->streamVersion;
}

QString huxClientOfBroker::errorString() const
{
    Q_D(const huxClientOfBroker);
    return d->errorString;
}

QString huxClientOfBroker::refusalText() const
{
    Q_D(const huxClientOfBroker);
    return d->refusalText;
}

void huxClientOfBroker::initiateHostLookup()
{
    Q_D(huxClientOfBroker);
    if (d->state != huxClientOfBrokerPrivate::Idle) {
        qCWarning(lcTelvoraCore) << "Bad state" << d->state;
        return;
    }

    d->timer = new QTimer(this);
    connect(d->timer, &QTimer::timeout, this, &huxClientOfBroker::onConnectionTimerTimeout);
    d->timer->setSingleShot(true);
    d->timer->setInterval(negotiationTimeoutMs);
    d->timer->start();
    d->state = huxClientOfBrokerPrivate::LookingUpHost;

    if (d->brokerNode.isNull()) {
        qCDebug(lcTelvoraCore) << "Looking up host" << d->brokerHost;
        QHostInfo::lookupHost(d->brokerHost, this, &huxClientOfBroker::onHostLookupComplete);
    } else {
        connectToBroker();
    }
}

void huxClientOfBroker::onHostLookupComplete(const QHostInfo &info)
{
    Q_D(huxClientOfBroker);
    if (d->state != huxClientOfBrokerPrivate::LookingUpHost) {
        qCWarning(lcTelvoraCore) << "Bad state" << d->state;
        return;
    }
    if (info.error() != QHostInfo::NoError || info.addresses().isEmpty()) {
        qCWarning(lcTelvoraCore) << "Looking up broker host" << d->brokerHost
                                 << "failed:" << info.errorString();
        d->errorString = info.errorString();
        abortNegotiation(huxStandardMessages::BrokerHostLookupError);
        return;
    }

    QHostAddress address = info.addresses().constFirst();
    const QString preferred = huxTcpHelper::ipAddressFromHost(info);
    if (!preferred.isEmpty())
        address = QHostAddress(preferred);

    QStringList available;
    for (const QHostAddress &candidate : info.addresses())
        available << candidate.toString();
    const huxTcpNode node(address, quint16(d->brokerPort));
    qCDebug(lcTelvoraCore) << "Contacting broker at" << node << "from available"
                           << available.join(QStringLiteral(", "));
    setBrokerAddress(node);
    connectToBroker();
}

void huxClientOfBroker::connectToBroker()
{
    Q_D(huxClientOfBroker);
    if (d->state != huxClientOfBrokerPrivate::LookingUpHost) {
        qCWarning(lcTelvoraCore) << "Bad state" << d->state;
        return;
    }
    d->state = huxClientOfBrokerPrivate::Connecting;
    d->socket = new huxTcpSocket(this);
    d->socket->setIpcVersion(brokerIpcVersion);
    connect(d->socket, &huxTcpSocket::socketConnected, this, &huxClientOfBroker::onSocketConnected);
    connect(d->socket, &huxTcpSocket::socketError, this, &huxClientOfBroker::onSocketError);
    connect(d->socket, &huxTcpSocket::commandReceived, this,
            &huxClientOfBroker::onSocketCommandReceived);
    if (d->peerCheck.isEncrypted())
        d->socket->connectToHostEncrypted(d->brokerNode, d->peerName(),
                                          d->peerCheck.clientConfiguration());
    else
        d->socket->connectToHost(d->brokerNode, QIODevice::ReadWrite);
}

QString huxClientOfBrokerPrivate::peerName() const
{
    return brokerHost.isEmpty() ? brokerNode.address().toString() : brokerHost;
}

void huxClientOfBrokerPrivate::notePresentedCertificate()
{
    const QSslSocket *ssl = socket ? socket->sslSocket() : nullptr;
    if (ssl && !ssl->peerCertificate().isNull())
        brokerFingerprint = huxTlsFingerprint::of(ssl->peerCertificate());
}

void huxClientOfBroker::onSocketConnected()
{
    Q_D(huxClientOfBroker);
    if (d->state != huxClientOfBrokerPrivate::Connecting) {
        qCWarning(lcTelvoraCore) << "Bad state" << d->state;
        abortNegotiation(huxStandardMessages::BrokerProtocolError);
        return;
    }
    if (d->peerCheck.isEncrypted()) {
        d->notePresentedCertificate();
        QString refusal;
        if (!d->socket->sslSocket() || !d->peerCheck.accepts(*d->socket->sslSocket(), &refusal)) {
            qCWarning(lcTelvoraCore).noquote() << "Not talking to the broker:" << refusal;
            d->errorString = refusal;
            abortNegotiation(huxStandardMessages::ServerCertificateError);
            return;
        }
    }
    const huxTcpCommandClientToBrokerHandshake handshake = createClientToBrokerCmd();
    d->state = huxClientOfBrokerPrivate::WaitingForReply;
    d->socket->writeCommand(handshake, false);
    // written: the password is needed no longer
    d->password.fill(QChar(0));
    d->password.clear();
}

void huxClientOfBroker::onSocketCommandReceived(const huxTcpCommand &cmd)
{
    Q_D(huxClientOfBroker);
    if (d->state != huxClientOfBrokerPrivate::WaitingForReply) {
        qCWarning(lcTelvoraCore) << "Bad state" << d->state;
        abortNegotiation(huxStandardMessages::BrokerProtocolError);
        return;
    }
    if (cmd.commandType() != huxTcpCommand::BrokerToClientHandshake) {
        qCWarning(lcTelvoraCore) << "Bad response from broker";
        abortNegotiation(huxStandardMessages::BrokerProtocolError);
        return;
    }
    abortNegotiation(processBrokerReponse(huxTcpCommandBrokerToClientHandshake(cmd)));
}

void huxClientOfBroker::onSocketError(QAbstractSocket::SocketError error)
{
    Q_D(huxClientOfBroker);
    // A refused, unreachable or closed connection brings no answer: the user
    // learns it now, not when the negotiation timer ends. Only a broker that
    // stays connected and silent is left to the timer.
    if (d->socket && d->peerCheck.isEncrypted()
        && (error == QAbstractSocket::SslHandshakeFailedError || !d->socket->sslErrors().isEmpty())) {
        d->notePresentedCertificate();
        d->errorString = d->socket->sslErrors().isEmpty()
            ? QStringLiteral("The secure connection could not be set up: %1")
                  .arg(d->socket->errorString())
            : huxTlsPeerCheck::describeHandshakeErrors(d->socket->sslErrors());
        qCWarning(lcTelvoraCore).noquote() << "Not talking to the broker:" << d->errorString;
        abortNegotiation(huxStandardMessages::ServerCertificateError);
        return;
    }
    const QString text = d->socket ? d->socket->errorString() : QString();
    qCWarning(lcTelvoraCore) << "Socket error" << error << text;
    d->errorString = text;
    abortNegotiation(huxStandardMessages::BrokerConnectionError);
}

void huxClientOfBroker::onConnectionTimerTimeout()
{
    Q_D(huxClientOfBroker);
    if (d->state != huxClientOfBrokerPrivate::Finished)
        abortNegotiation(huxStandardMessages::BrokerTimeoutError);
}

void huxClientOfBroker::setTlsPeerCheck(const huxTlsPeerCheck &check)
{
    Q_D(huxClientOfBroker);
    d->peerCheck = check;
}

QByteArray huxClientOfBroker::brokerFingerprint() const
{
    Q_D(const huxClientOfBroker);
    return d->brokerFingerprint;
}

huxTcpCommandClientToBrokerHandshake huxClientOfBroker::createClientToBrokerCmd() const
{
    Q_D(const huxClientOfBroker);
    huxTcpCommandClientToBrokerHandshake handshake(d->clientIdentifier, d->clientSize,
                                                   d->optionalParameters);
    if (d->hasLogin)
        handshake.setLogin(d->userName, d->password);
    return handshake;
}

int huxClientOfBroker::processBrokerReponse(const huxTcpCommandBrokerToClientHandshake &reply)
{
    Q_D(huxClientOfBroker);
    if (!reply.isValid()) {
        qCWarning(lcTelvoraCore) << "Bad response cmd from broker";
        return huxStandardMessages::BrokerProtocolError;
    }
    if (!reply.isSuccess()) {
        // the broker's words, and the session id the client asked for in them
        qCWarning(lcTelvoraCore).noquote()
            << "Broker rejected connection with code" << reply.responseCode()
            << huxLogText::quoted(reply.error());
        d->refusalText = reply.error();
        return resultForRefusal(reply.responseCode());
    }

    d->serverHost = reply.host();
    if (d->serverHost.isEmpty()) {
        d->serverHost = d->brokerNode.address().toString();
        qCDebug(lcTelvoraCore) << "Using broker address for server:" << d->serverHost;
    }
    d->serverPort = reply.port();
    d->sessionUuid = reply.sessionUuid();
    d->shortSessionId = reply.shortSessionId();
    d->admissionSecret = reply.admissionSecret();
    // a reply without a negotiated version (a join) means the legacy stream
    d->streamVersion =
        reply.streamVersion() < 1 ? int(IPacket::LegacyStreamVersion) : reply.streamVersion();
    qCDebug(lcTelvoraCore).noquote()
        << "Broker directed client to" << huxLogText::quoted(d->serverHost) << d->serverPort
        << "with session ID" << d->sessionUuid.toString() << huxLogText::quoted(d->shortSessionId);
    return huxStandardMessages::NoError;
}

void huxClientOfBroker::abortNegotiation(int result)
{
    Q_D(huxClientOfBroker);
    if (d->state == huxClientOfBrokerPrivate::Finished)
        return; // the one signal has gone out
    if (d->socket) {
        d->socket->disconnect(this);
        d->socket->deleteLater();
        d->socket.clear();
    }
    if (d->timer) {
        d->timer->stop();
        d->timer->deleteLater();
        d->timer.clear();
    }
    d->state = huxClientOfBrokerPrivate::Finished;
    emit brokerNegotiationFinished(result);
}

bool huxClientOfBroker::acquireCredentials(QString &host, int &port)
{
    Q_UNUSED(host)
    Q_UNUSED(port)
    Q_D(huxClientOfBroker);
    auto *socket = new huxTcpSocket(this);
    if (d->peerCheck.isEncrypted())
        socket->connectToHostEncrypted(d->brokerNode, d->peerName(),
                                       d->peerCheck.clientConfiguration());
    else
        socket->connectToHost(d->brokerNode, QIODevice::ReadWrite);
    if (!socket->waitForConnected(negotiationTimeoutMs)) {
        qCWarning(lcTelvoraCore) << "Timeout connecting to broker at" << d->brokerNode;
        return false;
    }
    QString refusal;
    if (d->peerCheck.isEncrypted()
        && (!socket->sslSocket() || !d->peerCheck.accepts(*socket->sslSocket(), &refusal))) {
        qCWarning(lcTelvoraCore).noquote() << "Not talking to the broker:" << refusal;
        socket->disconnectFromHost();
        return false;
    }
    socket->writeCommand(createClientToBrokerCmd(), true);
    huxTcpCommand reply;
    if (!socket->readCommand(reply, negotiationTimeoutMs)) {
        qCWarning(lcTelvoraCore) << "Timeout waiting for response from broker";
        return false;
    }
    if (reply.commandType() != huxTcpCommand::BrokerToClientHandshake) {
        qCWarning(lcTelvoraCore) << "Bad response from broker";
        return false;
    }
    const int result = processBrokerReponse(huxTcpCommandBrokerToClientHandshake(reply));
    socket->disconnectFromHost();
    return result == huxStandardMessages::NoError;
}
