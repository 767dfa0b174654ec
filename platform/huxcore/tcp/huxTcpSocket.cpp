#include "huxTcpSocket.h"
#include "huxTcpSocket_p.h"

#include "huxPeerWarningSummary.h"
#include "huxTcpFrameCodec_p.h"
#include "huxcoreLogging.h"

#include <QDeadlineTimer>
#include <QSslSocket>

namespace {

// The transport's current IPC version; every peer in the system speaks it.
constexpr quint16 defaultIpcVersion = 123;

} // namespace

huxTcpSocketPrivate::huxTcpSocketPrivate(huxTcpSocket *q)
    : q_ptr(q)
    , ipcVersion(defaultIpcVersion)
{ }

void huxTcpSocketPrivate::attach(QTcpSocket *newSocket, bool connectedWhenEncrypted)
{
    Q_Q(huxTcpSocket);
    socket = newSocket;
    sslErrors.clear();
    if (!socket)
        return;
    socket->setParent(q);
    auto *ssl = qobject_cast<QSslSocket *>(newSocket);
    if (ssl) {
        QObject::connect(ssl, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), q,
                         [this](const QList<QSslError> &errors) { sslErrors = errors; });
        // bytes that were decrypted before the adoption are waiting
        QObject::connect(ssl, &QSslSocket::encrypted, q, [this] { readPendingCommands(); });
    }
    if (ssl && connectedWhenEncrypted)
        QObject::connect(ssl, &QSslSocket::encrypted, q, &huxTcpSocket::socketConnected);
    else
        QObject::connect(socket, &QTcpSocket::connected, q, &huxTcpSocket::socketConnected);
    QObject::connect(socket, &QTcpSocket::disconnected, q, &huxTcpSocket::socketDisconnected);
    QObject::connect(socket, &QTcpSocket::errorOccurred, q, &huxTcpSocket::socketError);
    QObject::connect(socket, &QTcpSocket::readyRead, q, [this] { readPendingCommands(); });
}

void huxTcpSocketPrivate::detach()
{
    if (!socket)
        return;
    socket->disconnect(q_ptr);
    socket->abort();
    // the old socket may be the sender of the signal that brought us here
    socket->deleteLater();
    socket.clear();
}

void huxTcpSocketPrivate::readPendingCommands()
{
    Q_Q(huxTcpSocket);
    // a receiver of commandReceived may delete us
    QPointer<huxTcpSocket> guard(q);
    while (guard && socket && !blockingRead && socket->state() == QAbstractSocket::ConnectedState) {
        huxTcpCommand command;
        QString error;
        switch (huxTcpFrameCodec::decode(socket, ipcVersion, &command, &error)) {
        case huxTcpFrameCodec::NeedMoreData:
            return;
        case huxTcpFrameCodec::BadFrame:
            closeOnBadFrame(error);
            return;
        case huxTcpFrameCodec::FrameDecoded:
            emit q->commandReceived(command);
            break;
        }
    }
}

void huxTcpSocketPrivate::closeOnBadFrame(const QString &reason)
{
    const QString peer = socket->peerAddress().toString();
    if (!peerWarnings
        || peerWarnings->admit(peer, QStringLiteral("connections closed after a bad frame")))
        qCWarning(lcHuxCore).noquote()
            << "Closing connection to" << peer << "after a bad frame:" << reason;
    socket->abort();
}

huxTcpSocket::huxTcpSocket(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxTcpSocketPrivate(this))
{
    qRegisterMetaType<huxTcpCommand>();
    qRegisterMetaType<QAbstractSocket::SocketError>();
}

huxTcpSocket::~huxTcpSocket()
{
    Q_D(huxTcpSocket);
    // no signal may reach this object while it is half destroyed
    if (d->socket)
        d->socket->disconnect(this);
}

void huxTcpSocket::setIpcVersion(int version)
{
    Q_D(huxTcpSocket);
    if (version < 0 || version > 0xffff) {
        qCWarning(lcHuxCore) << "IPC version" << version << "out of range, keeping"
                             << d->ipcVersion;
        return;
    }
    d->ipcVersion = quint16(version);
}

void huxTcpSocket::setPeerWarnings(huxPeerWarningSummary *warnings)
{
    Q_D(huxTcpSocket);
    d->peerWarnings = warnings;
}

