#include "huxRemoteWindowServerClient.h"
#include "huxRemoteWindowServerClient_p.h"

#include "HeaderPacket.h"
#include "PingPacket.h"
#include "ViewerPacket.h"
#include "huxInputThreadWorker.h"
#include "huxRemoteWindowServer.h"
#include "huxVideoThreadWorker.h"
#include "telvoraAppLogging.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <limits>
#include <utility>

namespace {

// Frame-rate rule of the pings.
constexpr int MinPingFrameRate = 5;
constexpr int FrameRateStepDown = 4;
constexpr int FrameRateStepUp = 2;
constexpr float DecodeTimeShareForStepUp = 0.8f;
constexpr int LoggedPingCount = 10;

// Bandwidth rules, kbit/s.
constexpr int BandwidthTimerIntervalMs = 1000;
constexpr int BandwidthStepUp = 100;
constexpr float UtilizationShareForStepUp = 0.8f;
constexpr float BacklogBandwidthShare = 0.9f;
constexpr float MinBacklogBandwidth = 100.0f;
constexpr float MaxBacklogBandwidth = 50000.0f;
constexpr float MinBandwidthChange = 100.0f;
constexpr double PauseKeyFrameShare = 0.8;

// Largest window side a master may ask for when the host set no largest
// client size.
constexpr int FallbackMaxWindowExtent = 8192;

} // namespace

huxRemoteWindowServerClientPrivate::huxRemoteWindowServerClientPrivate(
    huxRemoteWindowServerClient *q, huxRemoteWindowServer *server, const QUuid &uid)
    : q_ptr(q)
    , server(server)
    , clientUid(uid)
    , clientStreamVersion(IPacket::latestStreamVersion())
{ }

int huxRemoteWindowServerClientPrivate::frameRateAfterPing(int fps, float frameCount,
                                                           float decodeTime) const
{
    int next = fps;
    if (frameCount > 0) {
        next = fps - FrameRateStepDown;
    } else if (frameCount == 0 && decodeTime != 0
               && decodeTime < (1000.0f / float(fps)) * DecodeTimeShareForStepUp) {
        next = fps + FrameRateStepUp;
    }
    return qMax(MinPingFrameRate, qMin(maxFrameRate, next));
}

QSize huxRemoteWindowServerClientPrivate::boundedWindowSize(const QSize &size) const
{
    QSize largest = server ? server->maxClientSize() : QSize();
    if (!largest.isValid())
        largest = QSize(FallbackMaxWindowExtent, FallbackMaxWindowExtent);
    return size.boundedTo(largest);
}

huxRemoteWindowServerClient::huxRemoteWindowServerClient(huxRemoteWindowServer *server,
                                                         const QUuid &uid)
    : QObject(nullptr)
    , d_ptr(new huxRemoteWindowServerClientPrivate(this, server, uid))
{
    Q_D(huxRemoteWindowServerClient);
    d->bandwidthTimer = new QTimer(this);
    d->bandwidthTimer->setInterval(BandwidthTimerIntervalMs);
    connect(d->bandwidthTimer, &QTimer::timeout, this,
            &huxRemoteWindowServerClient::onBandwidthTimer);
}

huxRemoteWindowServerClient::~huxRemoteWindowServerClient() = default;

#define HUX_LOCKED_GETTER(type, name)                                                              \
    type huxRemoteWindowServerClient::name() const                                                 \
    {                                                                                              \
        Q_D(const huxRemoteWindowServerClient);                                                    \
        QMutexLocker lock(&d->mutex);                                                              \
        return d->name;                                                                            \
    }

HUX_LOCKED_GETTER(int, frameRate)
HUX_LOCKED_GETTER(int, maxFrameRate)
HUX_LOCKED_GETTER(int, bandwidth)
HUX_LOCKED_GETTER(int, maxBandwidth)
HUX_LOCKED_GETTER(bool, isFixedFrameRate)
HUX_LOCKED_GETTER(bool, isFixedBandwidth)
HUX_LOCKED_GETTER(bool, isMasterClient)
HUX_LOCKED_GETTER(int, clientStreamVersion)

