#include "IncomingConnectionHandler_p.h"

#include "HeaderPacket.h"
#include "QuitPacket.h"
#include "huxRemoteWindowServer.h"
#include "huxRemoteWindowServerClient.h"
#include "huxRemoteWindowServer_p.h"
#include "huxTcpHelper.h"
#include "huxTlsServerSocket.h"
#include "telvoraAppLogging.h"

#include <QEventLoop>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstddef>

#include <algorithm>

namespace {

constexpr int ConnectTimeoutMs = 30000;
constexpr int HeaderTimeoutMs = 30000;
// A quit packet on a connection that has just come needs no longer.
constexpr int QuitFlushTimeoutMs = 5000;
// a client's handshake messages and one whole TLS record (16 KiB and its overhead)
constexpr qint64 TlsHandshakeReadBufferBytes = 64 * 1024;

// the kinds of refusals the server summarizes per peer
const char BadHeaders[] = "bad header packets";
const char MissingHeaders[] = "connections without a header";
const char Unadmitted[] = "connections without a valid admission secret";

bool isKnownStreamType(int streamType)
{
    return streamType == IPacket::InputStreamType || streamType == IPacket::VideoStreamType;
}

} // namespace

IncomingConnectionHandler::IncomingConnectionHandler(qintptr socketDescriptor,
                                                     huxRemoteWindowServerPrivate *serverState,
                                                     huxRemoteWindowServer *server, QObject *parent)
    : QThread(parent)
    , m_socketDescriptor(socketDescriptor)
    , m_serverState(serverState)
    , m_server(server)
{ }

void IncomingConnectionHandler::run()
{
    std::unique_ptr<QTcpSocket> socket(huxTlsServerSocket::create(m_serverState->tlsIdentity));
    std::unique_ptr<HeaderPacket> header;
    {
        const auto waitEnd = qScopeGuard([this] { endHeaderWait(); });
        if (!adoptSocket(*socket))
            return;
        header = readHeader(*socket);
    }
    if (!header || !isAcceptableHeader(*header))
        return;

    huxRemoteWindowServerClient *client = nullptr;
    switch (pairClient(*header, &client)) {
    case Pairing::Interrupted:
        return;
    case Pairing::SessionEnding:
        qCDebug(lcTelvoraApp) << "Connection closed: the session is ending";
        return;
    case Pairing::Refused:
        reportFailure();
        return;
    case Pairing::SessionFull:
        refuseForFullSession(*socket, *header);
        return;
    case Pairing::Paired:
        break;
    }

    const int streamType = header->streamType();
    if (!client->handleNewConnection(this, socket.get(), streamType)) {
        unpairClient(client, streamType);
        return;
    }

    // From here the wiring owns the socket: it goes with the thread's end.
    socket.release();
    exec();
}

bool IncomingConnectionHandler::adoptSocket(QTcpSocket &socket)
{
    if (!huxTlsServerSocket::takeConnection(&socket, m_socketDescriptor)) {
        qCWarning(lcTelvoraApp) << "Invalid descriptor" << socket.errorString();
        reportFailure();
        return false;
    }
    if (!socket.waitForConnected(ConnectTimeoutMs)) {
        qCWarning(lcTelvoraApp) << "Connection timed out";
        reportFailure();
        return false;
    }
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    m_peer = socket.peerAddress().toString();
    return true;
}

