#include "huxSingleApplicationVerifier.h"
#include "huxSingleApplicationVerifier_p.h"

#include "huxStorage.h"
#include "huxappLogging.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QRegularExpression>

#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int ConnectTimeoutMs = 1000;
constexpr int HandOverTimeoutMs = 5000;
constexpr int LockTimeoutMs = 5000;
// a command line, however long, stays far below this
constexpr qint64 MaxMessageBytes = 1024 * 1024;
const char Acknowledgement = '\x06';

} // namespace

huxSingleApplicationVerifierPrivate::huxSingleApplicationVerifierPrivate(
    huxSingleApplicationVerifier *q)
    : q_ptr(q)
{ }

QString huxSingleApplicationVerifierPrivate::socketPath(const QString &name)
{
    QString key = name;
    if (key.isEmpty())
        key = QCoreApplication::organizationName() + QLatin1Char('-')
            + QCoreApplication::applicationName();
    key.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    // a folder that belongs to the user alone
    const QString folder = huxStorage::runtimeDirectory();
    if (folder.isEmpty())
        return QString();
    return QDir(folder).filePath(key + QStringLiteral(".instance"));
}

bool huxSingleApplicationVerifierPrivate::peerIsSameUser(const QLocalSocket &socket)
{
    ucred credentials {};
    socklen_t length = sizeof credentials;
    if (getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length)
        != 0)
        return false;
    return credentials.uid == getuid();
}

bool huxSingleApplicationVerifierPrivate::handOver(const QString &path)
{
    QLocalSocket socket;
    socket.connectToServer(path);
    if (!socket.waitForConnected(ConnectTimeoutMs))
        return false;
    if (!peerIsSameUser(socket)) {
        qCWarning(lcHuxApp) << "The instance socket" << path << "belongs to another user";
        return false;
    }

    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << quint8(raiseOnly ? ShowUp : ShowUpWithArguments);
    out << (raiseOnly ? QStringList() : QCoreApplication::arguments());
    socket.write(message);
    socket.flush();
    // the first instance answers once it has the whole message
    char answer = 0;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(HandOverTimeoutMs)) {
            qCWarning(lcHuxApp) << "The running instance did not take the command line";
            return true; // it exists all the same
        }
    }
    socket.getChar(&answer);
    return true;
}

bool huxSingleApplicationVerifierPrivate::listen(const QString &path)
{
    // nobody answered: a socket still there was left by an instance that crashed
    QLocalServer::removeServer(path);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server.listen(path)) {
        qCWarning(lcHuxApp) << "Cannot listen on" << path << ':' << server.errorString()
                            << "; other instances will not find this one";
        return false;
    }
    QObject::connect(&server, &QLocalServer::newConnection, q_ptr, [this] { onNewConnection(); });
    return true;
}

void huxSingleApplicationVerifierPrivate::onNewConnection()
{
    while (QLocalSocket *socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            qCWarning(lcHuxApp) << "Refusing an instance message from another user";
            socket->abort();
            continue;
        }
        QObject::connect(socket, &QLocalSocket::readyRead, q_ptr,
                         [this, socket] { onReadyRead(socket); });
        if (socket->bytesAvailable() > 0)
            onReadyRead(socket);
    }
}

void huxSingleApplicationVerifierPrivate::onReadyRead(QLocalSocket *socket)
{
    Q_Q(huxSingleApplicationVerifier);
    if (socket->bytesAvailable() > MaxMessageBytes) {
        qCWarning(lcHuxApp) << "Instance message too long; dropped";
        socket->abort();
        return;
    }
    QDataStream in(socket);
    in.startTransaction();
    quint8 kind = 0;
    QStringList arguments;
    in >> kind >> arguments;
    if (!in.commitTransaction())
        return; // not all there yet
    socket->write(&Acknowledgement, 1);
    socket->flush();
    socket->disconnectFromServer();

    emit q->showUp();
    if (kind == ShowUpWithArguments)
        emit q->argumentsAcquired(arguments);
}

huxSingleApplicationVerifier::huxSingleApplicationVerifier(bool skipCheck, bool quiet,
                                                           bool raiseOnly, const QString &name,
                                                           QObject *parent)
    : QObject(parent)
    , d_ptr(new huxSingleApplicationVerifierPrivate(this))
{
    Q_D(huxSingleApplicationVerifier);
    d->quiet = quiet;
    d->raiseOnly = raiseOnly;
    if (skipCheck)
        return;

    const QString path = huxSingleApplicationVerifierPrivate::socketPath(name);
    if (path.isEmpty()) // said why; no place where only this user meets
        return;
    QLockFile lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(LockTimeoutMs))
        qCWarning(lcHuxApp) << "Cannot lock" << lock.error() << "; checking for instances anyway";

    if (d->handOver(path)) {
        d->anotherInstanceExists = true;
        if (!quiet)
            qCInfo(lcHuxApp) << QCoreApplication::applicationName()
                             << "is running already; the command line went to it";
        return;
    }
    if (d->listen(path))
        d->serverName = path;
}

huxSingleApplicationVerifier::~huxSingleApplicationVerifier() = default;

bool huxSingleApplicationVerifier::anotherInstanceExists() const
{
    Q_D(const huxSingleApplicationVerifier);
    return d->anotherInstanceExists;
}

QString huxSingleApplicationVerifier::serverName() const
{
    Q_D(const huxSingleApplicationVerifier);
    return d->serverName;
}
