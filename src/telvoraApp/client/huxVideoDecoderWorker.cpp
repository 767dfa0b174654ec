#include "huxVideoDecoderWorker.h"
#include "huxVideoDecoderWorker_p.h"

#include "FramePacket.h"
#include "huxAbstractVideoDecoderFactory.h"
#include "huxFrameTimeLog.h"
#include "huxGlErrorCheck.h"
#include "huxImageBufferHandOver.h"
#include "huxSharedClientTexture.h"
#include "huxSharedFramePacket.h"
#include "huxSharedImageBuffer.h"
#include "qtImageVideoDecoder.h"
#include "telvoraAppLogging.h"

#include <QMutexLocker>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

namespace {

// The mean batch time is reported once this much time has passed.
constexpr qint64 ReportIntervalNs = 1000000000;

} // namespace

huxVideoDecoderWorkerPrivate::huxVideoDecoderWorkerPrivate(huxVideoDecoderWorker *q)
    : q_ptr(q)
{ }

huxVideoDecoderWorkerPrivate::~huxVideoDecoderWorkerPrivate()
{
    // the decoders free their OpenGL objects in the context they made them in
    QOffscreenSurface *surface = nullptr;
    if (sharedTexture) {
        QMutexLocker locker(&sharedTexture->mutex);
        surface = sharedTexture->surface;
    }
    const bool current = context && context->isValid() && surface && surface->isValid()
        && context->makeCurrent(surface);
    imageDecoder.reset();
    decoder.reset();
    if (current)
        context->doneCurrent();
}

std::unique_ptr<huxAbstractVideoDecoder> huxVideoDecoderWorkerPrivate::createDecoder() const
{
    switch (decoderType) {
    case huxVideoDecoderWorker::ImageDecoder:
        return std::make_unique<qtImageVideoDecoder>();
    case huxVideoDecoderWorker::CudaDecoder:
        return std::unique_ptr<huxAbstractVideoDecoder>(
            huxAbstractVideoDecoderFactory::instance()->create(
                QLatin1String(huxAbstractVideoDecoderFactory::cudaDecoderType)));
    case huxVideoDecoderWorker::VtfDecoder:
        return std::unique_ptr<huxAbstractVideoDecoder>(
            huxAbstractVideoDecoderFactory::instance()->create(QStringLiteral("vtfVideoDecoder")));
    default:
        return std::unique_ptr<huxAbstractVideoDecoder>(
            huxAbstractVideoDecoderFactory::instance()->create(
                QLatin1String(huxAbstractVideoDecoderFactory::quickSyncDecoderType)));
    }
}

huxAbstractVideoDecoder *huxVideoDecoderWorkerPrivate::decoderFor(const FramePacket &packet)
{
    Q_Q(huxVideoDecoderWorker);
    if (packet.encoding() != FramePacket::DefaultEncoding) {
        if (!admitImageFrame(packet))
            return nullptr;
        if (!imageDecoder)
            imageDecoder = std::make_unique<qtImageVideoDecoder>();
        noteDecoderInUse(huxVideoDecoderWorker::ImageDecoder);
        return imageDecoder.get();
    }
    // the image decoder reads pictures, not the stream of the server's encoder
    if (decoderType == huxVideoDecoderWorker::ImageDecoder) {
        if (!streamMismatchReported) {
            streamMismatchReported = true;
            emit q->streamNeedsOtherDecoder(huxVideoDecoderWorker::decoderString(decoderType));
        }
        return nullptr;
    }
    if (!decoder && !missingDecoderReported) {
        missingDecoderReported = true;
        emit q->decoderMissing(huxVideoDecoderWorker::decoderString(decoderType));
    }
    if (decoder)
        noteDecoderInUse(decoderType);
    return decoder.get();
}

void huxVideoDecoderWorkerPrivate::noteDecoderInUse(int type)
{
    if (type == decoderInUse)
        return;
    decoderInUse = type;
    const bool images = type == huxVideoDecoderWorker::ImageDecoder;
    qCInfo(lcTelvoraApp).noquote()
        << QStringLiteral("using decoder: \"%1\" (the session sends %2)")
               .arg(huxVideoDecoderWorker::decoderString(type),
                    images ? QStringLiteral("JPEG images")
                           : QStringLiteral("the H.264 stream of its encoder"));
}

