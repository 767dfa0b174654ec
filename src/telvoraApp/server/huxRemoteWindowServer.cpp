#include "huxRemoteWindowServer.h"
#include "huxRemoteWindowServer_p.h"

#include "IncomingConnectionHandler_p.h"
#include "QuitPacket.h"
#include "ViewerPacket.h"
#include "huxCursorManager.h"
#include "huxLogText.h"
#include "huxRemoteWindowServerClient.h"
#include "huxSettingsManager.h"
#include "telvoraAppLogging.h"

#include <QMutexLocker>
#include <QOffscreenSurface>

#include <unistd.h>

#include <algorithm>
#include <limits>

namespace {

constexpr qint64 MillisecondsPerMinute = 60000;
constexpr int NoInteractionIntervalMs = 1000;
constexpr int HandlerStopWaitMs = 5000;

// The session time-out setting in minutes as a timer interval: computed in
// 64 bits and bounded to what a timer takes (about 24 days); 0 or less
// switches the inactivity quit off.
int sessionTimeoutFromMinutes(qint64 minutes)
{
    if (minutes <= 0)
        return 0;
    const qint64 largest = std::numeric_limits<int>::max();
    return int(qMin(largest, qMin(minutes, largest) * MillisecondsPerMinute));
}

} // namespace

huxRemoteWindowServerPrivate::huxRemoteWindowServerPrivate(huxRemoteWindowServer *q)
    : q_ptr(q)
    , peerWarnings(lcTelvoraApp, LoggedRefusalsPerPeer, LoggedRefusalsInTotal,
                   RefusalSummaryIntervalMs)
{ }

QList<huxRemoteWindowServerClient *> huxRemoteWindowServerPrivate::liveClients()
{
    QList<huxRemoteWindowServerClient *> live;
    QMutexLocker lock(&clientsMutex);
    for (const QPointer<huxRemoteWindowServerClient> &client : qAsConst(clients)) {
        if (client)
            live.append(client.data());
    }
    return live;
}

void huxRemoteWindowServerPrivate::tellMasterOfViewers(int change, const QString &userName)
{
    huxRemoteWindowServerClient *master = nullptr;
    const QList<huxRemoteWindowServerClient *> clients = liveClients();
    for (huxRemoteWindowServerClient *client : clients) {
        if (client->isMasterClient())
            master = client;
    }
    // Without its master the session is over: the others are sent away.
    if (!master)
        return;
    // The master and the viewers it was told of, so that the counts it shows
    // follow each other one by one.
    const int clientsInSession = int(announcedViewers.size()) + 1;
    const QString user =
        userName.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(huxLogText::quoted(userName));
    qCInfo(lcTelvoraApp).noquote()
        << (change == ViewerPacket::ViewerJoined ? QStringLiteral("A viewer joined%1;").arg(user)
                                                 : QStringLiteral("A viewer left%1;").arg(user))
        << clientsInSession << "clients in the session";
    QMetaObject::invokeMethod(master, "sendViewerChange", Qt::QueuedConnection, Q_ARG(int, change),
                              Q_ARG(int, clientsInSession), Q_ARG(QString, userName));
}

void huxRemoteWindowServerPrivate::makeRoomForConnection()
{
    QList<IncomingConnectionHandler *> waiting;
    for (IncomingConnectionHandler *handler : qAsConst(handlers)) {
        if (handler->isAwaitingHeader())
            waiting.append(handler);
    }
    if (waiting.size() < MaxConnectionsAwaitingHeader) {
        if (closedForRoom > 0) {
            qCInfo(lcTelvoraApp) << "Connections find room again;" << closedForRoom
                                 << "were closed after waiting longest for their header";
            closedForRoom = 0;
        }
        return;
    }
    if (closedForRoom++ == 0)
        qCWarning(lcTelvoraApp) << MaxConnectionsAwaitingHeader
                                << "connections are waiting for their header; for each new"
                                   " connection the one waiting longest is closed";
    // A connection whose peer has sent something (a client's header its
    // thread has not read yet while the machine is busy, a TLS handshake in
    // progress) is passed over unless every one has.
    const auto idle = std::find_if(waiting.cbegin(), waiting.cend(),
                                   [](const auto *handler) { return !handler->hasHeardFromPeer(); });
    IncomingConnectionHandler *longestWaiting = idle != waiting.cend() ? *idle : waiting.first();
    // Its wait may end by itself meanwhile, which makes the room as well.
    longestWaiting->giveUpHeaderWait();
}

