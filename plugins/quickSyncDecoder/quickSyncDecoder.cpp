#include "quickSyncDecoder.h"
#include "quickSyncDecoder_p.h"

#include "huxAbstractVideoDecoderFactory.h"
#include "huxGlErrorCheck.h"
#include "quickSyncDecoderLogging.h"
#include "quickSyncStatus.h"
#include "quickSyncStreamParameters_p.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QThread>

#include <cstring>

namespace {

mfxIMPL implementationFor(huxAbstractVideoDecoder::AccelerationType acceleration)
{
    switch (acceleration) {
    case huxAbstractVideoDecoder::SoftwareAcceleration:
        return MFX_IMPL_SOFTWARE;
    case huxAbstractVideoDecoder::HardwareAcceleration:
        return MFX_IMPL_HARDWARE_ANY;
    default:
        return MFX_IMPL_AUTO_ANY;
    }
}

bool failed(mfxStatus status)
{
    return status < MFX_ERR_NONE;
}

} // namespace

bool quickSyncDecoderPrivate::openSession(huxAbstractVideoDecoder::AccelerationType acceleration)
{
    mfxVersion version {};
    version.Major = 1;
    version.Minor = 0;
    mfxStatus status = session.Init(implementationFor(acceleration), &version);
    if (failed(status)) {
        quickSyncStatus::logFailure(status, __FILE__, __LINE__);
        return false;
    }
    sessionOpen = true;

    mfxIMPL implementation = 0;
    status = session.QueryIMPL(&implementation);
    if (failed(status)) {
        quickSyncStatus::logFailure(status, __FILE__, __LINE__);
        return false;
    }
    status = session.QueryVersion(&version);
    if (failed(status)) {
        quickSyncStatus::logFailure(status, __FILE__, __LINE__);
        return false;
    }
    qCDebug(lcQuickSync).noquote()
        << "Implementation:" << quickSyncStatus::implementationText(implementation)
        << QStringLiteral("API Version: %1.%2").arg(version.Major).arg(version.Minor);

    decoder = std::make_unique<MFXVideoDECODE>(session);
    vpp = std::make_unique<MFXVideoVPP>(session);
    return true;
}

void quickSyncDecoderPrivate::closeSession()
{
    if (!sessionOpen)
        return;
    decoder.reset();
    vpp.reset();
    session.Close();
    sessionOpen = false;
}

void quickSyncDecoderPrivate::freeStream()
{
    // closing completes the SDK's pending work, so the surfaces are free afterwards
    if (decoderInitialized)
        decoder->Close();
    if (vppInitialized)
        vpp->Close();
    decoderInitialized = vppInitialized = false;
    decodeSurfaces.clear();
    vppSurfaces.clear();
    decodedSurface = nullptr;
    output = nullptr;
}

mfxStatus quickSyncDecoderPrivate::setUpStream()
{
    // what a set-up that failed half-way left behind
    freeStream();
    mfxVideoParam decodeParams = quickSyncStreamParameters::decoding();
    mfxStatus status = decoder->DecodeHeader(bitstream.get(), &decodeParams);
    if (failed(status)) {
        quickSyncStatus::logFailure(status, __FILE__, __LINE__);
        return status;
    }

    mfxVideoParam vppParams = quickSyncStreamParameters::processing(decodeParams.mfx.FrameInfo);

    mfxFrameAllocRequest decodeRequest {};
    status = decoder->QueryIOSurf(&decodeParams, &decodeRequest);
    if (failed(status)) {
        quickSyncStatus::logFailure(status, __FILE__, __LINE__);
        return status;
    }
    mfxFrameAllocRequest vppRequests[2] {}; // input and output
    status = vpp->QueryIOSurf(&vppParams, vppRequests);
    if (failed(status)) {
        quickSyncStatus::logFailure(status, __FILE__, __LINE__);
        return status;
    }

    // the decoder's surfaces also feed the video processing
    const mfxU16 decodeSurfaceCount =
        mfxU16(decodeRequest.NumFrameSuggested + vppRequests[0].NumFrameSuggested);
    if (!decodeSurfaces.allocate(quickSyncSurfacePool::Nv12, decodeRequest,
                                 decodeParams.mfx.FrameInfo, decodeSurfaceCount)
        || !vppSurfaces.allocate(quickSyncSurfacePool::Rgb4, vppRequests[1], vppParams.vpp.Out,
                                 vppRequests[1].NumFrameSuggested)) {
        quickSyncStatus::logFailure(MFX_ERR_MEMORY_ALLOC, __FILE__, __LINE__);
        return MFX_ERR_MEMORY_ALLOC;
    }

    status = decoder->Init(&decodeParams);
    if (failed(status)) {
        quickSyncStatus::logFailure(status, __FILE__, __LINE__);
        return status;
    }
    decoderInitialized = true;
    // warnings such as MFX_WRN_PARTIAL_ACCELERATION leave a working component
    status = vpp->Init(&vppParams);
    if (failed(status)) {
        quickSyncStatus::logFailure(status, __FILE__, __LINE__);
        return status;
    }
    vppInitialized = true;
    needsHeader = false;
    return MFX_ERR_NONE;
}