int huxTcpSocket::ipcVersion() const
{
    Q_D(const huxTcpSocket);
    return d->ipcVersion;
}

void huxTcpSocket::connectToHost(const huxTcpNode &node, QIODevice::OpenMode mode)
{
    Q_D(huxTcpSocket);
    d->detach();
    d->attach(new QTcpSocket(this));
    d->socket->connectToHost(node.address(), node.port(), mode);
}

void huxTcpSocket::connectToHostEncrypted(const huxTcpNode &node, const QString &peerName,
                                          const QSslConfiguration &configuration)
{
    Q_D(huxTcpSocket);
    d->detach();
    auto *ssl = new QSslSocket(this);
    ssl->setSslConfiguration(configuration);
    d->attach(ssl, true);
    ssl->connectToHostEncrypted(node.address().toString(), node.port(), peerName,
                                QIODevice::ReadWrite);
}

bool huxTcpSocket::waitForConnected(int msecs)
{
    Q_D(huxTcpSocket);
    if (!d->socket)
        return false;
    const QDeadlineTimer deadline(msecs);
    if (!d->socket->waitForConnected(msecs))
        return false;
    auto *ssl = qobject_cast<QSslSocket *>(d->socket.data());
    if (!ssl || ssl->mode() == QSslSocket::UnencryptedMode)
        return true;
    return ssl->isEncrypted() || ssl->waitForEncrypted(int(deadline.remainingTime()));
}

QSslSocket *huxTcpSocket::sslSocket() const
{
    Q_D(const huxTcpSocket);
    return qobject_cast<QSslSocket *>(d->socket.data());
}

QList<QSslError> huxTcpSocket::sslErrors() const
{
    Q_D(const huxTcpSocket);
    return d->sslErrors;
}

void huxTcpSocket::setSocket(QTcpSocket *socket)
{
    Q_D(huxTcpSocket);
    if (socket == d->socket)
        return;
    d->detach();
    d->attach(socket);
    if (socket && socket->bytesAvailable() > 0) {
        QMetaObject::invokeMethod(
            this, [d] { d->readPendingCommands(); }, Qt::QueuedConnection);
    }
}

bool huxTcpSocket::isConnected() const
{
    Q_D(const huxTcpSocket);
    return d->socket && d->socket->state() == QAbstractSocket::ConnectedState;
}

QString huxTcpSocket::errorString() const
{
    Q_D(const huxTcpSocket);
    return d->socket ? d->socket->errorString() : QString();
}

void huxTcpSocket::disconnectFromHost()
{
    Q_D(huxTcpSocket);
    if (d->socket)
        d->socket->disconnectFromHost();
}

bool huxTcpSocket::writeCommand(const huxTcpCommand &command, bool flushNow)
{
    Q_D(huxTcpSocket);
    if (!isConnected()) {
        qCWarning(lcHuxCore) << "Cannot write" << command << "to a socket that is not connected";
        return false;
    }
    if (!command.isValid()) {
        qCWarning(lcHuxCore) << "Refusing to write invalid" << command;
        return false;
    }
    const QByteArray frame = huxTcpFrameCodec::encode(d->ipcVersion, command);
    if (d->socket->write(frame) != frame.size()) {
        qCWarning(lcHuxCore) << "Writing" << command << "failed:" << d->socket->errorString();
        return false;
    }
    if (flushNow)
        d->socket->flush();
    return true;
}

bool huxTcpSocket::readCommand(huxTcpCommand &command, int msecs)
{
    Q_D(huxTcpSocket);
    if (!d->socket)
        return false;

    const QDeadlineTimer deadline(msecs);
    d->blockingRead = true;
    bool received = false;
    for (;;) {
        QString error;
        const auto result = huxTcpFrameCodec::decode(d->socket, d->ipcVersion, &command, &error);
        if (result == huxTcpFrameCodec::FrameDecoded) {
            received = true;
            break;
        }
        if (result == huxTcpFrameCodec::BadFrame) {
            d->closeOnBadFrame(error);
            break;
        }
        if (d->socket->state() != QAbstractSocket::ConnectedState || deadline.hasExpired()
            || !d->socket->waitForReadyRead(int(deadline.remainingTime())))
            break;
    }
    d->blockingRead = false;
    // commands that arrived behind this one go out as signals
    if (d->socket && d->socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(
            this, [d] { d->readPendingCommands(); }, Qt::QueuedConnection);
    return received;
}