huxRemoteWindowServer::huxRemoteWindowServer(QObject *parent)
    : QTcpServer(parent)
    , d_ptr(new huxRemoteWindowServerPrivate(this))
{
    Q_D(huxRemoteWindowServer);
    huxSettingsManager *settings = huxSettingsManager::instance();

    d->surface.reset(new QOffscreenSurface);
    d->surface->create();

    d->sessionTimeoutMs = sessionTimeoutFromMinutes(
        settings->value(huxSettings::Telvora::sessionTimeout, true).toLongLong());
    d->viewerLimits = huxViewerLimits::fromSettings();
    connect(settings, &huxSettingsManager::settingsChanged, this,
            &huxRemoteWindowServer::onSettingsChanged);

    const int connectTimeoutMs =
        settings->valueAsInt(huxSettings::Telvora::clientConnectTimeoutMillisec, true);
    if (connectTimeoutMs > 0) {
        d->waitForClientTimer = new QTimer(this);
        d->waitForClientTimer->setSingleShot(true);
        d->waitForClientTimer->setInterval(connectTimeoutMs);
        connect(d->waitForClientTimer, &QTimer::timeout, this,
                &huxRemoteWindowServer::onWaitForClientTimerTimeout);
    }

    d->noInteractionTimer.setInterval(NoInteractionIntervalMs);
    d->noInteractionTimer.setSingleShot(true);
    connect(&d->noInteractionTimer, &QTimer::timeout, this,
            &huxRemoteWindowServer::onNoInteractionTimerTimeout);

    d->inactivityTimer = new QTimer(this);
    d->inactivityTimer->setSingleShot(true);
    connect(d->inactivityTimer, &QTimer::timeout, this,
            &huxRemoteWindowServer::onInactivityDetected);

    if (d->waitForClientTimer)
        d->waitForClientTimer->start();

    connect(huxCursorManager::instance(), &huxCursorManager::cursorChanged, this,
            &huxRemoteWindowServer::onCusorManagerCursorChanged);
}

huxRemoteWindowServer::~huxRemoteWindowServer()
{
    Q_D(huxRemoteWindowServer);
    close();

    // Stop the connection threads first: one still waiting for its header
    // stops at the interruption request, one serving a worker when its event
    // loop quits. No thread pairs a client after this.
    for (IncomingConnectionHandler *handler : qAsConst(d->handlers)) {
        handler->requestInterruption();
        handler->quit();
    }
    for (IncomingConnectionHandler *handler : qAsConst(d->handlers)) {
        if (!handler->wait(HandlerStopWaitMs)) {
            // Never delete a running thread: it deletes itself when it ends.
            qCWarning(lcTelvoraApp) << "Connection thread still running after" << HandlerStopWaitMs
                                    << "ms; it is left to end on its own";
            connect(handler, &QThread::finished, handler, &QObject::deleteLater);
            continue;
        }
        delete handler;
    }
    d->handlers.clear();

    QList<QPointer<huxRemoteWindowServerClient>> clients;
    {
        QMutexLocker lock(&d->clientsMutex);
        clients = d->knownClients;
        d->knownClients.clear();
        d->clients.clear();
    }
    for (const QPointer<huxRemoteWindowServerClient> &client : qAsConst(clients))
        delete client.data();
}

void huxRemoteWindowServer::setWidget(QWidget *widget, huxSharedGlTexture *texture)
{
    Q_D(huxRemoteWindowServer);
    QMutexLocker lock(&d->configMutex);
    d->servedWindow = widget;
    d->sharedTex = texture;
}

void huxRemoteWindowServer::setVideoEncoderType(const QString &type)
{
    Q_D(huxRemoteWindowServer);
    QMutexLocker lock(&d->configMutex);
    d->videoEncoderType = type;
}

