#include "cuvidFrameDecoder.h"
#include "cuvidFrameDecoder_p.h"

#include "cudaDeviceSelection.h"
#include "cudaResultText.h"
#include "cuvidFrameDecoderLogging.h"
#include "huxAbstractVideoDecoderFactory.h"

#include <cstring>

namespace {

constexpr unsigned long decodeSurfaceCount = 16;
constexpr unsigned long outputSurfaceCount = 2;
constexpr unsigned long parserErrorThreshold = 100;

int alignTo16(int value)
{
    return (value + 15) / 16 * 16;
}

void warn(const char *what, CUresult result)
{
    qCWarning(lcCuvid).noquote() << what << cudaResultText::text(result);
}

} // namespace

cuvidFrameDecoderPrivate::~cuvidFrameDecoderPrivate()
{
    destroySession();
}

bool cuvidFrameDecoderPrivate::createSession()
{
    CUresult result = cuInit(0);
    if (result != CUDA_SUCCESS) {
        qCWarning(lcCuvid) << "cuInit failed";
        return false;
    }
    QString reason;
    deviceIndex = cudaDeviceSelection::highestThroughputDevice(&reason);
    if (deviceIndex < 0) {
        qCWarning(lcCuvid).noquote() << reason;
        return false;
    }
    result = cuDeviceGet(&device, deviceIndex);
    if (result != CUDA_SUCCESS) {
        warn("cuDeviceGet failed", result);
        return false;
    }
    // the new context is current on this thread until the set-up is done
    result = cuCtxCreate_v2(&context, CU_CTX_SCHED_BLOCKING_SYNC, device);
    if (result != CUDA_SUCCESS) {
        warn("cuCtxCreate failed", result);
        return false;
    }
    result = cuvidCtxLockCreate(&contextLock, context);
    if (result != CUDA_SUCCESS) {
        warn("cuvidCtxLockCreate failed", result);
        return false;
    }

    alignedSize = QSize(alignTo16(frameSize.width()), alignTo16(frameSize.height()));
    const auto alignedWidth = static_cast<unsigned long>(alignedSize.width());
    const auto alignedHeight = static_cast<unsigned long>(alignedSize.height());
    CUVIDDECODECREATEINFO decoderInfo;
    std::memset(&decoderInfo, 0, sizeof decoderInfo);
    decoderInfo.ulWidth = alignedWidth;
    decoderInfo.ulHeight = alignedHeight;
    decoderInfo.ulNumDecodeSurfaces = decodeSurfaceCount;
    decoderInfo.CodecType = cudaVideoCodec_H264;
    decoderInfo.ChromaFormat = cudaVideoChromaFormat_420;
    decoderInfo.display_area.right = static_cast<short>(alignedWidth);
    decoderInfo.display_area.bottom = static_cast<short>(alignedHeight);
    decoderInfo.OutputFormat = cudaVideoSurfaceFormat_NV12;
    decoderInfo.DeinterlaceMode = cudaVideoDeinterlaceMode_Weave;
    decoderInfo.ulTargetWidth = alignedWidth;
    decoderInfo.ulTargetHeight = alignedHeight;
    decoderInfo.ulNumOutputSurfaces = outputSurfaceCount;
    decoderInfo.vidLock = contextLock;
    decoderInfo.target_rect.right = static_cast<short>(alignedWidth);
    decoderInfo.target_rect.bottom = static_cast<short>(alignedHeight);
    result = cuvidCreateDecoder(&decoder, &decoderInfo);
    if (result != CUDA_SUCCESS) {
        warn("cuvidCreateDecoder failed", result);
        return false;
    }

    CUVIDPARSERPARAMS parserParams;
    std::memset(&parserParams, 0, sizeof parserParams);
    parserParams.CodecType = cudaVideoCodec_H264;
    parserParams.ulMaxNumDecodeSurfaces = decodeSurfaceCount;
    parserParams.ulErrorThreshold = parserErrorThreshold;
    parserParams.pUserData = this;
    parserParams.pfnSequenceCallback = &cuvidFrameDecoderPrivate::handleVideoSequence;
    parserParams.pfnDecodePicture = &cuvidFrameDecoderPrivate::handlePictureDecode;
    parserParams.pfnDisplayPicture = &cuvidFrameDecoderPrivate::handlePictureDisplay;
    result = cuvidCreateVideoParser(&parser, &parserParams);
    if (result != CUDA_SUCCESS) {
        warn("cuvidCreateVideoParser failed", result);
        return false;
    }

    cuCtxPopCurrent_v2(nullptr);
    char name[256] = {};
    if (cuDeviceGetName(name, int(sizeof name), device) == CUDA_SUCCESS)
        qCDebug(lcCuvid) << "Decoding on CUDA device" << deviceIndex << name;
    return true;
}