#undef HUX_LOCKED_GETTER

QUuid huxRemoteWindowServerClient::clientUid() const
{
    Q_D(const huxRemoteWindowServerClient);
    return d->clientUid;
}

void huxRemoteWindowServerClient::setFrameRate(int framesPerSecond)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    d->frameRate = framesPerSecond;
}

void huxRemoteWindowServerClient::setMaxFrameRate(int framesPerSecond)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    d->maxFrameRate = framesPerSecond;
    d->frameRate = qMin(d->frameRate, framesPerSecond);
}

void huxRemoteWindowServerClient::setBandwidth(int kiloBitPerSec)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    d->bandwidth = kiloBitPerSec;
    d->maxBandwidth = qMax(d->maxBandwidth, kiloBitPerSec);
}

void huxRemoteWindowServerClient::setMaxBandwidth(int kiloBitPerSec)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    d->maxBandwidth = kiloBitPerSec;
    d->bandwidth = qMin(d->bandwidth, kiloBitPerSec);
}

void huxRemoteWindowServerClient::setIsFixedFrameRate(bool isFixed)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    if (d->isFixedFrameRate == isFixed)
        return;
    qCDebug(lcTelvoraApp) << "settings fixed fps" << isFixed;
    d->isFixedFrameRate = isFixed;
}

void huxRemoteWindowServerClient::setIsFixedBandwidth(bool isFixed)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    if (d->isFixedBandwidth == isFixed)
        return;
    qCDebug(lcTelvoraApp) << "settings fixed bandwidth" << isFixed;
    d->isFixedBandwidth = isFixed;
    d->savedIsFixedBandwidth = isFixed;
}

void huxRemoteWindowServerClient::setIsMasterClient(bool isMaster)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    d->isMasterClient = isMaster;
}

void huxRemoteWindowServerClient::setClientStreamVersion(int streamVersion)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    d->clientStreamVersion = streamVersion;
}

QString huxRemoteWindowServerClient::userName() const
{
    Q_D(const huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    return d->userName;
}

void huxRemoteWindowServerClient::setUserName(const QString &userName)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    d->userName = userName;
}

int huxRemoteWindowServerClient::boundedWish(const char *what, int wish, int lowest,
                                             int highest) const
{
    const int bounded = qBound(lowest, wish, highest);
    if (bounded != wish)
        qCWarning(lcTelvoraApp) << what << "wish" << wish << "of client" << clientUid()
                                << "out of range; using" << bounded;
    return bounded;
}

void huxRemoteWindowServerClient::applyVideoWishes(const HeaderPacket &header)
{
    applyBoundedWishes(
        header,
        boundedWish("Frame-rate", header.maxFrameRate(), MinFrameRateWish, MaxFrameRateWish),
        boundedWish("Bandwidth", header.initialBandwidth(), MinBandwidthWish, MaxBandwidthWish),
        std::numeric_limits<int>::max());
}

void huxRemoteWindowServerClient::applyJoinedViewerWishes(const HeaderPacket &header,
                                                          int maxFrameRate, int maxBandwidth)
{
    Q_D(huxRemoteWindowServerClient);
    const int frameRateWish =
        boundedWish("Frame-rate", header.maxFrameRate(), MinFrameRateWish, MaxFrameRateWish);
    const int bandwidthWish =
        boundedWish("Bandwidth", header.initialBandwidth(), MinBandwidthWish, MaxBandwidthWish);
    const int frameRate = qMin(frameRateWish, maxFrameRate);
    const int bandwidth = qMin(bandwidthWish, maxBandwidth);
    if (frameRate != frameRateWish || bandwidth != bandwidthWish)
        qCInfo(lcTelvoraApp).nospace()
            << "Joined viewer " << d->clientUid << " asked for " << frameRateWish
            << " frames/s and " << bandwidthWish << " kbit/s; joined viewers get at most "
            << maxFrameRate << " frames/s and " << maxBandwidth << " kbit/s: using " << frameRate
            << " frames/s and " << bandwidth << " kbit/s";
    applyBoundedWishes(header, frameRate, bandwidth, maxBandwidth);
}