void huxRemoteWindowServer::setMaxClientSize(const QSize &size)
{
    Q_D(huxRemoteWindowServer);
    QMutexLocker lock(&d->configMutex);
    d->maxClientSize = size;
}

QWidget *huxRemoteWindowServer::servedWindow() const
{
    Q_D(const huxRemoteWindowServer);
    QMutexLocker lock(&d->configMutex);
    return d->servedWindow;
}

huxSharedGlTexture *huxRemoteWindowServer::sharedTex() const
{
    Q_D(const huxRemoteWindowServer);
    QMutexLocker lock(&d->configMutex);
    return d->sharedTex;
}

QSharedPointer<QOffscreenSurface> huxRemoteWindowServer::surface() const
{
    Q_D(const huxRemoteWindowServer);
    QMutexLocker lock(&d->configMutex);
    return d->surface;
}

QString huxRemoteWindowServer::videoEncoderType() const
{
    Q_D(const huxRemoteWindowServer);
    QMutexLocker lock(&d->configMutex);
    return d->videoEncoderType;
}

QSize huxRemoteWindowServer::maxClientSize() const
{
    Q_D(const huxRemoteWindowServer);
    QMutexLocker lock(&d->configMutex);
    return d->maxClientSize;
}

int huxRemoteWindowServer::sessionTimeoutMs() const
{
    Q_D(const huxRemoteWindowServer);
    return d->sessionTimeoutMs;
}

int huxRemoteWindowServer::viewerCount() const
{
    Q_D(const huxRemoteWindowServer);
    return int(d->announcedViewers.size());
}

void huxRemoteWindowServer::setTlsIdentity(const huxTlsIdentity &identity)
{
    Q_D(huxRemoteWindowServer);
    if (isListening())
        qCWarning(lcTelvoraApp) << "The TLS identity is set after listen(): connections "
                                   "accepted meanwhile may speak the other protocol";
    d->tlsIdentity = identity;
}

bool huxRemoteWindowServer::admitClient(const QByteArray &secret, const QString &userName)
{
    Q_D(huxRemoteWindowServer);
    return d->admissions.admit(secret, userName);
}

void huxRemoteWindowServer::closeNewConnections()
{
    Q_D(huxRemoteWindowServer);
    QMutexLocker lock(&d->clientsMutex);
    if (d->closingNewConnections)
        return;
    d->closingNewConnections = true;
    qCInfo(lcTelvoraApp) << "The session is ending: new connections are closed";
}

bool huxRemoteWindowServerPrivate::isClosingNewConnections()
{
    QMutexLocker lock(&clientsMutex);
    return closingNewConnections;
}

void huxRemoteWindowServer::incomingConnection(qintptr socketDescriptor)
{
    Q_D(huxRemoteWindowServer);
    if (d->isClosingNewConnections()) {
        qCDebug(lcTelvoraApp) << "Connection closed: the session is ending";
        ::close(int(socketDescriptor));
        return;
    }
    d->makeRoomForConnection();
    auto *handler = new IncomingConnectionHandler(socketDescriptor, d, this, nullptr);
    d->handlers.append(handler);
    // A thread whose connection has ended is forgotten and released, so a
    // long-running session does not collect one thread object per connection.
    // (Deleting a QThread from its finished() signal waits for its last steps.)
    connect(handler, &QThread::finished, this, [d, handler] {
        d->handlers.removeOne(handler);
        handler->deleteLater();
    });
    handler->start(QThread::InheritPriority);
}

void huxRemoteWindowServer::onClientConnected(QUuid clientId)
{
    Q_D(huxRemoteWindowServer);
    // A client that connects and never interacts must not hold the session
    // for ever: the inactivity time runs from its second connection on.
    auto *client = qobject_cast<huxRemoteWindowServerClient *>(sender());
    if (!d->inactivityArmed && client && client->hasBothConnections()) {
        d->inactivityArmed = true;
        if (d->sessionTimeoutMs > 0)
            d->inactivityTimer->start(d->sessionTimeoutMs);
    }
    // A viewer joins with its first connection, while it is in the table.
    if (client && !client->isMasterClient() && !d->announcedViewers.contains(clientId)
        && d->liveClients().contains(client)) {
        d->announcedViewers.insert(clientId);
        d->tellMasterOfViewers(ViewerPacket::ViewerJoined, client->userName());
        emit viewerCountChanged(viewerCount());
    }
    if (!d->waitForClientTimer)
        return;
    d->waitForClientTimer->stop();
    d->waitForClientTimer->deleteLater();
    d->waitForClientTimer = nullptr;
}