void cuvidFrameDecoderPrivate::destroySession()
{
    if (parser) {
        if (const CUresult result = cuvidDestroyVideoParser(parser))
            warn("cuvidDestroyVideoParser failed", result);
        parser = nullptr;
    }
    if (decoder) {
        // the decoder goes with its context current, as it was made
        const bool pushed = cuCtxPushCurrent_v2(context) == CUDA_SUCCESS;
        if (const CUresult result = cuvidDestroyDecoder(decoder))
            warn("cuvidDestroyDecoder failed", result);
        if (pushed)
            cuCtxPopCurrent_v2(nullptr);
        decoder = nullptr;
    }
    if (contextLock) {
        if (const CUresult result = cuvidCtxLockDestroy(contextLock))
            warn("cuvidCtxLockDestroy failed", result);
        contextLock = nullptr;
    }
    if (context) {
        // also pops the context when a failed set-up left it current
        if (const CUresult result = cuCtxDestroy_v2(context))
            warn("cuCtxDestroy failed", result);
        context = nullptr;
    }
}

int CUDAAPI cuvidFrameDecoderPrivate::handleVideoSequence(void *, CUVIDEOFORMAT *)
{
    return 1; // the decoder was made for the frame size: every sequence is taken as it comes
}

int CUDAAPI cuvidFrameDecoderPrivate::handlePictureDecode(void *user, CUVIDPICPARAMS *picture)
{
    auto *d = static_cast<cuvidFrameDecoderPrivate *>(user);
    const CUresult result = cuvidDecodePicture(d->decoder, picture);
    if (result != CUDA_SUCCESS) {
        warn("cuvidDecodePicture failed", result);
        return 0;
    }
    // the parser shows the picture through handlePictureDisplay() once its turn comes
    return 1;
}

int CUDAAPI cuvidFrameDecoderPrivate::handlePictureDisplay(void *user, CUVIDPARSERDISPINFO *display)
{
    if (!display)
        return 1; // the end of a stream: nothing to show
    auto *d = static_cast<cuvidFrameDecoderPrivate *>(user);
    return d->showPicture(*display);
}

int cuvidFrameDecoderPrivate::showPicture(const CUVIDPARSERDISPINFO &display)
{
    CUVIDPROCPARAMS processing;
    std::memset(&processing, 0, sizeof processing);
    processing.progressive_frame = display.progressive_frame;
    unsigned long long mapped = 0;
    unsigned int pitch = 0;
    CUresult result =
        cuvidMapVideoFrame64(decoder, display.picture_index, &mapped, &pitch, &processing);
    if (result != CUDA_SUCCESS) {
        warn("cuvidMapVideoFrame failed", result);
        return 0;
    }

    const auto height = static_cast<unsigned int>(alignedSize.height());
    unsigned char *bytes =
        frame.prepare(static_cast<unsigned int>(frameSize.width()), height, pitch);
    result = cuMemcpyDtoH_v2(bytes, mapped, size_t(cuvidHostFrame::bytesFor(height, pitch)));
    const bool copied = result == CUDA_SUCCESS;
    if (!copied)
        warn("cuMemcpyDtoH failed", result);
    result = cuvidUnmapVideoFrame64(decoder, mapped);
    const bool unmapped = result == CUDA_SUCCESS;
    if (!unmapped)
        warn("cuvidUnmapVideoFrame failed", result);
    pictureShown = pictureShown || copied;
    return copied && unmapped ? 1 : 0;
}

