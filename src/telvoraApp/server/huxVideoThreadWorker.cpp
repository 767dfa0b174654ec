#include "huxVideoThreadWorker.h"
#include "huxVideoThreadWorker_p.h"

#include "FramePacket.h"
#include "PingPacket.h"
#include "huxAbstractVideoEncoderFactory.h"
#include "huxFrameTimeLog.h"
#include "huxGlErrorCheck.h"
#include "huxSharedGlTexture.h"
#include "qtImageVideoEncoder.h"
#include "huxTcpHelper.h"
#include "telvoraAppLogging.h"

#include <QAbstractSocket>
#include <QDateTime>
#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QScopedValueRollback>
#include <QSslSocket>
#include <QTimer>

namespace {

// A packet is handed to the socket only while it holds at most this many
// unsent bytes.
constexpr qint64 MaxBytesToWrite = 262144;
// A queue this long, kept for more than this many seconds of frames since the
// last forced key frame, forces one.
constexpr int KeyFrameQueueLength = 10;
constexpr int KeyFrameQueueSeconds = 3;

// Whole milliseconds between frames. The client object bounds frame rates
// already; a rate below 1 must still not stop the clock or divide by zero.
int frameIntervalMs(int framesPerSecond)
{
    return qMax(1, 1000 / qMax(1, framesPerSecond));
}

} // namespace

huxVideoThreadWorkerPrivate::huxVideoThreadWorkerPrivate(huxVideoThreadWorker *q,
                                                         QAbstractSocket *socket,
                                                         huxSharedGlTexture *texture,
                                                         QSharedPointer<QOffscreenSurface> surface,
                                                         const QSize &windowSize)
    : q_ptr(q)
    , socket(socket)
    , sharedTex(texture)
    , surface(std::move(surface))
    , windowSize(windowSize)
    , streamVersion(IPacket::latestStreamVersion())
{ }

huxAbstractVideoEncoder *huxVideoThreadWorkerPrivate::createEncoder() const
{
    if (videoEncoderType.isEmpty()) {
        qCInfo(lcTelvoraApp) << "Encoder not set, using images";
        return new qtImageVideoEncoder;
    }
    if (huxAbstractVideoEncoder *encoder =
            huxAbstractVideoEncoderFactory::instance()->create(videoEncoderType))
        return encoder;
    qCWarning(lcTelvoraApp) << "cannot create encoder of type:" << videoEncoderType
                            << "(plugin missing?)";
    qCDebug(lcTelvoraApp) << "Falling back to image encoding";
    return new qtImageVideoEncoder;
}

QSize huxVideoThreadWorkerPrivate::encoderStartSize() const
{
    if (maxClientSize.isValid() && maxClientSize.width() >= windowSize.width()
        && maxClientSize.height() >= windowSize.height())
        return maxClientSize;
    return windowSize;
}

bool huxVideoThreadWorkerPrivate::makeContextCurrent()
{
    if (!context || !surface || !context->makeCurrent(surface.data())) {
        // once per run of failures: the frame clock would repeat it many times a second
        if (!makeCurrentFailing)
            qCWarning(lcTelvoraApp) << "makeCurrent failed";
        makeCurrentFailing = true;
        return false;
    }
    makeCurrentFailing = false;
    return true;
}