void huxRemoteWindowServer::onClientInputReceived()
{
    Q_D(huxRemoteWindowServer);
    if (!d->noInteractionTimer.isActive()) {
        qCDebug(lcTelvoraApp) << "interaction resumed";
        emit interactionResumed();
    }
    d->noInteractionTimer.start();
    if (d->sessionTimeoutMs > 0)
        d->inactivityTimer->start(d->sessionTimeoutMs);
}

void huxRemoteWindowServer::onNoInteractionTimerTimeout()
{
    emit interactionStopped();
}

void huxRemoteWindowServer::onInactivityDetected()
{
    qCDebug(lcTelvoraApp) << "inactivity detected, sending quit reason and quitting";
    emit quitReasonRequested(QuitPacket::QuitOnInactivity);
}

void huxRemoteWindowServer::onWaitForClientTimerTimeout()
{
    qCWarning(lcTelvoraApp) << "No client connections were made... closing.";
    emit clientDidNotConnect();
}

void huxRemoteWindowServer::onClientDisconnected(QUuid clientId)
{
    Q_D(huxRemoteWindowServer);
    // A client object reports each of its connections; only the object that
    // holds the table entry may remove it, so that a late report of a departed
    // object never removes a newer object of the same UUID.
    auto *reporter = qobject_cast<huxRemoteWindowServerClient *>(sender());

    bool wasMaster = false;
    bool tableEmpty = false;
    QString userName;
    {
        QMutexLocker lock(&d->clientsMutex);
        const auto entry = d->clients.constFind(clientId);
        if (entry == d->clients.cend() || entry->isNull()
            || (reporter && entry->data() != reporter)) {
            qCWarning(lcTelvoraApp) << "no client for" << clientId;
            return;
        }
        wasMaster = (*entry)->isMasterClient();
        userName = (*entry)->userName();
        d->clients.remove(clientId);
        tableEmpty = d->clients.isEmpty();
    }

    if (d->announcedViewers.remove(clientId)) {
        d->tellMasterOfViewers(ViewerPacket::ViewerLeft, userName);
        emit viewerCountChanged(viewerCount());
    }

    if (wasMaster) {
        const QList<huxRemoteWindowServerClient *> others = d->liveClients();
        for (huxRemoteWindowServerClient *client : others) {
            if (client->clientUid() != clientId) {
                QMetaObject::invokeMethod(client, "sendQuitReason", Qt::QueuedConnection,
                                          Q_ARG(int, QuitPacket::QuitOnMasterLeft));
            }
        }
    }

    if (tableEmpty)
        emit clientsDisconnected();
}

void huxRemoteWindowServer::onSettingsChanged(QString section, QString key, QVariant value)
{
    Q_D(huxRemoteWindowServer);
    const huxSettings::Setting &setting = huxSettings::Telvora::sessionTimeout;
    if (section != setting.section() || key != setting.key())
        return;
    d->sessionTimeoutMs = sessionTimeoutFromMinutes(value.toLongLong());
    qCDebug(lcTelvoraApp) << "Updating session timeout to" << d->sessionTimeoutMs;
}

void huxRemoteWindowServer::onCusorManagerCursorChanged(int cursorType, int action)
{
    Q_D(huxRemoteWindowServer);
    const QList<huxRemoteWindowServerClient *> clients = d->liveClients();
    for (huxRemoteWindowServerClient *client : clients) {
        QMetaObject::invokeMethod(client, "sendCursorType", Qt::QueuedConnection,
                                  Q_ARG(int, cursorType), Q_ARG(int, action));
    }
}