std::unique_ptr<HeaderPacket> IncomingConnectionHandler::readHeader(QTcpSocket &socket)
{
    // Until the header has been checked the peer is unknown: nothing beyond a
    // header's size is taken from the connection (over TLS, beyond what the
    // handshake and one record need).
    socket.setReadBufferSize(qobject_cast<QSslSocket *>(&socket) ? TlsHandshakeReadBufferBytes
                                                                 : HeaderPacket::LargestPacketSizeInBytes);
    std::unique_ptr<IPacket> packet;
    switch (waitForFirstPacket(socket, &packet)) {
    case FirstPacket::Waiting:
        return nullptr;
    case FirstPacket::Oversized:
        if (mayWarn(BadHeaders))
            qCWarning(lcTelvoraApp)
                << "Bad header packet."
                << "(announces" << IPacket::announcedPacketSize(&socket) << "bytes)";
        reportFailure();
        return nullptr;
    case FirstPacket::Missing:
        if (mayWarn(MissingHeaders))
            qCWarning(lcTelvoraApp) << "Failed to read a packet.";
        reportFailure();
        return nullptr;
    case FirstPacket::GivenUp:
        // the server warns once for a whole run of these
        reportFailure();
        return nullptr;
    case FirstPacket::Received:
        break;
    }

    if (packet->type() != IPacket::HeaderPacketType) {
        if (mayWarn(BadHeaders))
            qCWarning(lcTelvoraApp) << "Bad header packet.";
        reportFailure();
        return nullptr;
    }
    // the stream's worker reads packets of every size
    socket.setReadBufferSize(0);
    return std::unique_ptr<HeaderPacket>(static_cast<HeaderPacket *>(packet.release()));
}

IncomingConnectionHandler::FirstPacket
IncomingConnectionHandler::waitForFirstPacket(QTcpSocket &socket, std::unique_ptr<IPacket> *packet)
{
    QEventLoop loop;
    FirstPacket outcome = FirstPacket::Waiting;
    const auto finish = [&](FirstPacket result) {
        outcome = result;
        loop.exit();
    };
    const auto readBuffered = [&] {
        if (outcome != FirstPacket::Waiting)
            return;
        if (IPacket::announcedPacketSize(&socket) > HeaderPacket::LargestPacketSizeInBytes)
            return finish(FirstPacket::Oversized);
        // Always read at the newest version: it understands legacy headers too.
        packet->reset(IPacket::createPacket(&socket, IPacket::NewestStreamVersion));
        if (*packet)
            return finish(FirstPacket::Received);
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            finish(FirstPacket::Missing);
    };

    QTimer deadline;
    deadline.setSingleShot(true);
    connect(&deadline, &QTimer::timeout, &loop, [&] { finish(FirstPacket::Missing); });
    connect(&socket, &QIODevice::readyRead, &loop, readBuffered);
    connect(&socket, &QAbstractSocket::disconnected, &loop, readBuffered);
    deadline.start(HeaderTimeoutMs);

    // the header may have come with the connection
    readBuffered();
    // quit() ends this loop too, also when it came before the loop started
    if (outcome == FirstPacket::Waiting && !isInterruptionRequested() && enterHeaderWait(&loop))
        loop.exec();
    outcome = leaveHeaderWait(outcome);
    return isInterruptionRequested() ? FirstPacket::Waiting : outcome;
}

bool IncomingConnectionHandler::isAwaitingHeader() const
{
    QMutexLocker lock(&m_headerWaitMutex);
    return m_headerWait == HeaderWait::Awaited;
}

bool IncomingConnectionHandler::hasHeardFromPeer() const
{
    QMutexLocker lock(&m_headerWaitMutex);
    if (m_headerWait != HeaderWait::Awaited)
        return false;
    // Only asks the kernel about the descriptor, which this thread may not
    // have adopted yet: harmless whatever has become of it.
    const int descriptor = int(m_socketDescriptor);
    int unread = 0;
    if (::ioctl(descriptor, FIONREAD, &unread) == 0 && unread > 0)
        return true;
    // Over TLS the handshake's bytes are read long before the header comes.
    tcp_info info {};
    socklen_t size = sizeof(info);
    return ::getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) == 0
        && size >= offsetof(tcp_info, tcpi_bytes_received) + sizeof(info.tcpi_bytes_received)
        && info.tcpi_bytes_received > 0;
}