bool huxVideoThreadWorkerPrivate::grabTexture(QSize *textureSize, quint64 *generation)
{
    QMutexLocker lock(sharedTex->mutex());
    *generation = sharedTex->generation();
    makeContextCurrent();
    huxCheckGlError(__FILE__, __LINE__);

    const unsigned int textureId = sharedTex->textureId();
    if (textureId == 0) {
        if (!noTextureWarned)
            qCWarning(lcTelvoraApp) << "No input texture";
        noTextureWarned = true;
        retryFrame = false; // nothing to try until the host makes a texture
        return false;
    }
    noTextureWarned = false;

    const QSize size = sharedTex->textureSize();
    const QSize encoderSize = encoder->outputSize();
    // a texture that grew grows the encoder; a smaller one never shrinks it
    if (size.width() > encoderSize.width() || size.height() > encoderSize.height())
        encoder->initialize(size, frameRate, bandwidth);

    encoder->setInput(size, textureId);
    if (!encoder->grabInput()) {
        qCWarning(lcTelvoraApp) << "Could not grab input";
        retryFrame = true;
        return false;
    }
    retryFrame = false;
    // The host changes the texture as soon as the lock is free: the copy
    // must have read it by then.
    if (QOpenGLContext *current = QOpenGLContext::currentContext())
        current->functions()->glFinish();
    *textureSize = size;
    return true;
}

bool huxVideoThreadWorkerPrivate::encodeGrabbedPicture()
{
    huxCheckGlError(__FILE__, __LINE__);
    const int result = encoder->update();
    huxCheckGlError(__FILE__, __LINE__);
    if (result != 0) {
        // A frame without a picture cannot be read back by the client:
        // nothing is sent for it.
        if (!encodeFailing)
            qCWarning(lcTelvoraApp) << "Encoding a frame failed with" << result
                                    << "; no frames are sent until encoding works again";
        encodeFailing = true;
        return false;
    }
    if (encodeFailing)
        qCDebug(lcTelvoraApp) << "Encoding works again";
    encodeFailing = false;
    return true;
}

bool huxVideoThreadWorkerPrivate::frameDue() const
{
    if (retryFrame || keyFrameRequested || !hasSettledGeneration
        || sharedTex->generation() != settledGeneration)
        return true;
    // a lossy encoder's further frames of a still picture (see startFrame())
    return !stillPictureRefined && stillTicks < frameRate;
}

void huxVideoThreadWorkerPrivate::wakeUp()
{
    Q_Q(huxVideoThreadWorker);
    if (!encoder || frameTimer->isActive() || hostTurnTimer->isActive())
        return; // a tick is coming, and will see what there is to do
    constexpr qint64 NsPerMs = 1000000;
    const qint64 intervalNs = frameIntervalMs(frameRate) * NsPerMs;
    const qint64 now = clock.nsecsElapsed();
    // After a pause the first tick comes at once: only a steady stream is
    // held to the frame rate, and the host to its turn after a grab.
    const qint64 earliest = tickStartNs + qMax(intervalNs, 2 * grabNs);
    if (!ticked || now >= earliest) {
        clockTickOwed = false;
        frameTimer->start(frameIntervalMs(frameRate));
        q->startFrame();
        return;
    }
    hostTurnTimer->start(int((earliest - now + NsPerMs - 1) / NsPerMs));
}

void huxVideoThreadWorkerPrivate::hostDrew()
{
    Q_Q(huxVideoThreadWorker);
    // While the clock runs for the frames that refine a still picture, a
    // change would wait up to a whole interval for its tick. It takes that
    // tick now instead: the frames are the same, only the change comes sooner.
    // The clock then owes a tick (see clockTickOwed); until it has left one
    // out, no other change takes a tick early.
    if (encoder && frameTimer->isActive() && !hostTurnTimer->isActive() && lastTickFoundStill
        && !clockTickOwed) {
        clockTickOwed = true;
        q->startFrame();
        return;
    }
    wakeUp();
}

bool huxVideoThreadWorkerPrivate::changeWaits() const
{
    return retryFrame || keyFrameRequested || sharedTex->generation() != grabbedGeneration;
}

void huxVideoThreadWorkerPrivate::clockTicked()
{
    Q_Q(huxVideoThreadWorker);
    if (clockTickOwed) {
        // A change took a tick early. The first tick with nothing new for the
        // client is left out for it; a change that came since takes this one,
        // on time, and the tick stays owed.
        if (!changeWaits()) {
            clockTickOwed = false;
            return;
        }
    }
    q->startFrame();
}