mfxStatus quickSyncDecoderPrivate::decodePicture(mfxSyncPoint *syncPoint)
{
    // The whole input is in the bitstream, so "more data" means the picture
    // is not complete yet, or is held back for reordering.
    mfxStatus status = MFX_ERR_NONE;
    int surfaceIndex = MFX_ERR_NOT_FOUND;
    int warningsWithoutPicture = 0;
    for (;;) {
        if (status == MFX_ERR_NONE || status == MFX_ERR_MORE_SURFACE) {
            surfaceIndex = decodeSurfaces.freeIndex();
            if (surfaceIndex == MFX_ERR_NOT_FOUND)
                return MFX_ERR_MEMORY_ALLOC;
        }
        *syncPoint = nullptr;
        status = decoder->DecodeFrameAsync(bitstream.get(), decodeSurfaces.surface(surfaceIndex),
                                           &decodedSurface, syncPoint);
        if (status == MFX_WRN_DEVICE_BUSY) {
            if (!waitWhileBusy())
                return MFX_ERR_DEVICE_FAILED;
            if (*syncPoint)
                return status;
            continue; // again, with the same surface
        }
        // a warning without a picture, such as a new sequence header: call again, a few times
        if (status > MFX_ERR_NONE && !*syncPoint && ++warningsWithoutPicture < warningRetryLimit)
            continue;
        if (status == MFX_ERR_MORE_SURFACE)
            continue;
        return status;
    }
}

bool quickSyncDecoderPrivate::waitWhileBusy()
{
    if (deviceDeadline.hasExpired()) {
        qCWarning(lcQuickSync) << "The device stayed busy for" << deviceWaitLimitMs
                               << "ms; the frame is given up";
        return false;
    }
    QThread::msleep(1);
    return true;
}

mfxStatus quickSyncDecoderPrivate::waitFor(mfxSyncPoint syncPoint)
{
    const mfxStatus status =
        session.SyncOperation(syncPoint, mfxU32(qMax<qint64>(0, deviceDeadline.remainingTime())));
    if (status != MFX_WRN_IN_EXECUTION)
        return status;
    qCWarning(lcQuickSync) << "The device did not finish the frame within" << deviceWaitLimitMs
                           << "ms; the frame is given up";
    return MFX_ERR_DEVICE_FAILED;
}

mfxStatus quickSyncDecoderPrivate::convertPicture(mfxSyncPoint decodeSyncPoint,
                                                  mfxFrameSurface1 **converted)
{
    const int surfaceIndex = vppSurfaces.freeIndex();
    if (surfaceIndex == MFX_ERR_NOT_FOUND) {
        // let the decode finish, so that its surfaces come free; the picture is dropped
        qCWarning(lcQuickSync) << "No free surface for the colour conversion; a picture is dropped";
        return waitFor(decodeSyncPoint);
    }
    mfxFrameSurface1 *target = vppSurfaces.surface(surfaceIndex);
    mfxSyncPoint syncPoint = nullptr;
    mfxStatus status;
    for (;;) {
        status = vpp->RunFrameVPPAsync(decodedSurface, target, nullptr, &syncPoint);
        if (status != MFX_WRN_DEVICE_BUSY)
            break;
        if (!waitWhileBusy())
            return MFX_ERR_DEVICE_FAILED;
        if (syncPoint)
            break;
    }
    if (failed(status) || !syncPoint)
        return status;
    status = waitFor(syncPoint);
    if (!failed(status))
        *converted = target;
    return status;
}

quickSyncDecoder::quickSyncDecoder(QObject *parent)
    : huxAbstractVideoDecoder(parent)
    , d_ptr(new quickSyncDecoderPrivate)
{ }

quickSyncDecoder::~quickSyncDecoder()
{
    Q_D(quickSyncDecoder);
    uninitialize();
    d->closeSession();
}

bool quickSyncDecoder::registered()
{
    return huxAbstractVideoDecoderFactory::instance()->registerDecoderType(
        QLatin1String(huxAbstractVideoDecoderFactory::quickSyncDecoderType),
        &quickSyncDecoder::create);
}

huxAbstractVideoDecoder *quickSyncDecoder::create()
{
    return new quickSyncDecoder;
}

bool quickSyncDecoder::initialize(const QSize &frameSize)
{
    Q_D(quickSyncDecoder);
    if (d->initialized)
        uninitialize();
    // every initialisation starts a session of its own: the previous one is closed first
    d->closeSession();
    if (!d->openSession(accelerationType()))
        return false;
    if (!d->bitstream.reset()) {
        quickSyncStatus::logFailure(MFX_ERR_MEMORY_ALLOC, __FILE__, __LINE__);
        return false;
    }
    d->droppedInputWarned = false;
    d->frameSize = frameSize;
    d->needsHeader = true;
    d->initialized = true;
    return true;
}