huxAbstractVideoDecoder *huxVideoDecoderWorkerPrivate::decode(const FramePacket &packet)
{
    Q_Q(huxVideoDecoderWorker);
    huxAbstractVideoDecoder *const target = decoderFor(packet);
    if (!target)
        return nullptr;
    // A decoder that cannot start (its runtime missing, no device) is tried
    // again when the stream starts anew, not with every frame.
    const bool failed = target == failedDecoder;
    const QSize knownSize = failed ? failedFrameSize : target->frameSize();
    const bool newStream = packet.isStartFrame() || knownSize != packet.frameSize();
    if (newStream || (!failed && !target->isInitialized())) {
        if (!target->initialize(packet.frameSize())) {
            failedDecoder = target;
            failedFrameSize = packet.frameSize();
            decodeFailures.fail(QStringLiteral("the decoder could not be started"));
            if (target == decoder.get() && !decoderHasWorked && !startFailureReported) {
                startFailureReported = true;
                emit q->decoderFailedToStart(huxVideoDecoderWorker::decoderString(decoderType));
            }
            return nullptr;
        }
        failedDecoder = nullptr;
    }
    if (target == failedDecoder) {
        decodeFailures.fail();
        return nullptr;
    }

    target->setInput(packet.data(), packet.timestamp());
    if (target->update() != 0) {
        decodeFailures.fail();
        return nullptr;
    }
    decodeFailures.succeed();
    if (target == decoder.get())
        decoderHasWorked = true;
    return target;
}

bool huxVideoDecoderWorkerPrivate::admitImageFrame(const FramePacket &packet)
{
    const QSize picture = qtImageVideoDecoder::announcedSize(packet.data());
    const QSize frame = packet.frameSize();
    const bool fits = frame.width() <= huxVideoDecoderWorker::LargestFrameSide
        && frame.height() <= huxVideoDecoderWorker::LargestFrameSide;
    // an unreadable picture is the image decoder's to report
    if (!picture.isValid() || (picture == frame && fits)) {
        if (refusedImageFrames > 1)
            qCInfo(lcTelvoraApp) << refusedImageFrames << "frames were refused before decoding";
        refusedImageFrames = 0;
        return true;
    }
    if (refusedImageFrames++ == 0) {
        qCWarning(lcTelvoraApp).nospace()
            << "Frame refused before decoding: its picture announces " << picture.width() << "x"
            << picture.height() << " pixels, the frame " << frame.width() << "x" << frame.height()
            << " (largest side " << huxVideoDecoderWorker::LargestFrameSide << ")";
    }
    return false;
}

bool huxVideoDecoderWorkerPrivate::makeContextCurrent()
{
    // Caller holds the texture record's mutex.
    QOffscreenSurface *surface = sharedTexture->surface;
    const bool current = context && context->isValid() && surface && surface->isValid()
        && context->makeCurrent(surface);
    if (!current && !contextFailureLogged) {
        qCWarning(lcTelvoraApp) << "cannot make the decoder's OpenGL context current,"
                                   " no picture is handed over";
        contextFailureLogged = true;
    }
    if (current)
        contextFailureLogged = false;
    return current;
}

bool huxVideoDecoderWorkerPrivate::renderIntoTexture(huxAbstractVideoDecoder *source,
                                                     const QSize &outputSize,
                                                     const QSize &windowSize, quint32 frameId)
{
    QMutexLocker locker(&sharedTexture->mutex);
    if (!makeContextCurrent())
        return false;

    QOpenGLFunctions *functions = context->functions();
    if (sharedTexture->texture == 0) {
        functions->glGenTextures(1, &sharedTexture->texture);
        huxCheckGlError(__FILE__, __LINE__);
    }
    if (sharedTexture->texture != 0 && sharedTexture->textureSize != outputSize)
        sharedTexture->textureSize = outputSize;

    const bool rendered = source->renderOutputToTexture(sharedTexture->texture);
    // The view's context reads the texture as soon as the mutex is free: the
    // drawing must be complete by then, not merely queued in this context.
    functions->glFinish();
    if (!rendered) {
        renderFailures.fail();
        return false;
    }
    renderFailures.succeed();
    sharedTexture->windowSize = windowSize;
    sharedTexture->frameId = frameId;
    return true;
}

bool huxVideoDecoderWorkerPrivate::copyIntoImageBuffer(huxAbstractVideoDecoder *source,
                                                       const QSize &outputSize,
                                                       const QSize &windowSize, quint32 frameId)
{
    // written with the record's mutex free: the view does not wait for the copy
    if (!source->copyOutputBGRA(imageHandOver->prepare(outputSize))) {
        copyFailures.fail();
        return false;
    }
    copyFailures.succeed();
    imageHandOver->handOver(windowSize, frameId);
    return true;
}