void huxVideoThreadWorkerPrivate::sendServerPing()
{
    Q_Q(huxVideoThreadWorker);
    framesSincePing = 0;
    startPingTimer();
    PingPacket ping;
    ping.setTimestamp(0);
    ping.setServerTimestamp(QDateTime::currentMSecsSinceEpoch());
    ping.setDecodeTime(latencyEstimate);
    ping.setFrameCount(0);
    q->sendPacket(&ping);

    emit q->bandwidthUtilization(rateMeter.measure(clock.elapsed()));
}

void huxVideoThreadWorkerPrivate::startPingTimer()
{
    tickCountedSincePingTimer = false;
    pingTimer->start(1000 + frameIntervalMs(frameRate));
}

void huxVideoThreadWorkerPrivate::pingTimerRanOut()
{
    // A clock that counts its ticks pings before every frameRate-th of them.
    // When a busy machine makes its ticks late, a second of them takes longer
    // than this timer, whose ping would cut the second short.
    if (tickCountedSincePingTimer && clockRuns()) {
        startPingTimer();
        return;
    }
    sendServerPing();
}

bool huxVideoThreadWorkerPrivate::clockRuns() const
{
    return frameTimer->isActive() || hostTurnTimer->isActive();
}

void huxVideoThreadWorkerPrivate::countTick()
{
    ++framesSincePing;
    tickCountedSincePingTimer = true;
}

void huxVideoThreadWorkerPrivate::countTickWithoutFrame()
{
    // The client shows this picture already. The clock still counts towards
    // the next ping, which keeps the latency measurement and the client's
    // answers going while nothing else is sent.
    if (framesSincePing >= frameRate)
        sendServerPing();
    countTick();
}

void huxVideoThreadWorkerPrivate::leaveTextureToHost()
{
    constexpr qint64 NsPerMs = 1000000;
    const qint64 now = clock.nsecsElapsed();
    const qint64 nextTick = tickStartNs + frameIntervalMs(frameRate) * NsPerMs;
    const qint64 hostTurnEnd = now + grabNs;
    if (nextTick >= hostTurnEnd)
        return; // the frame timer leaves the host time enough
    frameTimer->stop();
    hostTurnTimer->start(int((hostTurnEnd - now + NsPerMs - 1) / NsPerMs));
}

void huxVideoThreadWorkerPrivate::queueFrame(const QSize &textureSize)
{
    Q_Q(huxVideoThreadWorker);
    QSharedPointer<FramePacket> frame(new FramePacket);
    lastFrameData = encoder->encodedOutput();
    frame->setData(lastFrameData);
    frame->setFrameSize(encoder->outputSize());
    frame->setWindowSize(textureSize);
    frame->setId(frameCounter);
    frame->setTimestamp(frameCounter);
    frame->setIsStartFrame(encoder->isFirstFrame());
    frame->setIsIntraCoded(encoder->isIntraFrame());
    frame->setEncoding(FramePacket::eEncoding(encoder->encoding()));
    sendQueue.append(frame);

    ++framesSinceKeyFrame;
    if (sendQueue.size() > KeyFrameQueueLength
        && framesSinceKeyFrame > KeyFrameQueueSeconds * frameRate) {
        qCWarning(lcTelvoraApp) << "forcing keyframe due to queue size";
        q->forceKeyFrame(-1);
    }
}

void huxVideoThreadWorkerPrivate::scheduleSendPass()
{
    Q_Q(huxVideoThreadWorker);
    if (sendPassScheduled)
        return;
    sendPassScheduled = true;
    QTimer::singleShot(0, q, [this] {
        sendPassScheduled = false;
        q_ptr->sendBufferedFrames();
    });
}

