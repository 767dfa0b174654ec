#include "huxCuvidVideoDecoder.h"
#include "huxCuvidVideoDecoder_p.h"

#include "huxCudaResults.h"
#include "huxCudaStandIn_p.h"
#include "huxLowLatencyH264Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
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

huxCuvidDecodeSurface::huxCuvidDecodeSurface() = default;

huxCuvidDecodeSurface::~huxCuvidDecodeSurface()
{
    av_frame_free(&picture);
}

huxCuvidDecodeSurface::huxCuvidDecodeSurface(huxCuvidDecodeSurface &&other) noexcept
    : state(other.state)
    , serial(other.serial)
    , picture(other.picture)
{
    other.picture = nullptr;
    other.state = State::Empty;
}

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
    huxLowLatencyH264Decoder::close(&codec);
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
                const CUresult stored = store(picture, surface);
                if (stored != CUDA_SUCCESS && result == CUDA_SUCCESS)
                    result = stored;
            }
        }
        av_frame_unref(picture);
    }
    return result;
}

CUresult huxCuvidVideoDecoderPrivate::store(AVFrame *decoded, huxCuvidDecodeSurface &surface)
{
    surface.state = huxCuvidDecodeSurface::State::Empty;
    if (surface.picture)
        av_frame_unref(surface.picture);
    // full range 4:2:0 has the same layout; the values are copied as they are
    const bool planar420 =
        decoded->format == AV_PIX_FMT_YUV420P || decoded->format == AV_PIX_FMT_YUVJ420P;
    if (!planar420)
        return huxCudaResult::NotSupported;
    if (decoded->width <= 0 || decoded->height <= 0
        || static_cast<unsigned int>(decoded->width) > codedWidth()
        || static_cast<unsigned int>(decoded->height) > codedHeight())
        return huxCudaResult::InvalidValue;

    // a reference, not a copy: libavcodec never writes a picture it gave out
    if (!surface.picture)
        surface.picture = av_frame_alloc();
    if (!surface.picture || av_frame_ref(surface.picture, decoded) < 0)
        return huxCudaResult::OutOfMemory;
    surface.state = huxCuvidDecodeSurface::State::Ready;
    return CUDA_SUCCESS;
}

void huxCuvidVideoDecoderPrivate::writeNv12(const AVFrame &decoded, const huxCuvidNv12Area &area)
{
    // the part of the area the picture covers, from the area's top-left corner
    const int covered = std::max(0, std::min(area.width, decoded.width - area.x));
    const int coveredRows = std::max(0, std::min(area.height, decoded.height - area.y));
    const auto fillPlane = [&](unsigned char *plane, int rows, int pictureRows, int pictureBytes,
                               int rowBytes, unsigned char value) {
        if (pictureBytes < rowBytes) {
            for (int row = 0; row < pictureRows; ++row)
                std::memset(plane + static_cast<size_t>(row) * area.pitch + pictureBytes, value,
                            static_cast<size_t>(rowBytes - pictureBytes));
        }
        for (int row = pictureRows; row < rows; ++row)
            std::memset(plane + static_cast<size_t>(row) * area.pitch, value,
                        static_cast<size_t>(rowBytes));
    };
    fillPlane(area.luma, area.height, coveredRows, covered, area.width, blackLuma);
    // chroma pairs cover two columns and two rows each
    fillPlane(area.chroma, area.height / 2, (coveredRows + 1) / 2, (covered + 1) & ~1, area.width,
              neutralChroma);
    if (covered == 0 || coveredRows == 0)
        return;

    // libswscale lays the planes out as NV12 as they are (no filtering)
    surfaceConverter =
        sws_getCachedContext(surfaceConverter, covered, coveredRows, AV_PIX_FMT_YUV420P, covered,
                             coveredRows, AV_PIX_FMT_NV12, SWS_POINT, nullptr, nullptr, nullptr);
    if (!surfaceConverter)
        return;
    const uint8_t *const source[4] = {
        decoded.data[0] + static_cast<ptrdiff_t>(area.y) * decoded.linesize[0] + area.x,
        decoded.data[1] + static_cast<ptrdiff_t>(area.y / 2) * decoded.linesize[1] + area.x / 2,
        decoded.data[2] + static_cast<ptrdiff_t>(area.y / 2) * decoded.linesize[2] + area.x / 2
    };
    uint8_t *const target[4] = { area.luma, area.chroma };
    const int targetStrides[4] = { static_cast<int>(area.pitch), static_cast<int>(area.pitch) };
    sws_scale(surfaceConverter, source, decoded.linesize, 0, coveredRows, target, targetStrides);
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

    unsigned char *chroma = output + static_cast<size_t>(pitch) * targetHeight();
    unsigned char *targetLuma = output + static_cast<size_t>(target.top) * pitch + target.left;
    unsigned char *targetChroma =
        chroma + static_cast<size_t>(target.top / 2) * pitch + target.left;
    const int sourceWidth = source.right - source.left;
    const int sourceHeight = source.bottom - source.top;
    const int targetRectWidth = target.right - target.left;
    const int targetRectHeight = target.bottom - target.top;
    if (sourceWidth == targetRectWidth && sourceHeight == targetRectHeight) {
        // the display area goes into the output as it is: in one pass
        writeNv12(*surface.picture,
                  { source.left, source.top, sourceWidth, sourceHeight, targetLuma, targetChroma,
                    pitch });
        return;
    }

    // scaled: from the whole surface as NV12, with the coded width as pitch
    const size_t codedPitch = codedWidth();
    if (!scalingSource)
        scalingSource.reset(new (std::nothrow) unsigned char[codedPitch * codedHeight() * 3 / 2]);
    if (!scalingSource)
        return;
    unsigned char *surfaceLuma = scalingSource.get();
    unsigned char *surfaceChroma = surfaceLuma + codedPitch * codedHeight();
    writeNv12(*surface.picture,
              { 0, 0, static_cast<int>(codedWidth()), static_cast<int>(codedHeight()), surfaceLuma,
                surfaceChroma, codedPitch });
    const uint8_t *const sourcePlanes[4] = { surfaceLuma + source.top * codedPitch + source.left,
                                             surfaceChroma + source.top / 2 * codedPitch
                                                 + source.left };
    const int sourceStrides[4] = { static_cast<int>(codedPitch), static_cast<int>(codedPitch) };
    uint8_t *const targetPlanes[4] = { targetLuma, targetChroma };
    const int targetStrides[4] = { static_cast<int>(pitch), static_cast<int>(pitch) };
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
    // one picture out per picture in, in decoding order; the whole coded
    // picture, as a hardware decode surface holds it; its slices decoded on
    // the machine's cores
    d->codec = huxLowLatencyH264Decoder::open(huxLowLatencyH264Decoder::DecodingOrder);
    if (!d->codec)
        return huxCudaResult::NotSupported;
    d->packet = av_packet_alloc();
    d->picture = av_frame_alloc();
    if (!d->packet || !d->picture)
        return huxCudaResult::OutOfMemory;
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
    const int sent = huxLowLatencyH264Decoder::send(d->codec, d->packet);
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
