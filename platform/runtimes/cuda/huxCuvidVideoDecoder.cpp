#include "huxCuvidVideoDecoder.h"
#include "huxCuvidVideoDecoder_p.h"

#include "huxCudaResults.h"
#include "huxCudaStandIn_p.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <new>

namespace {

constexpr unsigned long maximumCodedSize = 4096;
constexpr unsigned long maximumDecodeSurfaces = 32;
constexpr unsigned long maximumOutputSurfaces = 64;
// pitch alignment of the output surfaces
constexpr unsigned int pitchAlignment = 512;
constexpr unsigned char blackLuma = 16;
constexpr unsigned char neutralChroma = 128;

template<typename Rectangle> bool isEmpty(const Rectangle &rectangle)
{
    return rectangle.left == 0 && rectangle.top == 0 && rectangle.right == 0
        && rectangle.bottom == 0;
}

template<typename Rectangle>
bool fitsIn(const Rectangle &rectangle, unsigned long width, unsigned long height)
{
    return isEmpty(rectangle)
        || (rectangle.left >= 0 && rectangle.top >= 0 && rectangle.left < rectangle.right
            && rectangle.top < rectangle.bottom
            && static_cast<unsigned long>(rectangle.right) <= width
            && static_cast<unsigned long>(rectangle.bottom) <= height);
}

// an empty rectangle stands for the whole area; NV12 chroma needs even edges
template<typename Rectangle>
void normalise(Rectangle &rectangle, unsigned long width, unsigned long height)
{
    if (isEmpty(rectangle)) {
        rectangle.right = static_cast<short>(width);
        rectangle.bottom = static_cast<short>(height);
    }
    rectangle.left &= ~1;
    rectangle.top &= ~1;
    rectangle.right = static_cast<short>((rectangle.right + 1) & ~1);
    rectangle.bottom = static_cast<short>((rectangle.bottom + 1) & ~1);
}

bool evenSize(unsigned long width, unsigned long height)
{
    return width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0;
}

void fillBlack(unsigned char *nv12, unsigned int pitch, unsigned int height)
{
    std::memset(nv12, blackLuma, static_cast<size_t>(pitch) * height);
    std::memset(nv12 + static_cast<size_t>(pitch) * height, neutralChroma,
                static_cast<size_t>(pitch) * height / 2);
}

// Black outside the picture's width x height in an NV12 surface whose pitch is its width.
void fillBlackAround(unsigned char *nv12, unsigned int pitch, unsigned int height,
                     unsigned int pictureWidth, unsigned int pictureHeight)
{
    auto fillPlane = [&](unsigned char *plane, unsigned int rows, unsigned int pictureRows,
                         unsigned int pictureBytes, unsigned char value) {
        for (unsigned int row = 0; row < pictureRows; ++row)
            std::memset(plane + static_cast<size_t>(row) * pitch + pictureBytes, value,
                        pitch - pictureBytes);
        std::memset(plane + static_cast<size_t>(pictureRows) * pitch, value,
                    static_cast<size_t>(rows - pictureRows) * pitch);
    };
    fillPlane(nv12, height, pictureHeight, pictureWidth, blackLuma);
    // chroma pairs cover two columns and two rows each
    fillPlane(nv12 + static_cast<size_t>(pitch) * height, height / 2, (pictureHeight + 1) / 2,
              (pictureWidth + 1) & ~1u, neutralChroma);
}

void copyRows(const unsigned char *source, size_t sourcePitch, unsigned char *target,
              size_t targetPitch, int width, int rows)
{
    for (int row = 0; row < rows; ++row)
        std::memcpy(target + row * targetPitch, source + row * sourcePitch,
                    static_cast<size_t>(width));
}

// holds the decoder's context lock, when it has one, for one operation
class ContextLockHolder
{
public:
    explicit ContextLockHolder(huxCuvidContextLock *lock)
        : m_lock(lock)
    {
        if (m_lock)
            m_lock->lock();
    }
    ~ContextLockHolder()
    {
        if (m_lock)
            m_lock->unlock();
    }
    ContextLockHolder(const ContextLockHolder &) = delete;
    ContextLockHolder &operator=(const ContextLockHolder &) = delete;

private:
    huxCuvidContextLock *const m_lock;
};

} // namespace