huxVideoThreadWorker::huxVideoThreadWorker(QAbstractSocket *socket, huxSharedGlTexture *texture,
                                           QSharedPointer<QOffscreenSurface> surface,
                                           const QSize &windowSize, QObject *parent)
    : QObject(parent)
    , d_ptr(new huxVideoThreadWorkerPrivate(this, socket, texture, std::move(surface), windowSize))
{
    if (socket)
        connect(socket, &QAbstractSocket::bytesWritten, this,
                &huxVideoThreadWorker::onIoBytesWritten);
    // over TLS the bytes leave the socket when their encrypted form is sent
    if (auto *ssl = qobject_cast<QSslSocket *>(socket))
        connect(ssl, &QSslSocket::encryptedBytesWritten, this,
                &huxVideoThreadWorker::onIoBytesWritten);
}

huxVideoThreadWorker::~huxVideoThreadWorker()
{
    Q_D(huxVideoThreadWorker);
    qCDebug(lcTelvoraApp) << "Closing video processing thread";
    // The encoder's OpenGL objects go with it while its context is current.
    if (d->encoder) {
        const bool current = d->context && d->surface && d->context->makeCurrent(d->surface.data());
        // encoders are deleted through QObject, as their owners do
        delete static_cast<QObject *>(d->encoder);
        d->encoder = nullptr;
        if (current)
            d->context->doneCurrent();
    }
}

int huxVideoThreadWorker::frameRate() const
{
    Q_D(const huxVideoThreadWorker);
    return d->frameRate;
}

int huxVideoThreadWorker::bandwidth() const
{
    Q_D(const huxVideoThreadWorker);
    return d->bandwidth;
}

void huxVideoThreadWorker::setSocketStreamVersion(int streamVersion)
{
    Q_D(huxVideoThreadWorker);
    d->streamVersion = streamVersion;
}

void huxVideoThreadWorker::setVideoEncoderType(const QString &type)
{
    Q_D(huxVideoThreadWorker);
    d->videoEncoderType = type;
}

void huxVideoThreadWorker::initialize()
{
    Q_D(huxVideoThreadWorker);
    qCDebug(lcTelvoraApp) << "huxVideoThreadWorker::initialize";

    d->context = new QOpenGLContext(this);
    if (d->sharedTex) {
        if (QOpenGLContext *share = d->sharedTex->shareContext()) {
            d->context->setFormat(share->format());
            d->context->setShareContext(share);
        }
    }
    if (!d->context->create())
        qCWarning(lcTelvoraApp) << "Context creation failed";

    d->frameTimer = new QTimer(this);
    d->frameTimer->setTimerType(Qt::PreciseTimer);
    connect(d->frameTimer, &QTimer::timeout, this, [d] { d->clockTicked(); });
    d->pingTimer = new QTimer(this);
    d->pingTimer->setSingleShot(true);
    connect(d->pingTimer, &QTimer::timeout, this, [d] { d->pingTimerRanOut(); });
    d->hostTurnTimer = new QTimer(this);
    d->hostTurnTimer->setSingleShot(true);
    d->hostTurnTimer->setTimerType(Qt::PreciseTimer);
    connect(d->hostTurnTimer, &QTimer::timeout, this, [this, d] {
        d->clockTickOwed = false;
        d->frameTimer->start();
        startFrame();
    });

    d->makeContextCurrent();
    huxCheckGlError(__FILE__, __LINE__);

    d->encoder = d->createEncoder();
    d->encoder->setParent(this);

    const QSize startSize = d->encoderStartSize();
    if (!d->encoder->initialize(startSize, d->frameRate, d->bandwidth)) {
        qCWarning(lcTelvoraApp) << "encoder initialize failed";
        return;
    }
    huxCheckGlError(__FILE__, __LINE__);
    const int intervalMs = frameIntervalMs(d->frameRate);
    qCDebug(lcTelvoraApp) << "time between frames (in ms):" << intervalMs;
    d->frameTimer->setInterval(intervalMs);
    d->clock.start();
    d->rateMeter.restart(d->clock.elapsed());
    d->startPingTimer();
    // ticks follow the host's drawing; the client gets the picture there is at once
    if (d->sharedTex)
        d->sharedTex->onPictureChanged(this, [d] { d->hostDrew(); });
    d->wakeUp();
}