void huxRemoteWindowServerClient::applyBoundedWishes(const HeaderPacket &header, int frameRate,
                                                     int bandwidth, int bandwidthCeiling)
{
    Q_D(huxRemoteWindowServerClient);
    setMaxFrameRate(frameRate);
    setFrameRate(frameRate);
    setIsFixedFrameRate(header.isFixedFrameRate());
    {
        QMutexLocker lock(&d->mutex);
        d->bandwidthCeiling = bandwidthCeiling;
    }
    setMaxBandwidth(bandwidth);
    setBandwidth(bandwidth);
    setIsFixedBandwidth(header.isFixedBandwidth());
}

bool huxRemoteWindowServerClient::claimStream(int streamType)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    if (d->openStreams.contains(streamType))
        return false;
    d->openStreams.insert(streamType, false);
    return true;
}

bool huxRemoteWindowServerClient::releaseStream(int streamType)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    d->openStreams.remove(streamType);
    return d->openStreams.isEmpty();
}

bool huxRemoteWindowServerClient::hasBothConnections() const
{
    Q_D(const huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    // a stream's value is true once its disconnection was reported
    return d->openStreams.value(IPacket::InputStreamType, true) == false
        && d->openStreams.value(IPacket::VideoStreamType, true) == false;
}

bool huxRemoteWindowServerClient::handleNewConnection(QThread *thread, QAbstractSocket *socket,
                                                      int streamType)
{
    Q_D(huxRemoteWindowServerClient);
    bool wired = false;
    switch (streamType) {
    case IPacket::InputStreamType:
        wired = wireInputConnection(thread, socket);
        break;
    case IPacket::VideoStreamType:
        wired = wireVideoConnection(thread, socket);
        break;
    default:
        qCWarning(lcTelvoraApp) << "Unknown stream type" << streamType;
        return false;
    }
    if (!wired)
        return false;

    connect(thread, &QThread::finished, this,
            [this, streamType] { onConnectionEnded(streamType); });
    emit clientConnected(d->clientUid);
    return true;
}

bool huxRemoteWindowServerClient::wireInputConnection(QThread *thread, QAbstractSocket *socket)
{
    Q_D(huxRemoteWindowServerClient);
    qCDebug(lcTelvoraApp) << "New input connection from" << d->clientUid << socket->peerAddress();

    auto *worker = new huxInputThreadWorker(socket, d->server->servedWindow(), nullptr);
    worker->setSocketStreamVersion(clientStreamVersion());

    // QThread::quit() is thread-safe: call it from the connection thread at
    // once rather than through the GUI thread's queue.
    connect(worker, &huxInputThreadWorker::finished, thread, &QThread::quit, Qt::DirectConnection);
    connect(socket, &QAbstractSocket::disconnected, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::disconnected, this,
            &huxRemoteWindowServerClient::onInputDisconnected);
    connect(worker, &huxInputThreadWorker::quitReasonSent, this,
            &huxRemoteWindowServerClient::onQuitReasonSent);
    connect(this, &huxRemoteWindowServerClient::quitReasonRequested, worker,
            &huxInputThreadWorker::sendQuitReason);
    connect(this, &huxRemoteWindowServerClient::cursorChanged, worker,
            &huxInputThreadWorker::sendCursorType);
    connect(this, &huxRemoteWindowServerClient::viewerChangeRequested, worker,
            &huxInputThreadWorker::sendViewerChange);
    connect(worker, &huxInputThreadWorker::pingPacketReceived, this,
            &huxRemoteWindowServerClient::onPingPacketReceived);
    connect(worker, &huxInputThreadWorker::windowPacketReceived, this,
            &huxRemoteWindowServerClient::onWindowPacketReceived);
    connect(worker, &huxInputThreadWorker::inputReceived, d->server,
            &huxRemoteWindowServer::onClientInputReceived);
    connect(worker, &huxInputThreadWorker::windowPacketReceived, d->server,
            &huxRemoteWindowServer::onClientInputReceived);
    connect(worker, &huxInputThreadWorker::studyPacketReceived, d->server,
            &huxRemoteWindowServer::studyOpenRequested);

    int pendingQuitReason = 0;
    int pendingViewerChange = 0;
    int pendingViewerCount = 0;
    QString pendingViewerName;
    {
        QMutexLocker lock(&d->mutex);
        d->inputWired = true;
        pendingQuitReason = std::exchange(d->pendingQuitReason, 0);
        pendingViewerChange = std::exchange(d->pendingViewerChange, 0);
        pendingViewerCount = d->pendingViewerCount;
        pendingViewerName = d->pendingViewerName;
    }
    worker->initialize();
    // the viewers that came or went before the master's input connection
    if (pendingViewerChange != 0)
        QMetaObject::invokeMethod(
            worker,
            [worker, pendingViewerChange, pendingViewerCount, pendingViewerName] {
                worker->sendViewerChange(pendingViewerChange, pendingViewerCount,
                                         pendingViewerName);
            },
            Qt::QueuedConnection);
    // the quit this client was sent before its input connection came
    if (pendingQuitReason != 0)
        QMetaObject::invokeMethod(
            worker, [worker, pendingQuitReason] { worker->sendQuitReason(pendingQuitReason); },
            Qt::QueuedConnection);
    return true;
}

bool huxRemoteWindowServerClient::wireVideoConnection(QThread *thread, QAbstractSocket *socket)
{
    Q_D(huxRemoteWindowServerClient);
    qCInfo(lcTelvoraApp) << "New video connection from" << d->clientUid << socket->peerAddress();
    qCDebug(lcTelvoraApp) << "max fps" << maxFrameRate();
    qCDebug(lcTelvoraApp) << "max bandwidth" << maxBandwidth();
    qCDebug(lcTelvoraApp) << "is fixed fps" << isFixedFrameRate();
    qCDebug(lcTelvoraApp) << "is fixed bandwidth" << isFixedBandwidth();

    QWidget *const window = d->server->servedWindow();
    auto *worker = new huxVideoThreadWorker(socket, d->server->sharedTex(), d->server->surface(),
                                            window ? window->size() : QSize(), nullptr);
    worker->setSocketStreamVersion(clientStreamVersion());

    connect(socket, &QAbstractSocket::disconnected, thread, &QThread::quit, Qt::DirectConnection);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    connect(thread, &QThread::finished, socket, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::disconnected, this,
            &huxRemoteWindowServerClient::onVideoDisconnected);
    connect(this, &huxRemoteWindowServerClient::updateBandwidth, worker,
            &huxVideoThreadWorker::setBandwidth);
    connect(this, &huxRemoteWindowServerClient::updateFrameRate, worker,
            &huxVideoThreadWorker::setFrameRate);
    connect(this, &huxRemoteWindowServerClient::latencyUpdated, worker,
            &huxVideoThreadWorker::setLatencyEstimate);
    connect(this, &huxRemoteWindowServerClient::quitReasonSent, worker,
            &huxVideoThreadWorker::closeDevice);
    connect(this, &huxRemoteWindowServerClient::keyframeRequested, worker,
            &huxVideoThreadWorker::forceKeyFrame);
    connect(worker, &huxVideoThreadWorker::sendBufferOverflowed, this,
            &huxRemoteWindowServerClient::onVideoSendBufferOverflow);
    connect(worker, &huxVideoThreadWorker::bandwidthUtilization, this,
            &huxRemoteWindowServerClient::setBandwidthUtilization);
    connect(d->server, &huxRemoteWindowServer::interactionResumed, this,
            &huxRemoteWindowServerClient::onInteractionResumed);
    connect(d->server, &huxRemoteWindowServer::interactionStopped, this,
            &huxRemoteWindowServerClient::onInteractionStopped);

    worker->setFrameRate(frameRate());
    worker->setBandwidth(bandwidth());
    worker->setVideoEncoderType(d->server->videoEncoderType());
    worker->setMaxClientSize(d->server->maxClientSize());
    worker->initialize();

    // the timer lives in this object's (GUI) thread: start it there
    QMetaObject::invokeMethod(d->bandwidthTimer, "start", Qt::QueuedConnection);
    return true;
}

void huxRemoteWindowServerClient::reportDisconnected(int streamType)
{
    Q_D(huxRemoteWindowServerClient);
    {
        QMutexLocker lock(&d->mutex);
        const auto stream = d->openStreams.find(streamType);
        if (stream == d->openStreams.end() || stream.value())
            return;
        stream.value() = true;
    }
    emit clientDisconnected(d->clientUid);
}

void huxRemoteWindowServerClient::onConnectionEnded(int streamType)
{
    // A connection whose worker ended without a socket disconnection still
    // counts as gone for the server.
    reportDisconnected(streamType);
    if (releaseStream(streamType))
        deleteLater();
}

void huxRemoteWindowServerClient::onInputDisconnected()
{
    reportDisconnected(IPacket::InputStreamType);
}

void huxRemoteWindowServerClient::onVideoDisconnected()
{
    reportDisconnected(IPacket::VideoStreamType);
}

void huxRemoteWindowServerClient::onQuitReasonSent()
{
    emit quitReasonSent();
}

void huxRemoteWindowServerClient::sendQuitReason(int reason)
{
    Q_D(huxRemoteWindowServerClient);
    {
        QMutexLocker lock(&d->mutex);
        if (!d->inputWired) {
            d->pendingQuitReason = reason;
            return;
        }
    }
    emit quitReasonRequested(reason);
}

void huxRemoteWindowServerClient::sendCursorType(int cursorType, int action)
{
    emit cursorChanged(cursorType, action);
}

void huxRemoteWindowServerClient::sendViewerChange(int change, int viewerCount,
                                                   const QString &userName)
{
    Q_D(huxRemoteWindowServerClient);
    {
        QMutexLocker lock(&d->mutex);
        // older readers take the packet's type for a corrupted stream
        if (d->clientStreamVersion < ViewerPacket::FirstStreamVersion)
            return;
        if (!d->inputWired) {
            d->pendingViewerChange = change;
            d->pendingViewerCount = viewerCount;
            d->pendingViewerName = userName;
            return;
        }
    }
    emit viewerChangeRequested(change, viewerCount, userName);
}

void huxRemoteWindowServerClient::onPingPacketReceived(qlonglong ts, float frameCount,
                                                       float decoderTime)
{
    Q_D(huxRemoteWindowServerClient);
    if (frameCount == PingPacket::KeyFrameRequestFrameCount) {
        qCDebug(lcTelvoraApp) << "Client requests a key-frame via ping packet";
        emit keyframeRequested(-1);
        return;
    }

    const float latency = float(QDateTime::currentMSecsSinceEpoch() - ts);
    int newFrameRate = 0;
    bool frameRateChanged = false;
    {
        QMutexLocker lock(&d->mutex);
        if (d->pingCount < LoggedPingCount) {
            qCDebug(lcTelvoraApp) << "Ping latency: " << latency
                                  << "Client decoder backlog: " << frameCount
                                  << "Client decode time: " << decoderTime;
        }
        ++d->pingCount;
        if (d->isFixedFrameRate)
            return;
        newFrameRate = d->frameRateAfterPing(d->frameRate, frameCount, decoderTime);
        frameRateChanged = newFrameRate != d->frameRate;
        d->frameRate = newFrameRate;
    }
    if (frameRateChanged)
        emit updateFrameRate(newFrameRate);
    emit latencyUpdated(latency);
}

void huxRemoteWindowServerClient::setBandwidthUtilization(float kiloBitsPerSec)
{
    Q_D(huxRemoteWindowServerClient);
    QMutexLocker lock(&d->mutex);
    if (d->utilizationAverage == 0)
        d->utilizationAverage = kiloBitsPerSec;
    else
        d->utilizationAverage = 0.6667f * d->utilizationAverage + 0.3333f * kiloBitsPerSec;
}

void huxRemoteWindowServerClient::onBandwidthTimer()
{
    Q_D(huxRemoteWindowServerClient);
    int raised = 0;
    {
        QMutexLocker lock(&d->mutex);
        if (d->isFixedBandwidth
            || !(d->utilizationAverage > UtilizationShareForStepUp * float(d->bandwidth))
            || d->bandwidth >= d->bandwidthCeiling)
            return;
        d->bandwidth = qMin(d->bandwidth + BandwidthStepUp, d->bandwidthCeiling);
        d->maxBandwidth = qMax(d->maxBandwidth, d->bandwidth);
        raised = d->bandwidth;
    }
    emit updateBandwidth(raised);
}

void huxRemoteWindowServerClient::onVideoSendBufferOverflow(float kiloBitsPerSec)
{
    Q_D(huxRemoteWindowServerClient);
    int lowered = 0;
    {
        QMutexLocker lock(&d->mutex);
        if (d->isFixedBandwidth)
            return;
        qCDebug(lcTelvoraApp) << "Send buffer backlog; estimated bandwidth:"
                              << kiloBitsPerSec * 0.125f << " kbyte/sec";
        const float target =
            qMin(qBound(MinBacklogBandwidth, BacklogBandwidthShare * kiloBitsPerSec,
                        MaxBacklogBandwidth),
                 float(d->bandwidthCeiling));
        if (qAbs(target - float(d->bandwidth)) > MinBandwidthChange) {
            d->bandwidth = int(target);
            lowered = d->bandwidth;
        }
    }
    if (lowered > 0)
        emit updateBandwidth(lowered);
    // the next increase comes at the earliest one period later
    d->bandwidthTimer->start();
}

void huxRemoteWindowServerClient::onInteractionStopped()
{
    Q_D(huxRemoteWindowServerClient);
    qCDebug(lcTelvoraApp) << "Interaction paused: the bandwidth stays as it is until it resumes";
    int keyFrameBandwidth = 0;
    {
        QMutexLocker lock(&d->mutex);
        d->savedIsFixedBandwidth = d->isFixedBandwidth;
        d->isFixedBandwidth = true;
        if (d->maxBandwidth * PauseKeyFrameShare > d->bandwidth)
            keyFrameBandwidth = d->maxBandwidth;
    }
    if (keyFrameBandwidth > 0)
        emit keyframeRequested(keyFrameBandwidth);
}

void huxRemoteWindowServerClient::onInteractionResumed()
{
    Q_D(huxRemoteWindowServerClient);
    qCDebug(lcTelvoraApp) << "Interaction resumed";
    QMutexLocker lock(&d->mutex);
    d->isFixedBandwidth = d->savedIsFixedBandwidth;
}

void huxRemoteWindowServerClient::onWindowPacketReceived(QSize sz)
{
    Q_D(huxRemoteWindowServerClient);
    if (!isMasterClient()) {
        qCDebug(lcTelvoraApp) << "resize disabled for this client";
        return;
    }
    if (!sz.isValid()) {
        qCWarning(lcTelvoraApp) << "Bad window size" << sz;
        return;
    }
    QWidget *window = d->server ? d->server->servedWindow() : nullptr;
    if (!window) {
        qCWarning(lcTelvoraApp) << "No window to change size" << sz;
        return;
    }
    const QSize size = d->boundedWindowSize(sz);
    if (size != sz)
        qCWarning(lcTelvoraApp) << "Window size" << sz << "beyond the largest client size; using"
                                << size;
    window->topLevelWidget()->resize(size);
    qCDebug(lcTelvoraApp) << "Resize to" << size;
}
