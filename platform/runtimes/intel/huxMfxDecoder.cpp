#include "huxMfxDecoder.h"

#include "huxLowLatencyH264Decoder.h"
#include "huxMfxCounters.h"
#include "huxMfxFrameConverter.h"
#include "huxMfxH264Parser.h"
#include "huxMfxSurface.h"
#include "huxMfxTaskQueue.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <cstring>

namespace {

// the largest picture the hardware decoders of this generation accept
constexpr int maximumSize = 4096;
constexpr mfxU64 unknownTimeStamp = mfxU64(MFX_TIMESTAMP_UNKNOWN);

int alignedTo(int value, int alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

mfxU16 asyncDepth(const mfxVideoParam &params)
{
    return params.AsyncDepth ? params.AsyncDepth : 1;
}

void describeStream(const huxMfxStreamInfo &stream, mfxVideoParam *params)
{
    mfxFrameInfo &info = params->mfx.FrameInfo;
    info.FourCC = MFX_FOURCC_NV12;
    info.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    info.BitDepthLuma = info.BitDepthChroma = 8;
    info.Shift = 0;
    info.Width = mfxU16(alignedTo(stream.codedWidth, 16));
    info.Height = mfxU16(alignedTo(stream.codedHeight, stream.fieldCoded ? 32 : 16));
    // libavcodec's parser gives the cropped size only; streams crop at the
    // right and bottom edges, and each decoded picture carries its exact crop
    info.CropX = info.CropY = 0;
    info.CropW = mfxU16(stream.width);
    info.CropH = mfxU16(stream.height);
    const bool timed = stream.frameRateNumerator > 0 && stream.frameRateDenominator > 0;
    info.FrameRateExtN = timed ? mfxU32(stream.frameRateNumerator) : 30;
    info.FrameRateExtD = timed ? mfxU32(stream.frameRateDenominator) : 1;
    if (!stream.fieldCoded)
        info.PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    else
        info.PicStruct =
            stream.bottomFieldFirst ? MFX_PICSTRUCT_FIELD_BFF : MFX_PICSTRUCT_FIELD_TFF;
    // libavcodec's H.264 profile numbers carry the constraint flags in the
    // same bits as the SDK's profile values
    params->mfx.CodecProfile = mfxU16(stream.profile > 0 ? stream.profile : 0);
    params->mfx.CodecLevel = mfxU16(stream.level > 0 ? stream.level : 0);
}

void consume(mfxBitstream *bitstream, mfxU32 bytes)
{
    bitstream->DataOffset += bytes;
    bitstream->DataLength -= bytes;
}

bool endsAccessUnit(const mfxBitstream &bitstream)
{
    return bitstream.DataFlag & (MFX_BITSTREAM_COMPLETE_FRAME | MFX_BITSTREAM_EOS);
}

huxMfxImage planarImage(const AVFrame &picture)
{
    huxMfxImage image;
    // full-range (JPEG) 4:2:0 has the same planes; the range is not converted here
    image.format = AV_PIX_FMT_YUV420P;
    for (int plane = 0; plane < 3; ++plane) {
        image.planes[plane] = picture.data[plane];
        image.strides[plane] = picture.linesize[plane];
    }
    image.width = picture.width;
    image.height = picture.height;
    return image;
}

void writePicture(huxMfxFrameConverter &converter, const AVFrame &picture,
                  mfxFrameSurface1 *surface)
{
    huxMfxImage destination = huxMfxSurface::image(*surface);
    destination.width = picture.width;
    destination.height = picture.height;
    converter.convert(planarImage(picture), destination);
}

struct AVFrameDeleter
{
    void operator()(AVFrame *frame) const { av_frame_free(&frame); }
};

} // namespace

huxMfxDecoder::huxMfxDecoder(huxMfxTaskQueue &tasks, const huxMfxSwitches &switches)
    : m_tasks(tasks)
    , m_switches(switches)
{ }

huxMfxDecoder::~huxMfxDecoder()
{
    if (m_codec)
        close();
}

mfxStatus huxMfxDecoder::decodeHeader(mfxBitstream *bitstream, mfxVideoParam *params)
{
    if (!bitstream || !params)
        return MFX_ERR_NULL_PTR;
    if (params->mfx.CodecId != MFX_CODEC_AVC)
        return MFX_ERR_UNSUPPORTED;
    const mfxStatus status = validate(bitstream);
    if (status != MFX_ERR_NONE)
        return status;

    huxMfxH264Parser parser;
    if (!parser.isValid())
        return MFX_ERR_MEMORY_ALLOC;
    while (bitstream->DataLength > 0) {
        const uint8_t *data = bitstream->Data + bitstream->DataOffset;
        const int available = int(bitstream->DataLength);
        const int unit = parser.accessUnitSize(data, available, false);
        // an unfinished last unit may still hold the whole header
        huxMfxStreamInfo stream;
        if (parser.inspect(data, unit ? unit : available, &stream)) {
            if (!stream.isEightBit420())
                return MFX_ERR_UNSUPPORTED;
            describeStream(stream, params);
            return MFX_ERR_NONE; // the header stays in the bitstream for the decoder
        }
        if (unit)
            consume(bitstream, mfxU32(unit)); // nothing decodable before a header
        else if (endsAccessUnit(*bitstream))
            consume(bitstream, mfxU32(available));
        else
            break;
    }
    return MFX_ERR_MORE_DATA;
}

mfxStatus huxMfxDecoder::queryIOSurf(const mfxVideoParam *params, mfxFrameAllocRequest *request)
{
    if (!params || !request)
        return MFX_ERR_NULL_PTR;
    const mfxStatus status = validate(params);
    if (status != MFX_ERR_NONE)
        return status;

    std::memset(request, 0, sizeof(*request));
    request->Info = params->mfx.FrameInfo;
    // the decoder keeps its reference pictures itself: the caller's surfaces
    // are only the pictures in flight plus the one being decoded into
    request->NumFrameMin = request->NumFrameSuggested = mfxU16(asyncDepth(*params) + 1);
    request->Type =
        MFX_MEMTYPE_FROM_DECODE | MFX_MEMTYPE_SYSTEM_MEMORY | MFX_MEMTYPE_EXTERNAL_FRAME;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxDecoder::init(const mfxVideoParam *params)
{
    if (m_codec)
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    const mfxStatus status = validate(params);
    if (status != MFX_ERR_NONE)
        return status;

    // a picture leaves as soon as the stream's own order lets it; its
    // slices are decoded on the machine's cores
    m_codec = huxLowLatencyH264Decoder::open(huxLowLatencyH264Decoder::DisplayOrder);
    if (!m_codec)
        return MFX_ERR_UNSUPPORTED;
    m_packet = av_packet_alloc();
    m_received = av_frame_alloc();
    m_parser = std::make_unique<huxMfxH264Parser>();
    m_converter = std::make_shared<huxMfxFrameConverter>(huxMfxFrameConverter::Rearrange);
    if (!m_packet || !m_received || !m_parser->isValid()) {
        huxLowLatencyH264Decoder::close(&m_codec);
        av_packet_free(&m_packet);
        av_frame_free(&m_received);
        m_parser.reset();
        m_converter.reset();
        return MFX_ERR_MEMORY_ALLOC;
    }

    m_params = *params;
    m_params.NumExtParam = 0;
    m_params.ExtParam = nullptr;
    m_accessUnits = 0;
    m_frameOrder = 0;
    startStream();
    ++huxMfxCounters::liveDecoders;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxDecoder::reset(const mfxVideoParam *params)
{
    if (!m_codec)
        return MFX_ERR_NOT_INITIALIZED;
    const mfxStatus status = validate(params);
    if (status != MFX_ERR_NONE)
        return status;
    if (params->mfx.FrameInfo.Width > m_params.mfx.FrameInfo.Width
        || params->mfx.FrameInfo.Height > m_params.mfx.FrameInfo.Height)
        return MFX_ERR_INCOMPATIBLE_VIDEO_PARAM;

    m_tasks.completeAll();
    avcodec_flush_buffers(m_codec);
    m_params.mfx = params->mfx;
    m_params.AsyncDepth = params->AsyncDepth;
    startStream();
    return MFX_ERR_NONE;
}

mfxStatus huxMfxDecoder::close()
{
    if (!m_codec)
        return MFX_ERR_NOT_INITIALIZED;
    // the caller frees its surfaces next: finish every task that writes them
    m_tasks.completeAll();
    startStream();
    huxLowLatencyH264Decoder::close(&m_codec);
    av_packet_free(&m_packet);
    av_frame_free(&m_received);
    m_parser.reset();
    m_converter.reset();
    --huxMfxCounters::liveDecoders;
    return MFX_ERR_NONE;
}

void huxMfxDecoder::startStream()
{
    releaseHeldSurfaces();
    while (!m_keptLocked.empty()) {
        huxMfxSurface::unlock(m_keptLocked.front());
        m_keptLocked.pop_front();
    }
    m_picture.reset();
    m_stream = huxMfxStreamInfo();
    m_draining = false;
    m_busyAnswersLeft = m_switches.deviceBusyAnswers;
    m_moreSurfaceAnswersLeft = m_switches.moreSurfaceAnswers;
}

mfxStatus huxMfxDecoder::decodeFrameAsync(mfxBitstream *bitstream, mfxFrameSurface1 *work,
                                          mfxFrameSurface1 **output, mfxSyncPoint *syncPoint)
{
    if (!m_codec)
        return MFX_ERR_NOT_INITIALIZED;
    if (!work || !output || !syncPoint)
        return MFX_ERR_NULL_PTR;
    *output = nullptr;
    *syncPoint = nullptr;
    mfxStatus status = checkWorkSurface(work);
    if (status == MFX_ERR_NONE && bitstream)
        status = validate(bitstream);
    if (status != MFX_ERR_NONE)
        return status;

    if (m_busyAnswersLeft > 0) {
        --m_busyAnswersLeft;
        return MFX_WRN_DEVICE_BUSY;
    }
    if (!m_picture) {
        status = decodeNextPicture(bitstream);
        if (status != MFX_ERR_NONE)
            return status;
    }
    if (m_moreSurfaceAnswersLeft > 0) {
        --m_moreSurfaceAnswersLeft;
        holdUntilLaterPicture(work);
        return MFX_ERR_MORE_SURFACE;
    }
    return deliver(work, output, syncPoint);
}

mfxStatus huxMfxDecoder::validate(const mfxVideoParam *params)
{
    if (!params)
        return MFX_ERR_NULL_PTR;
    if (params->mfx.CodecId != MFX_CODEC_AVC)
        return MFX_ERR_UNSUPPORTED;
    // there is no video memory and no opaque memory here
    if (params->IOPattern != MFX_IOPATTERN_OUT_SYSTEM_MEMORY)
        return MFX_ERR_INVALID_VIDEO_PARAM;
    const mfxFrameInfo &info = params->mfx.FrameInfo;
    if (info.FourCC != MFX_FOURCC_NV12 || info.ChromaFormat != MFX_CHROMAFORMAT_YUV420)
        return MFX_ERR_INVALID_VIDEO_PARAM;
    if (info.Width == 0 || info.Height == 0 || info.Width % 16 || info.Height % 16
        || info.Width > maximumSize || info.Height > maximumSize)
        return MFX_ERR_INVALID_VIDEO_PARAM;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxDecoder::validate(const mfxBitstream *bitstream)
{
    if (bitstream->DataLength && !bitstream->Data)
        return MFX_ERR_NULL_PTR;
    if (mfxU64(bitstream->DataOffset) + bitstream->DataLength > bitstream->MaxLength)
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxDecoder::checkWorkSurface(const mfxFrameSurface1 *work) const
{
    // a locked surface still belongs to the runtime: the caller must offer another
    if (work->Data.Locked)
        return MFX_ERR_MORE_SURFACE;
    const mfxFrameInfo &info = work->Info;
    if (info.FourCC != MFX_FOURCC_NV12 || info.Width < m_params.mfx.FrameInfo.Width
        || info.Height < m_params.mfx.FrameInfo.Height)
        return MFX_ERR_INVALID_VIDEO_PARAM;
    if (!huxMfxSurface::image(*work).isValid())
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxDecoder::decodeNextPicture(mfxBitstream *bitstream)
{
    for (;;) {
        const int received = avcodec_receive_frame(m_codec, m_received);
        if (received == 0) {
            m_picture.reset(av_frame_alloc(), AVFrameDeleter());
            if (!m_picture)
                return MFX_ERR_MEMORY_ALLOC;
            av_frame_move_ref(m_picture.get(), m_received);
            return MFX_ERR_NONE;
        }
        if (received == AVERROR_EOF)
            return MFX_ERR_MORE_DATA; // every buffered picture has been handed out
        if (received != AVERROR(EAGAIN))
            return MFX_ERR_UNKNOWN;

        if (!bitstream) {
            // no bitstream: hand out the pictures still held for reordering
            huxLowLatencyH264Decoder::send(m_codec, nullptr);
            m_draining = true;
            continue;
        }
        if (m_draining) {
            avcodec_flush_buffers(m_codec);
            m_draining = false;
        }
        const mfxStatus status = sendNextAccessUnit(bitstream);
        if (status != MFX_ERR_NONE)
            return status;
    }
}

mfxStatus huxMfxDecoder::sendNextAccessUnit(mfxBitstream *bitstream)
{
    const uint8_t *data = bitstream->Data + bitstream->DataOffset;
    const int unit =
        m_parser->accessUnitSize(data, int(bitstream->DataLength), endsAccessUnit(*bitstream));
    if (unit == 0)
        return MFX_ERR_MORE_DATA;

    // a new sequence header is announced before any of it is consumed
    huxMfxStreamInfo stream;
    if (m_parser->inspect(data, unit, &stream)) {
        if (!stream.isEightBit420() || stream.codedWidth > m_params.mfx.FrameInfo.Width
            || stream.codedHeight > m_params.mfx.FrameInfo.Height)
            return MFX_ERR_INCOMPATIBLE_VIDEO_PARAM;
        const bool changed = m_stream.codedWidth && !m_stream.sameGeometry(stream);
        m_stream = stream;
        if (changed)
            return MFX_WRN_VIDEO_PARAM_CHANGED;
    }

    if (av_new_packet(m_packet, unit) < 0)
        return MFX_ERR_MEMORY_ALLOC;
    std::memcpy(m_packet->data, data, size_t(unit));
    m_packet->pts =
        bitstream->TimeStamp == unknownTimeStamp ? AV_NOPTS_VALUE : int64_t(bitstream->TimeStamp);
    consume(bitstream, mfxU32(unit));
    const int sent = huxLowLatencyH264Decoder::send(m_codec, m_packet);
    av_packet_unref(m_packet);
    if (sent < 0 && sent != AVERROR_INVALIDDATA)
        return MFX_ERR_UNKNOWN;
    // data libavcodec cannot use is skipped, as a hardware decoder skips it

    if (++m_accessUnits == m_switches.decodeErrorAccessUnit) {
        // injected failure: the access unit is consumed and yields no picture
        if (avcodec_receive_frame(m_codec, m_received) == 0)
            av_frame_unref(m_received);
        return m_switches.decodeErrorStatus;
    }
    return MFX_ERR_NONE;
}

mfxStatus huxMfxDecoder::deliver(mfxFrameSurface1 *work, mfxFrameSurface1 **output,
                                 mfxSyncPoint *syncPoint)
{
    const AVFrame &picture = *m_picture;
    if (picture.format != AV_PIX_FMT_YUV420P && picture.format != AV_PIX_FMT_YUVJ420P)
        return MFX_ERR_UNSUPPORTED;
    if (picture.width > work->Info.Width || picture.height > work->Info.Height)
        return MFX_ERR_INCOMPATIBLE_VIDEO_PARAM;

    describePicture(picture, work);
    std::shared_ptr<AVFrame> decoded = std::move(m_picture);
    std::shared_ptr<huxMfxFrameConverter> converter = m_converter;
    *syncPoint = m_tasks.submit(
        { work }, [decoded, converter, work]() { writePicture(*converter, *decoded, work); });
    *output = work;

    releaseHeldSurfaces();
    if (m_switches.keptLockedSurfaces > 0) {
        huxMfxSurface::lock(work);
        m_keptLocked.push_back(work);
        if (int(m_keptLocked.size()) > m_switches.keptLockedSurfaces) {
            huxMfxSurface::unlock(m_keptLocked.front());
            m_keptLocked.pop_front();
        }
    }
    m_busyAnswersLeft = m_switches.deviceBusyAnswers;
    m_moreSurfaceAnswersLeft = m_switches.moreSurfaceAnswers;
    ++huxMfxCounters::framesDecoded;
    return MFX_ERR_NONE;
}

void huxMfxDecoder::describePicture(const AVFrame &picture, mfxFrameSurface1 *work)
{
    mfxFrameInfo &info = work->Info;
    info.CropX = mfxU16(picture.crop_left);
    info.CropY = mfxU16(picture.crop_top);
    info.CropW = mfxU16(picture.width - int(picture.crop_left + picture.crop_right));
    info.CropH = mfxU16(picture.height - int(picture.crop_top + picture.crop_bottom));
    info.FrameRateExtN = m_params.mfx.FrameInfo.FrameRateExtN;
    info.FrameRateExtD = m_params.mfx.FrameInfo.FrameRateExtD;
    if (!picture.interlaced_frame)
        info.PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
    else
        info.PicStruct =
            picture.top_field_first ? MFX_PICSTRUCT_FIELD_TFF : MFX_PICSTRUCT_FIELD_BFF;
    if (picture.sample_aspect_ratio.num > 0 && picture.sample_aspect_ratio.den > 0) {
        info.AspectRatioW = mfxU16(picture.sample_aspect_ratio.num);
        info.AspectRatioH = mfxU16(picture.sample_aspect_ratio.den);
    }

    mfxFrameData &data = work->Data;
    data.TimeStamp = picture.pts == AV_NOPTS_VALUE ? unknownTimeStamp : mfxU64(picture.pts);
    data.FrameOrder = m_frameOrder++;
    const bool corrupt = picture.decode_error_flags || (picture.flags & AV_FRAME_FLAG_CORRUPT);
    data.Corrupted = corrupt ? mfxU16(MFX_CORRUPTION_MAJOR) : mfxU16(0);
}

void huxMfxDecoder::holdUntilLaterPicture(mfxFrameSurface1 *work)
{
    huxMfxSurface::lock(work);
    m_surfacesForMoreSurface.push_back(work);
}

void huxMfxDecoder::releaseHeldSurfaces()
{
    for (mfxFrameSurface1 *surface : m_surfacesForMoreSurface)
        huxMfxSurface::unlock(surface);
    m_surfacesForMoreSurface.clear();
}