cuvidFrameDecoder::cuvidFrameDecoder(QObject *parent)
    : huxAbstractVideoDecoder(parent)
    , d_ptr(new cuvidFrameDecoderPrivate)
{ }

cuvidFrameDecoder::~cuvidFrameDecoder() = default;

bool cuvidFrameDecoder::registered()
{
    return huxAbstractVideoDecoderFactory::instance()->registerDecoderType(
        QLatin1String(huxAbstractVideoDecoderFactory::cudaDecoderType), &cuvidFrameDecoder::create);
}

huxAbstractVideoDecoder *cuvidFrameDecoder::create()
{
    return new cuvidFrameDecoder;
}

bool cuvidFrameDecoder::initialize(const QSize &frameSize)
{
    Q_D(cuvidFrameDecoder);
    // a new stream gets a new context, lock, decoder and parser: the old ones go first
    d->destroySession();
    d->frameSize = frameSize;
    d->initialized = d->createSession();
    if (!d->initialized)
        d->destroySession();
    return d->initialized;
}

bool cuvidFrameDecoder::isInitialized() const
{
    Q_D(const cuvidFrameDecoder);
    return d->initialized;
}

void cuvidFrameDecoder::setInput(const QByteArray &data, qint64 timestamp)
{
    Q_D(cuvidFrameDecoder);
    d->input = data;
    d->timestamp = timestamp;
    d->pictureShown = false;
}

int cuvidFrameDecoder::update()
{
    Q_D(cuvidFrameDecoder);
    if (!d->initialized)
        return 1;
    CUresult result = cuCtxPushCurrent_v2(d->context);
    if (result != CUDA_SUCCESS) {
        warn("cuCtxPushCurrent failed", result);
        return 1;
    }
    // Each input is one whole access unit. Saying so lets the parser decode
    // the picture now; otherwise it would wait for the start of the next one
    // and every picture would be shown one frame late.
    CUVIDSOURCEDATAPACKET packet;
    std::memset(&packet, 0, sizeof packet);
    packet.flags = CUVID_PKT_TIMESTAMP | CUVID_PKT_ENDOFPICTURE;
    packet.payload = reinterpret_cast<const unsigned char *>(d->input.constData());
    packet.payload_size = static_cast<unsigned long>(d->input.size());
    result = cuvidParseVideoData(d->parser, &packet);
    cuCtxPopCurrent_v2(nullptr);
    if (result != CUDA_SUCCESS) {
        warn("cuvidParseVideoData failed", result);
        return 1;
    }
    return 0;
}

QImage cuvidFrameDecoder::imageOutput() const
{
    Q_D(const cuvidFrameDecoder);
    return yuv420ToImage(d->frame.luma(), d->frame.chroma(), d->frame.pitch(), d->frame.size());
}

QSize cuvidFrameDecoder::outputSize() const
{
    Q_D(const cuvidFrameDecoder);
    // a picture held back for reordering leaves nothing new to show
    return d->pictureShown ? d->frame.size() : QSize(0, 0);
}

QSize cuvidFrameDecoder::frameSize() const
{
    Q_D(const cuvidFrameDecoder);
    return d->frameSize;
}

bool cuvidFrameDecoder::renderOutputToTexture(unsigned int texture)
{
    Q_D(cuvidFrameDecoder);
    return renderYuv420ToTexture(texture, d->frame.luma(), d->frame.chroma(), d->frame.pitch(),
                                 d->frame.size());
}

bool cuvidFrameDecoder::copyOutputBGRA(unsigned char *destination) const
{
    Q_D(const cuvidFrameDecoder);
    return d->frame.toBgra(destination);
}