void huxVideoDecoderWorkerPrivate::reportFrameTime(qint64 batchNanoseconds, qint64 end)
{
    Q_Q(huxVideoDecoderWorker);
    totalTime += batchNanoseconds;
    ++batchCount;
    if (end <= ReportIntervalNs)
        return;
    emit q->updateAverageFrameTime(float(double(totalTime) / batchCount * 0.000001));
    totalTime = 0;
    batchCount = 0;
    frameTimer.restart();
}

huxVideoDecoderWorker::huxVideoDecoderWorker(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxVideoDecoderWorkerPrivate(this))
{ }

huxVideoDecoderWorker::~huxVideoDecoderWorker() = default;

void huxVideoDecoderWorker::setDecoderType(int type)
{
    Q_D(huxVideoDecoderWorker);
    d->decoderType = type;
}

void huxVideoDecoderWorker::setAccelerationType(int type)
{
    Q_D(huxVideoDecoderWorker);
    d->accelerationType = type;
}

void huxVideoDecoderWorker::setSharedFramePacket(huxSharedFramePacket *queue)
{
    Q_D(huxVideoDecoderWorker);
    d->sharedFramePacket = queue;
}

void huxVideoDecoderWorker::setSharedTexture(huxSharedClientTexture *texture)
{
    Q_D(huxVideoDecoderWorker);
    d->sharedTexture = texture;
}

void huxVideoDecoderWorker::setSharedImageBuffer(huxSharedImageBuffer *buffer)
{
    Q_D(huxVideoDecoderWorker);
    d->sharedImageBuffer = buffer;
    d->imageHandOver.reset(buffer ? new huxImageBufferHandOver(buffer) : nullptr);
}

QString huxVideoDecoderWorker::decoderString(int type)
{
    switch (type) {
    case CudaDecoder:
        return QStringLiteral("cuda");
    case VtfDecoder:
        return QStringLiteral("vtf");
    case ImageDecoder:
        return QStringLiteral("image");
    default:
        return QStringLiteral("intel");
    }
}

bool huxVideoDecoderWorker::initialize()
{
    Q_D(huxVideoDecoderWorker);
    if (d->sharedTexture) {
        QOpenGLContext *shareContext = nullptr;
        {
            QMutexLocker locker(&d->sharedTexture->mutex);
            shareContext = d->sharedTexture->shareContext;
        }
        delete d->context;
        d->context = new QOpenGLContext(this);
        if (shareContext) {
            d->context->setFormat(shareContext->format());
            d->context->setShareContext(shareContext);
        }
        // without a context no picture can be handed over; the batches say so
        if (!d->context->create())
            qCWarning(lcTelvoraApp) << "cannot create the decoder's OpenGL context";
    }

    // Image frames are decoded without the chosen decoder, so a missing
    // plug-in only stops the frames of its own encoding.
    d->frameTimer.start();
    d->decoder = d->createDecoder();
    if (!d->decoder) {
        qCWarning(lcTelvoraApp).noquote() << "cannot create video decoder of type"
                                          << decoderString(d->decoderType) << "(plugin missing?)";
        return false;
    }
    d->decoder->setAccelerationType(huxAbstractVideoDecoder::AccelerationType(d->accelerationType));
    return true;
}

void huxVideoDecoderWorker::processPacket()
{
    Q_D(huxVideoDecoderWorker);
    if (!d->sharedFramePacket)
        return;

    const qint64 start = d->frameTimer.nsecsElapsed();
    const QList<QSharedPointer<FramePacket>> batch = d->sharedFramePacket->takeBatch();
    if (batch.isEmpty())
        return;
    const QSize windowSize = batch.last()->windowSize();
    const quint32 frameId = batch.last()->id();

    huxAbstractVideoDecoder *lastUsed = nullptr;
    for (const QSharedPointer<FramePacket> &packet : batch) {
        lastUsed = d->decode(*packet);
        // the frames after a failed one cannot be decoded without it
        if (!lastUsed)
            return;
    }

    const QSize outputSize = lastUsed->outputSize();
    if (outputSize.isEmpty())
        return;
    if (d->sharedTexture && !d->renderIntoTexture(lastUsed, outputSize, windowSize, frameId))
        return;
    if (d->sharedImageBuffer && !d->copyIntoImageBuffer(lastUsed, outputSize, windowSize, frameId))
        return;

    const qint64 end = d->frameTimer.nsecsElapsed();
    if (huxFrameTimeLog::isOn())
        qCDebug(huxFrameTimeLog::category()).noquote()
            << QStringLiteral("frame %1 handed over %2").arg(frameId).arg(huxFrameTimeLog::nowUs());
    emit frameUpdate();
    d->reportFrameTime(end - start, end);
}