void quickSyncDecoder::uninitialize()
{
    Q_D(quickSyncDecoder);
    d->freeStream();
    d->bitstream.release();
    d->frameSize = QSize(-1, -1);
    d->needsHeader = true;
    d->initialized = false;
}

bool quickSyncDecoder::isInitialized() const
{
    Q_D(const quickSyncDecoder);
    return d->initialized;
}

void quickSyncDecoder::setInput(const QByteArray &data, qint64 timestamp)
{
    Q_D(quickSyncDecoder);
    d->timestamp = timestamp;
    d->output = nullptr;
    if (!d->initialized)
        return;
    mfxU32 dropped = 0;
    if (!d->bitstream.append(data, &dropped))
        quickSyncStatus::logFailure(MFX_ERR_MEMORY_ALLOC, __FILE__, __LINE__);
    if (dropped > 0 && !d->droppedInputWarned) {
        qCWarning(lcQuickSync) << "The runtime left" << dropped
                               << "bytes of input unread; they are dropped";
        d->droppedInputWarned = true;
    }
}

int quickSyncDecoder::update()
{
    Q_D(quickSyncDecoder);
    if (!d->initialized)
        return 1;
    d->output = nullptr;
    // a stuck device must not hold the decoder thread: retries and waits share one limit
    d->deviceDeadline.setRemainingTime(quickSyncDecoderPrivate::deviceWaitLimitMs);
    if (d->needsHeader) {
        const mfxStatus status = d->setUpStream();
        if (status != MFX_ERR_NONE)
            return status;
    }

    mfxSyncPoint syncPoint = nullptr;
    mfxStatus status = d->decodePicture(&syncPoint);
    if (status == MFX_ERR_MORE_DATA)
        return 0; // no picture yet
    if (!failed(status) && !syncPoint)
        return 0; // warnings without a picture: nothing to convert this time
    if (!failed(status)) {
        mfxFrameSurface1 *converted = nullptr;
        status = d->convertPicture(syncPoint, &converted);
        if (converted) {
            d->output = converted;
            return 0;
        }
    }
    // the video processing may also want more data before it gives a picture
    if (failed(status) && status != MFX_ERR_MORE_DATA) {
        quickSyncStatus::logFailure(status, __FILE__, __LINE__);
        return status;
    }
    return 0;
}

QImage quickSyncDecoder::imageOutput() const
{
    Q_D(const quickSyncDecoder);
    if (!d->output) {
        qCWarning(lcQuickSync) << "No Image";
        return QImage();
    }
    return argb32ToImage(d->output->Data.B, outputSize());
}

QSize quickSyncDecoder::outputSize() const
{
    Q_D(const quickSyncDecoder);
    return d->output ? d->vppSurfaces.surfaceSize() : QSize(-1, -1);
}

QSize quickSyncDecoder::frameSize() const
{
    Q_D(const quickSyncDecoder);
    return d->frameSize;
}

bool quickSyncDecoder::renderOutputToTexture(unsigned int texture)
{
    Q_D(quickSyncDecoder);
    if (!d->output) {
        qCWarning(lcQuickSync) << "No frame to render";
        return false;
    }
    QOpenGLContext *context = QOpenGLContext::currentContext();
    if (!context) {
        qCWarning(lcQuickSync) << "OpenGL context is not valid.";
        return false;
    }
    QOpenGLFunctions *functions = context->functions();
    if (!functions) {
        qCWarning(lcQuickSync) << "OpenGL context has invalid functions.";
        return false;
    }

    const QSize size = outputSize();
    functions->glBindTexture(GL_TEXTURE_2D, texture);
    huxCheckGlError(__FILE__, __LINE__);
    if (size != d->textureSize || texture != d->texture) {
        d->textureSize = size;
        d->texture = texture;
        d->textureNeedsAllocation = true;
    }
    // the pixels go up as the SDK wrote them: B, G, R, A
    const GLenum sourceFormat = context->isOpenGLES() ? GL_RGBA : GL_BGRA;
    if (d->textureNeedsAllocation) {
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        functions->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        huxCheckGlError(__FILE__, __LINE__);
        functions->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.width(), size.height(), 0,
                                sourceFormat, GL_UNSIGNED_BYTE, d->output->Data.B);
        d->textureNeedsAllocation = false;
    } else {
        functions->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size.width(), size.height(),
                                   sourceFormat, GL_UNSIGNED_BYTE, d->output->Data.B);
    }
    huxCheckGlError(__FILE__, __LINE__);
    functions->glBindTexture(GL_TEXTURE_2D, 0);
    huxCheckGlError(__FILE__, __LINE__);
    return true;
}

bool quickSyncDecoder::copyOutputBGRA(unsigned char *destination) const
{
    Q_D(const quickSyncDecoder);
    if (!d->output) {
        qCWarning(lcQuickSync) << "No Image";
        return false;
    }
    const QSize size = outputSize();
    std::memcpy(destination, d->output->Data.B, size_t(size.width()) * size_t(size.height()) * 4);
    return true;
}
