#include "huxVideoReceiverWorker.h"
#include "huxVideoReceiverWorker_p.h"

#include "FramePacket.h"
#include "HeaderPacket.h"
#include "PingPacket.h"
#include "huxFrameTimeLog.h"
#include "huxSharedFramePacket.h"
#include "telvoraAppLogging.h"

#include <QDateTime>
#include <QTimer>

#include <memory>

huxVideoReceiverWorkerPrivate::huxVideoReceiverWorkerPrivate(huxVideoReceiverWorker *q)
    : q_ptr(q)
    , stream(q, QStringLiteral("Video"))
{ }

void huxVideoReceiverWorkerPrivate::queueFrame(const QSharedPointer<FramePacket> &packet)
{
    Q_Q(huxVideoReceiverWorker);
    if (huxFrameTimeLog::isOn())
        qCDebug(huxFrameTimeLog::category()).noquote() << QStringLiteral("frame %1 received %2")
                                                              .arg(packet->id())
                                                              .arg(huxFrameTimeLog::nowUs());
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const huxSharedFramePacket::AppendResult result = sharedFramePacket->append(packet);
    backlogSamples[std::size_t(backlogIndex)] = { now, result.queuedBefore };
    backlogIndex = (backlogIndex + 1) % huxVideoReceiverWorker::BacklogSampleCount;

    // Packets older than a newer key point are of no use any more; only the
    // overflow pass loses pictures the decoder would have shown.
    if (result.lost > 0)
        qCWarning(lcTelvoraApp) << "Dropped" << result.lost << "packets";
    else if (result.dropped > 0)
        qCDebug(lcTelvoraApp) << "Skipped" << result.dropped
                              << "packets older than the newest key point";
    if (result.overflow)
        emit q->decodeBufferOverflow();
    emit q->packetReady();
}

float huxVideoReceiverWorkerPrivate::averageBacklog(qint64 now) const
{
    int total = 0;
    int count = 0;
    for (const BacklogSample &sample : backlogSamples) {
        if (sample.time >= now - huxVideoReceiverWorker::BacklogWindowMs) {
            total += sample.queued;
            ++count;
        }
    }
    return count > 0 ? float(total) / float(count) : 0.f;
}

float huxVideoReceiverWorkerPrivate::takeBandwidth(qint64 now)
{
    // a ping in the same millisecond as the previous one counts as one millisecond apart
    const qint64 elapsed = qMax<qint64>(1, now - lastBandwidthTime);
    const float kiloBitsPerSec = float(receivedBytes * 8) / float(elapsed);
    receivedBytes = 0;
    lastBandwidthTime = now;
    return kiloBitsPerSec;
}

huxVideoReceiverWorker::huxVideoReceiverWorker(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxVideoReceiverWorkerPrivate(this))
{ }

huxVideoReceiverWorker::~huxVideoReceiverWorker() = default;

void huxVideoReceiverWorker::setServer(const QString &host, int port)
{
    Q_D(huxVideoReceiverWorker);
    d->host = host;
    d->port = port;
}

void huxVideoReceiverWorker::setClientUid(const QUuid &uid)
{
    Q_D(huxVideoReceiverWorker);
    d->clientUid = uid;
}

void huxVideoReceiverWorker::setSharedFramePacket(huxSharedFramePacket *queue)
{
    Q_D(huxVideoReceiverWorker);
    d->sharedFramePacket = queue;
}

void huxVideoReceiverWorker::setAdmissionSecret(const QByteArray &secret)
{
    Q_D(huxVideoReceiverWorker);
    d->stream.setAdmissionSecret(secret);
}

void huxVideoReceiverWorker::setTlsPeerCheck(const huxTlsPeerCheck &check)
{
    Q_D(huxVideoReceiverWorker);
    d->stream.setTlsPeerCheck(check);
}

void huxVideoReceiverWorker::setSocketStreamVersion(int streamVersion)
{
    Q_D(huxVideoReceiverWorker);
    d->stream.setStreamVersion(streamVersion);
}

void huxVideoReceiverWorker::setMaxFrameRate(int framesPerSecond)
{
    Q_D(huxVideoReceiverWorker);
    d->maxFrameRate = framesPerSecond;
}

void huxVideoReceiverWorker::setIsFixedFrameRate(bool isFixed)
{
    Q_D(huxVideoReceiverWorker);
    d->isFixedFrameRate = isFixed;
}