huxCuvidVideoDecoderPrivate::huxCuvidVideoDecoderPrivate(const CUVIDDECODECREATEINFO &createInfo,
                                                         CUcontext decoderContext,
                                                         std::shared_ptr<huxCuvidContextLock> lock)
    : info(createInfo)
    , context(decoderContext)
    , contextLock(std::move(lock))
    , pitch((static_cast<unsigned int>(createInfo.ulTargetWidth) + pitchAlignment - 1)
            / pitchAlignment * pitchAlignment)
    , surfaces(createInfo.ulNumDecodeSurfaces)
{
    normalise(info.display_area, info.ulWidth, info.ulHeight);
    normalise(info.target_rect, info.ulTargetWidth, info.ulTargetHeight);
}

huxCuvidVideoDecoderPrivate::~huxCuvidVideoDecoderPrivate()
{
    for (const CUdeviceptr frame : mappedFrames) {
        huxCudaStandInFree(frame);
        huxCudaStandInTrack(HuxCudaStandInMappedFrame, -1);
    }
    sws_freeContext(outputScaler);
    sws_freeContext(surfaceConverter);
    av_frame_free(&picture);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
}

size_t huxCuvidVideoDecoderPrivate::outputBytes() const
{
    return static_cast<size_t>(pitch) * (targetHeight() + targetHeight() / 2);
}

CUresult huxCuvidVideoDecoderPrivate::receivePictures()
{
    CUresult result = CUDA_SUCCESS;
    while (avcodec_receive_frame(codec, picture) == 0) {
        for (huxCuvidDecodeSurface &surface : surfaces) {
            if (surface.state == huxCuvidDecodeSurface::State::Pending
                && surface.serial == picture->pts) {
                const CUresult stored = store(*picture, surface);
                if (stored != CUDA_SUCCESS && result == CUDA_SUCCESS)
                    result = stored;
            }
        }
        av_frame_unref(picture);
    }
    return result;
}

CUresult huxCuvidVideoDecoderPrivate::store(const AVFrame &decoded, huxCuvidDecodeSurface &surface)
{
    surface.state = huxCuvidDecodeSurface::State::Empty;
    // full range 4:2:0 has the same layout; the values are copied as they are
    const bool planar420 =
        decoded.format == AV_PIX_FMT_YUV420P || decoded.format == AV_PIX_FMT_YUVJ420P;
    if (!planar420)
        return huxCudaResult::NotSupported;
    const unsigned int width = static_cast<unsigned int>(decoded.width);
    const unsigned int height = static_cast<unsigned int>(decoded.height);
    if (width > codedWidth() || height > codedHeight())
        return huxCudaResult::InvalidValue;

    if (!surface.nv12)
        surface.nv12.reset(new (
            std::nothrow) unsigned char[static_cast<size_t>(codedWidth()) * codedHeight() * 3 / 2]);
    if (!surface.nv12)
        return huxCudaResult::OutOfMemory;
    if (width < codedWidth() || height < codedHeight())
        fillBlackAround(surface.nv12.get(), codedWidth(), codedHeight(), width, height);
    surfaceConverter = sws_getCachedContext(surfaceConverter, decoded.width, decoded.height,
                                            AV_PIX_FMT_YUV420P, decoded.width, decoded.height,
                                            AV_PIX_FMT_NV12, SWS_POINT, nullptr, nullptr, nullptr);
    if (!surfaceConverter)
        return huxCudaResult::OutOfMemory;
    // libswscale reads four plane pointers and strides
    uint8_t *planes[4] = { surface.nv12.get(),
                           surface.nv12.get() + static_cast<size_t>(codedWidth()) * codedHeight() };
    const int strides[4] = { static_cast<int>(codedWidth()), static_cast<int>(codedWidth()) };
    sws_scale(surfaceConverter, decoded.data, decoded.linesize, 0, decoded.height, planes, strides);
    surface.state = huxCuvidDecodeSurface::State::Ready;
    return CUDA_SUCCESS;
}