bool IncomingConnectionHandler::giveUpHeaderWait()
{
    QMutexLocker lock(&m_headerWaitMutex);
    if (m_headerWait == HeaderWait::Over)
        return false;
    if (m_headerWait == HeaderWait::Awaited) {
        m_headerWait = HeaderWait::GivenUp;
        // The loop lives in this thread: it ends when it takes the call,
        // also when it has not started yet. It is not destroyed before it
        // is forgotten here, under the lock.
        if (m_headerWaitLoop)
            QMetaObject::invokeMethod(m_headerWaitLoop, "quit", Qt::QueuedConnection);
    }
    return true;
}

bool IncomingConnectionHandler::enterHeaderWait(QEventLoop *loop)
{
    QMutexLocker lock(&m_headerWaitMutex);
    if (m_headerWait != HeaderWait::Awaited)
        return false;
    m_headerWaitLoop = loop;
    return true;
}

IncomingConnectionHandler::FirstPacket
IncomingConnectionHandler::leaveHeaderWait(FirstPacket outcome)
{
    QMutexLocker lock(&m_headerWaitMutex);
    m_headerWaitLoop = nullptr;
    // a header that came meanwhile is served all the same: the connection
    // waits no more either way
    const bool givenUp = m_headerWait == HeaderWait::GivenUp && outcome != FirstPacket::Received;
    m_headerWait = HeaderWait::Over;
    return givenUp ? FirstPacket::GivenUp : outcome;
}

void IncomingConnectionHandler::endHeaderWait()
{
    QMutexLocker lock(&m_headerWaitMutex);
    m_headerWait = HeaderWait::Over;
}

bool IncomingConnectionHandler::isAcceptableHeader(const HeaderPacket &header)
{
    // Both connections of a client are paired by its UUID; without one the
    // connection could never be told from another client's.
    if (header.clientUuid().isNull()) {
        if (mayWarn(BadHeaders))
            qCWarning(lcTelvoraApp) << "Bad header packet."
                                    << "(no client UUID)";
        reportFailure();
        return false;
    }
    if (!isKnownStreamType(header.streamType())) {
        if (mayWarn(BadHeaders))
            qCWarning(lcTelvoraApp) << "Unknown stream type" << int(header.streamType());
        return false;
    }
    // Only a client the broker sent knows a secret the server was given.
    if (!m_serverState->admissions.claim(header.admissionSecret(), header.clientUuid(),
                                         header.streamType(), &m_userName)) {
        if (mayWarn(Unadmitted))
            qCWarning(lcTelvoraApp) << "Refused a connection without a valid admission secret"
                                    << "(stream version" << header.streamVersion() << ")";
        reportFailure();
        return false;
    }
    return true;
}