void huxVideoReceiverWorker::setInitialBandwidth(int kiloBitsPerSec)
{
    Q_D(huxVideoReceiverWorker);
    d->initialBandwidth = kiloBitsPerSec;
}

void huxVideoReceiverWorker::setIsFixedBandwidth(bool isFixed)
{
    Q_D(huxVideoReceiverWorker);
    d->isFixedBandwidth = isFixed;
}

void huxVideoReceiverWorker::setSilenceLimit(int ms)
{
    Q_D(huxVideoReceiverWorker);
    d->silenceLimitMs = ms;
}

int huxVideoReceiverWorker::maxFrameRate() const
{
    Q_D(const huxVideoReceiverWorker);
    return d->maxFrameRate;
}

bool huxVideoReceiverWorker::isFixedFrameRate() const
{
    Q_D(const huxVideoReceiverWorker);
    return d->isFixedFrameRate;
}

int huxVideoReceiverWorker::initialBandwidth() const
{
    Q_D(const huxVideoReceiverWorker);
    return d->initialBandwidth;
}

bool huxVideoReceiverWorker::isFixedBandwidth() const
{
    Q_D(const huxVideoReceiverWorker);
    return d->isFixedBandwidth;
}

bool huxVideoReceiverWorker::initialize()
{
    Q_D(huxVideoReceiverWorker);
    HeaderPacket header;
    header.setClientUuid(d->clientUid);
    header.setStreamType(IPacket::VideoStreamType);
    header.setMaxFrameRate(d->maxFrameRate);
    header.setIsFixedFrameRate(d->isFixedFrameRate);
    header.setInitialBandwidth(d->initialBandwidth);
    header.setIsFixedBandwidth(d->isFixedBandwidth);
    const huxServerConnector::Result result = d->stream.open(
        d->host, d->port, header, [this] { readInput(); }, [this] { emit disconnected(); });
    if (result == huxServerConnector::CertificateRefused)
        emit serverCertificateRefused(d->stream.certificateRefusal());
    if (const int error = huxServerStream::errorCodeFor(result))
        emit connectionFailed(error);
    if (result != huxServerConnector::Connected)
        return false;

    d->lastBandwidthTime = QDateTime::currentMSecsSinceEpoch();
    d->receivedBytes = 0;
    d->silenceTimer = new QTimer(this);
    d->silenceTimer->setSingleShot(true);
    d->silenceTimer->setInterval(d->silenceLimitMs);
    connect(d->silenceTimer, &QTimer::timeout, this, [this, d] {
        qCWarning(lcTelvoraApp) << "Nothing came from the Telvora server for" << d->silenceLimitMs
                                << "ms: the connection is lost";
        emit connectionLost(d->silenceLimitMs);
    });
    // once it ended the server is gone, which is no silence of the connection
    connect(this, &huxVideoReceiverWorker::disconnected, d->silenceTimer, &QTimer::stop);
    d->silenceTimer->start();
    emit connectionEstablished();
    return true;
}

void huxVideoReceiverWorker::readInput()
{
    Q_D(huxVideoReceiverWorker);
    if (!d->sharedFramePacket) {
        qCWarning(lcTelvoraApp) << "no shared packet";
        return;
    }
    std::unique_ptr<IPacket> packet = d->stream.takePacket();
    if (!packet)
        return;
    if (d->silenceTimer)
        d->silenceTimer->start();

    const qint64 size = packet->packetSizeInBytes(d->stream.streamVersion());
    d->receivedBytes += size;
    d->totalReceivedBytes += size;
    switch (packet->type()) {
    case IPacket::PingPacketType:
        handlePingPacket(static_cast<const PingPacket *>(packet.get()));
        break;
    case IPacket::FramePacketType:
        d->queueFrame(QSharedPointer<FramePacket>(static_cast<FramePacket *>(packet.release())));
        emit receivedBytesTotal(d->totalReceivedBytes);
        break;
    default:
        qCWarning(lcTelvoraApp) << "Not a frame packet";
        break;
    }
}

void huxVideoReceiverWorker::handlePingPacket(const PingPacket *packet)
{
    Q_D(huxVideoReceiverWorker);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const float backlog = d->averageBacklog(now);
    const float bandwidth = d->takeBandwidth(now);
    emit pingPacketReceivedByClient(packet->serverTimestamp(), backlog);
    emit frameCountsUpdate(backlog);
    emit pingTimeUpdate(packet->decodeTime());
    emit bandwidthUpdate(bandwidth);
}