void huxVideoThreadWorker::setFrameRate(int fps)
{
    Q_D(huxVideoThreadWorker);
    if (fps <= 0) {
        qCWarning(lcTelvoraApp) << "invalid frame rate:" << fps
                                << ". using default: " << d->frameRate;
        return;
    }
    if (fps == d->frameRate)
        return;
    if (d->frameTimer)
        d->frameTimer->setInterval(frameIntervalMs(fps));
    d->frameRate = fps;
    if (d->encoder)
        d->encoder->updateFrameRate(fps);
}

void huxVideoThreadWorker::setBandwidth(int bandwidth)
{
    Q_D(huxVideoThreadWorker);
    if (bandwidth <= 0) {
        qCWarning(lcTelvoraApp) << "invalid bandwidth:" << bandwidth
                                << ". using default: " << d->bandwidth;
        return;
    }
    d->bandwidth = bandwidth;
    if (d->encoder)
        d->encoder->updateBandwidth(bandwidth);
}

void huxVideoThreadWorker::setLatencyEstimate(float millisec)
{
    Q_D(huxVideoThreadWorker);
    d->latencyEstimate = millisec;
}

void huxVideoThreadWorker::setMaxClientSize(QSize sz)
{
    Q_D(huxVideoThreadWorker);
    d->maxClientSize = sz;
}

void huxVideoThreadWorker::closeDevice()
{
    Q_D(huxVideoThreadWorker);
    if (!d->socket)
        return;
    qCDebug(lcTelvoraApp) << "Closing socket";
    d->socket->close();
}

void huxVideoThreadWorker::forceKeyFrame(int bandwidth)
{
    Q_D(huxVideoThreadWorker);
    if (!d->encoder)
        return;
    qCDebug(lcTelvoraApp) << "forcing keyframe at bandwidth" << bandwidth;
    d->encoder->forceIntraFrame(bandwidth);
    d->framesSinceKeyFrame = 0;
    // the key frame is sent even when the picture stands still
    d->keyFrameRequested = true;
    if (d->frameTimer)
        d->wakeUp();
}