void huxCuvidVideoDecoderPrivate::render(const huxCuvidDecodeSurface &surface,
                                         unsigned char *output)
{
    const auto &source = info.display_area;
    const auto &target = info.target_rect;
    const bool coversOutput = target.left == 0 && target.top == 0
        && static_cast<unsigned int>(target.right) == targetWidth()
        && static_cast<unsigned int>(target.bottom) == targetHeight();
    if (!coversOutput)
        fillBlack(output, pitch, targetHeight());

    const size_t codedPitch = codedWidth();
    const unsigned char *sourceLuma = surface.nv12.get();
    const unsigned char *sourceChroma = sourceLuma + codedPitch * codedHeight();
    const uint8_t *const sourcePlanes[4] = { sourceLuma + source.top * codedPitch + source.left,
                                             sourceChroma + source.top / 2 * codedPitch
                                                 + source.left };
    const int sourceStrides[4] = { static_cast<int>(codedPitch), static_cast<int>(codedPitch) };

    unsigned char *chroma = output + static_cast<size_t>(pitch) * targetHeight();
    uint8_t *const targetPlanes[4] = {
        output + static_cast<size_t>(target.top) * pitch + target.left,
        chroma + static_cast<size_t>(target.top / 2) * pitch + target.left
    };
    const int targetStrides[4] = { static_cast<int>(pitch), static_cast<int>(pitch) };

    const int sourceWidth = source.right - source.left;
    const int sourceHeight = source.bottom - source.top;
    const int targetRectWidth = target.right - target.left;
    const int targetRectHeight = target.bottom - target.top;
    if (sourceWidth == targetRectWidth && sourceHeight == targetRectHeight) {
        // libswscale's unscaled NV12 to NV12 path drops the chroma plane
        copyRows(sourcePlanes[0], codedPitch, targetPlanes[0], pitch, sourceWidth, sourceHeight);
        copyRows(sourcePlanes[1], codedPitch, targetPlanes[1], pitch, sourceWidth,
                 sourceHeight / 2);
        return;
    }
    outputScaler = sws_getCachedContext(outputScaler, sourceWidth, sourceHeight, AV_PIX_FMT_NV12,
                                        targetRectWidth, targetRectHeight, AV_PIX_FMT_NV12,
                                        SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (outputScaler)
        sws_scale(outputScaler, sourcePlanes, sourceStrides, 0, sourceHeight, targetPlanes,
                  targetStrides);
}

CUresult huxCuvidVideoDecoder::validate(const CUVIDDECODECREATEINFO &info)
{
    if (info.CodecType != cudaVideoCodec_H264 || info.ChromaFormat != cudaVideoChromaFormat_420
        || info.OutputFormat != cudaVideoSurfaceFormat_NV12 || info.bitDepthMinus8 != 0)
        return huxCudaResult::NotSupported;
    if (!evenSize(info.ulWidth, info.ulHeight)
        || !evenSize(info.ulTargetWidth, info.ulTargetHeight))
        return huxCudaResult::InvalidValue;
    if (info.ulWidth > maximumCodedSize || info.ulHeight > maximumCodedSize
        || info.ulTargetWidth > maximumCodedSize || info.ulTargetHeight > maximumCodedSize)
        return huxCudaResult::NotSupported;
    if (info.ulNumDecodeSurfaces == 0 || info.ulNumDecodeSurfaces > maximumDecodeSurfaces
        || info.ulNumOutputSurfaces == 0 || info.ulNumOutputSurfaces > maximumOutputSurfaces)
        return huxCudaResult::InvalidValue;
    if (!fitsIn(info.display_area, info.ulWidth, info.ulHeight)
        || !fitsIn(info.target_rect, info.ulTargetWidth, info.ulTargetHeight))
        return huxCudaResult::InvalidValue;
    return CUDA_SUCCESS;
}

huxCuvidVideoDecoder::huxCuvidVideoDecoder(const CUVIDDECODECREATEINFO &info, CUcontext context,
                                           std::shared_ptr<huxCuvidContextLock> contextLock)
    : d(std::make_unique<huxCuvidVideoDecoderPrivate>(info, context, std::move(contextLock)))
{ }

huxCuvidVideoDecoder::~huxCuvidVideoDecoder() = default;

CUresult huxCuvidVideoDecoder::open()
{
    const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!h264)
        return huxCudaResult::NotSupported;
    d->codec = avcodec_alloc_context3(h264);
    d->packet = av_packet_alloc();
    d->picture = av_frame_alloc();
    if (!d->codec || !d->packet || !d->picture)
        return huxCudaResult::OutOfMemory;
    // one picture out per picture in: no frame threads, no output delay; the
    // whole coded picture, as a hardware decode surface holds it
    d->codec->thread_count = 1;
    d->codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    d->codec->apply_cropping = 0;
    if (avcodec_open2(d->codec, h264, nullptr) < 0)
        return huxCudaResult::Unknown;
    return CUDA_SUCCESS;
}