IncomingConnectionHandler::Pairing
IncomingConnectionHandler::pairClient(const HeaderPacket &header,
                                      huxRemoteWindowServerClient **pairedClient)
{
    const QUuid uuid = header.clientUuid();
    const int streamType = header.streamType();
    // -1 in a header stands for the newest version
    const int streamVersion = header.streamVersion() == IPacket::UseNewestStreamVersion
        ? IPacket::NewestStreamVersion
        : header.streamVersion();

    QMutexLocker lock(&m_serverState->clientsMutex);
    // The server is being destroyed: pair nothing more.
    if (isInterruptionRequested())
        return Pairing::Interrupted;
    // The host is ending the session: the socket closes as run() returns.
    if (m_serverState->closingNewConnections)
        return Pairing::SessionEnding;

    huxRemoteWindowServerClient *client = m_serverState->clients.value(uuid).data();
    if (client) {
        if (client->clientStreamVersion() != streamVersion) {
            qCWarning(lcTelvoraApp) << "Client stream version changed!";
            client->setClientStreamVersion(streamVersion);
        }
    } else if (m_serverState->clients.size() >= m_serverState->viewerLimits.maxClients) {
        // the client's input connection says why, once
        if (streamType == IPacket::InputStreamType)
            qCWarning(lcTelvoraApp).nospace()
                << "Session full: client " << uuid << " refused; " << m_serverState->clients.size()
                << " clients are in the session, and " << m_serverState->viewerLimits.maxClients
                << " at most (maxViewersPerSession)";
        return Pairing::SessionFull;
    } else {
        client = new huxRemoteWindowServerClient(m_server, uuid);
        client->setClientStreamVersion(streamVersion);
        client->setUserName(m_userName);
        qCDebug(lcTelvoraApp) << "New client" << uuid << "with version" << streamVersion;
        m_serverState->clients.insert(uuid, client);
        auto &known = m_serverState->knownClients;
        known.erase(std::remove_if(known.begin(), known.end(),
                                   [](const auto &gone) { return gone.isNull(); }),
                    known.end());
        known.append(client);
        client->moveToThread(m_server->thread());
        QObject::connect(client, &huxRemoteWindowServerClient::clientConnected, m_server,
                         &huxRemoteWindowServer::onClientConnected);
        QObject::connect(client, &huxRemoteWindowServerClient::clientDisconnected, m_server,
                         &huxRemoteWindowServer::onClientDisconnected);
        QObject::connect(m_server, &huxRemoteWindowServer::quitReasonRequested, client,
                         &huxRemoteWindowServerClient::quitReasonRequested);
    }

    // A second connection of one stream type would wire the client twice.
    if (!client->claimStream(streamType)) {
        qCWarning(lcTelvoraApp) << "Refusing a second connection of stream type" << streamType
                                << "for client" << uuid;
        return Pairing::Refused;
    }

    if (m_serverState->clients.size() == 1)
        client->setIsMasterClient(true);
    if (streamType == IPacket::VideoStreamType) {
        const huxViewerLimits &limits = m_serverState->viewerLimits;
        if (client->isMasterClient())
            client->applyVideoWishes(header);
        else
            client->applyJoinedViewerWishes(header, limits.joinedMaxFrameRate,
                                            limits.joinedMaxBandwidth);
    }

    *pairedClient = client;
    return Pairing::Paired;
}

void IncomingConnectionHandler::refuseForFullSession(QTcpSocket &socket, const HeaderPacket &header)
{
    if (header.streamType() == IPacket::InputStreamType) {
        QuitPacket quit;
        quit.setQuitReason(QuitPacket::QuitOnSessionFull);
        if (!quit.writePacket(&socket, header.streamVersion())
            || !huxTcpHelper::flushDevice(&socket, QuitFlushTimeoutMs))
            qCWarning(lcTelvoraApp) << "Unable to send quit packet in time";
        // The end of the stream follows the reason; the client closes the
        // connection when it has read both. A full close here could reset
        // the connection over input the client sent meanwhile, before the
        // client read the reason.
        ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
    }
    // Its video connection ends when the client goes: the client learns the
    // reason on its input connection before either connection ends.
    lingerUntilPeerCloses(socket, RefusedClientLingerMs);
}

void IncomingConnectionHandler::lingerUntilPeerCloses(QTcpSocket &socket, int timeoutMs)
{
    QEventLoop loop;
    const auto dropIncoming = [&socket] {
        socket.readAll();
    };
    connect(&socket, &QIODevice::readyRead, &loop, dropIncoming);
    connect(&socket, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    dropIncoming();
    // quit() on the thread ends this loop too, also before it started
    if (socket.state() == QAbstractSocket::ConnectedState && !isInterruptionRequested())
        loop.exec();
}

void IncomingConnectionHandler::unpairClient(huxRemoteWindowServerClient *client, int streamType)
{
    QMutexLocker lock(&m_serverState->clientsMutex);
    if (!client->releaseStream(streamType))
        return;
    // The client has no connection left and never reported one: it goes
    // without a word, as if it had never come.
    const QUuid uuid = client->clientUid();
    if (m_serverState->clients.value(uuid) == client)
        m_serverState->clients.remove(uuid);
    client->deleteLater();
}

bool IncomingConnectionHandler::mayWarn(const char *what) const
{
    return m_serverState->peerWarnings.admit(m_peer, QLatin1String(what));
}

void IncomingConnectionHandler::reportFailure()
{
    QMetaObject::invokeMethod(m_server, "clientConnectionFailure", Qt::QueuedConnection);
}