void huxVideoThreadWorker::startFrame()
{
    Q_D(huxVideoThreadWorker);
    if (!d->sharedTex || !d->encoder)
        return;
    if (!d->frameDue()) {
        d->frameTimer->stop(); // until the host draws or a key frame is asked for
        return;
    }
    const bool logTimes = huxFrameTimeLog::isOn();
    const qint64 grabStartUs = logTimes ? huxFrameTimeLog::nowUs() : 0;
    d->tickStartNs = d->clock.nsecsElapsed();
    d->ticked = true;
    d->lastTickFoundStill = false;
    QSize textureSize;
    quint64 generation = 0;
    // the grab writes into a picture nobody holds
    d->pictureChanges.forgetUnaccepted();
    const bool grabbed = d->grabTexture(&textureSize, &generation);
    d->grabbedGeneration = generation;
    if (!grabbed) {
        if (!d->retryFrame) {
            d->settledGeneration = generation;
            d->hasSettledGeneration = true;
        }
        return; // no frame: no number, no ping
    }
    d->grabNs = d->clock.nsecsElapsed() - d->tickStartNs;
    const bool changed = d->pictureChanges.grabbedPictureChanged(d->encoder, textureSize);
    const bool keyFrame = d->keyFrameRequested;
    if (changed)
        d->stillTicks = 0;
    else
        ++d->stillTicks;
    d->lastTickFoundStill = !changed && !keyFrame;
    // A lossy encoder improves a picture that stands still over the next
    // frames: those are sent for a second, or until one adds nothing.
    const bool refining = !changed && !d->stillPictureRefined && d->stillTicks < d->frameRate;
    if (!changed && !keyFrame && !refining) {
        d->settledGeneration = generation;
        d->hasSettledGeneration = true;
        d->countTickWithoutFrame();
        d->leaveTextureToHost();
        return;
    }
    const qint64 encodeStartUs = logTimes ? huxFrameTimeLog::nowUs() : 0;
    if (!d->encodeGrabbedPicture()) {
        d->retryFrame = true;
        return; // no frame: no number, no ping
    }
    const qint64 encodeEndUs = logTimes ? huxFrameTimeLog::nowUs() : 0;
    d->settledGeneration = generation;
    d->hasSettledGeneration = true;
    if (!changed && !keyFrame && d->encoder->encodedOutput() == d->lastFrameData) {
        // The same bytes as the frame before: the encoder codes each picture
        // on its own (as the image encoder does), so further frames of this
        // picture would show the client nothing new.
        d->stillPictureRefined = true;
        d->countTickWithoutFrame();
        d->leaveTextureToHost();
        return;
    }
    if (changed || keyFrame) {
        // an encoder that writes a picture the same way every time makes
        // its best frame of a picture first
        d->stillPictureRefined = d->encoder->codesPicturesAlike();
        d->stillTicks = 0;
    }
    if (d->framesSincePing >= d->frameRate)
        d->sendServerPing();
    d->queueFrame(textureSize);
    if (logTimes)
        qCDebug(huxFrameTimeLog::category()).noquote()
            << QStringLiteral("frame %1 of texture %2 grab %3 encode %4 %5")
                   .arg(d->frameCounter)
                   .arg(generation)
                   .arg(grabStartUs)
                   .arg(encodeStartUs)
                   .arg(encodeEndUs);
    d->pictureChanges.accept();
    d->keyFrameRequested = false;
    sendBufferedFrames();
    ++d->frameCounter;
    d->countTick();
    huxCheckGlError(__FILE__, __LINE__);
}

void huxVideoThreadWorker::onIoBytesWritten(qlonglong count)
{
    Q_UNUSED(count)
    sendBufferedFrames();
}

void huxVideoThreadWorker::sendBufferedFrames()
{
    Q_D(huxVideoThreadWorker);
    // Writing may report written bytes at once, which asks for a pass again:
    // the pass under way covers it.
    if (d->inSendPass || !d->socket)
        return;
    const QScopedValueRollback<bool> inPass(d->inSendPass, true);

    const qint64 unsent = huxTcpHelper::unsentBytes(d->socket);
    d->rateMeter.account(unsent);
    if (d->sendQueue.isEmpty())
        return;

    if (d->sendQueue.size() > 1) {
        const int dropped = d->sendQueue.dropStaleFrames();
        if (dropped > 0)
            qCDebug(lcTelvoraApp) << "Dropped" << dropped << "packets from send queue."
                                  << d->sendQueue.size() << "packets left.";
        emit sendBufferOverflowed(d->rateMeter.updateEstimate());
    }

    if (unsent > MaxBytesToWrite)
        return; // the socket's next bytesWritten comes back here

    const huxFrameSendQueue::Frame frame = d->sendQueue.takeOldest();
    if (!sendPacket(frame.data()))
        qCWarning(lcTelvoraApp) << "Failed to write packet";
    if (!d->sendQueue.isEmpty())
        d->scheduleSendPass();
}

bool huxVideoThreadWorker::sendPacket(const IPacket *packet)
{
    Q_D(huxVideoThreadWorker);
    if (!d->socket || !packet)
        return false;
    const bool written = packet->writePacket(d->socket, d->streamVersion);
    if (written)
        d->rateMeter.packetWritten(packet->packetSizeInBytes(d->streamVersion));
    d->socket->flush();
    return written;
}