CUresult huxCuvidVideoDecoder::decode(const CUVIDPICPARAMS &picture)
{
    if (picture.CurrPicIdx < 0 || static_cast<size_t>(picture.CurrPicIdx) >= d->surfaces.size()
        || !picture.pBitstreamData || picture.nBitstreamDataLen == 0
        || picture.PicWidthInMbs * 16u > d->codedWidth()
        || picture.FrameHeightInMbs * 16u > d->codedHeight())
        return huxCudaResult::InvalidValue;

    ContextLockHolder contextLock(d->contextLock.get());
    std::lock_guard<std::mutex> locker(d->mutex);
    ++d->decodedPictures;
    if (const CUresult injected = huxCudaStandInInjectedFailure("DECODE")) {
        const long failingPicture = huxCudaStandInSwitchNumber("FAIL_DECODE_AT", 0);
        if (failingPicture == 0 || failingPicture == d->decodedPictures)
            return injected;
    }

    huxCuvidDecodeSurface &surface = d->surfaces[static_cast<size_t>(picture.CurrPicIdx)];
    surface.state = huxCuvidDecodeSurface::State::Pending;
    surface.serial = d->nextSerial++;
    if (av_new_packet(d->packet, static_cast<int>(picture.nBitstreamDataLen)) < 0)
        return huxCudaResult::OutOfMemory;
    std::memcpy(d->packet->data, picture.pBitstreamData, picture.nBitstreamDataLen);
    d->packet->pts = surface.serial;
    const int sent = avcodec_send_packet(d->codec, d->packet);
    av_packet_unref(d->packet);
    if (sent < 0) {
        surface.state = huxCuvidDecodeSurface::State::Empty;
        return huxCudaResult::InvalidValue;
    }
    return d->receivePictures();
}

CUresult huxCuvidVideoDecoder::map(int pictureIndex, CUdeviceptr *pointer, unsigned int *pitch)
{
    if (pictureIndex < 0 || static_cast<size_t>(pictureIndex) >= d->surfaces.size())
        return huxCudaResult::InvalidValue;
    if (const CUresult injected = huxCudaStandInInjectedFailure("MAP"))
        return injected;

    ContextLockHolder contextLock(d->contextLock.get());
    std::lock_guard<std::mutex> locker(d->mutex);
    const huxCuvidDecodeSurface &surface = d->surfaces[static_cast<size_t>(pictureIndex)];
    if (surface.state == huxCuvidDecodeSurface::State::Pending)
        return huxCudaResult::NotReady;
    if (surface.state == huxCuvidDecodeSurface::State::Empty
        || d->mappedFrames.size() >= d->info.ulNumOutputSurfaces)
        return huxCudaResult::InvalidValue;

    unsigned char *output = nullptr;
    if (const CUresult result =
            huxCudaStandInAllocate(d->context, d->outputBytes(), pointer, &output))
        return result;
    d->render(surface, output);
    d->mappedFrames.insert(*pointer);
    huxCudaStandInTrack(HuxCudaStandInMappedFrame, 1);
    *pitch = d->pitch;
    return CUDA_SUCCESS;
}

CUresult huxCuvidVideoDecoder::unmap(CUdeviceptr pointer)
{
    ContextLockHolder contextLock(d->contextLock.get());
    std::lock_guard<std::mutex> locker(d->mutex);
    if (d->mappedFrames.count(pointer) == 0)
        return huxCudaResult::InvalidValue;
    if (const CUresult injected = huxCudaStandInInjectedFailure("UNMAP"))
        return injected;
    d->mappedFrames.erase(pointer);
    huxCudaStandInTrack(HuxCudaStandInMappedFrame, -1);
    // the memory is gone already when its context was destroyed
    huxCudaStandInFree(pointer);
    return CUDA_SUCCESS;
}
