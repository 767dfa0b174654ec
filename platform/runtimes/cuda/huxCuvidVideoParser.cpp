#include "huxCuvidVideoParser.h"
#include "huxCuvidVideoParser_p.h"

#include "huxCudaResults.h"
#include "huxCudaStandIn_p.h"
#include "huxH264SequenceOrder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/pixdesc.h>
#include <libavutil/rational.h>
}

#include <algorithm>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

namespace {

// H.264 Table A-1: MaxDpbMbs per level_idc (level 1b is signalled as 9 or 11)
struct LevelLimit
{
    int level;
    int maxDpbMbs;
};
const LevelLimit levelLimits[] = { { 9, 396 },     { 10, 396 },    { 11, 900 },    { 12, 2376 },
                                   { 13, 2376 },   { 20, 2376 },   { 21, 4752 },   { 22, 8100 },
                                   { 30, 8100 },   { 31, 18000 },  { 32, 20480 },  { 40, 32768 },
                                   { 41, 32768 },  { 42, 34816 },  { 50, 110400 }, { 51, 184320 },
                                   { 52, 184320 }, { 60, 696320 }, { 61, 696320 }, { 62, 696320 } };
constexpr int maximumDpbFrames = 16;
// pictures held for display at most: a whole decoded picture buffer and more
constexpr std::size_t maximumWaitingPictures = 2 * maximumDpbFrames;
// H.264 decoders tick twice per frame; libavcodec's parser counts in ticks
constexpr int h264TicksPerFrame = 2;
// video_format "unspecified" of the VUI
constexpr unsigned char videoFormatUnspecified = 5;

// DPB size of the level plus the picture being decoded
unsigned char minimumDecodeSurfaces(int level, int widthInMbs, int heightInMbs)
{
    int maxDpbMbs = levelLimits[std::size(levelLimits) - 1].maxDpbMbs;
    for (const LevelLimit &limit : levelLimits) {
        if (limit.level >= level) {
            maxDpbMbs = limit.maxDpbMbs;
            break;
        }
    }
    const int pictureMbs = std::max(1, widthInMbs * heightInMbs);
    return static_cast<unsigned char>(std::clamp(maxDpbMbs / pictureMbs, 1, maximumDpbFrames) + 1);
}

cudaVideoChromaFormat chromaFormat(const AVPixFmtDescriptor *format)
{
    if (!format || format->nb_components == 1)
        return format ? cudaVideoChromaFormat_Monochrome : cudaVideoChromaFormat_420;
    if (format->log2_chroma_w == 1 && format->log2_chroma_h == 1)
        return cudaVideoChromaFormat_420;
    if (format->log2_chroma_w == 1)
        return cudaVideoChromaFormat_422;
    return cudaVideoChromaFormat_444;
}

// offset of the single slice block of a picture: the whole access unit is
// handed to the decoder as one block
const unsigned int wholeAccessUnit[] = { 0 };

} // namespace

huxCuvidVideoParserPrivate::huxCuvidVideoParserPrivate(const CUVIDPARSERPARAMS &parserParams)
    : params(parserParams)
    , surfaceCount(parserParams.ulMaxNumDecodeSurfaces)
{
    std::memset(&sequence, 0, sizeof sequence);
}

huxCuvidVideoParserPrivate::~huxCuvidVideoParserPrivate()
{
    closeParser();
    closeOrderer();
}

bool huxCuvidVideoParserPrivate::openOrderer()
{
    const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    orderer = h264 ? avcodec_alloc_context3(h264) : nullptr;
    if (orderer)
        huxCudaStandInTrack(HuxCudaStandInOrderingDecoder, 1);
    orderPacket = av_packet_alloc();
    orderedPicture = av_frame_alloc();
    if (!orderer || !orderPacket || !orderedPicture)
        return false;
    // only the order counts: no threads that would delay the output further,
    // and as little filtering as the decoder allows
    orderer->thread_count = 1;
    orderer->skip_loop_filter = AVDISCARD_ALL;
    orderer->flags2 |= AV_CODEC_FLAG2_FAST;
    return avcodec_open2(orderer, h264, nullptr) == 0;
}

void huxCuvidVideoParserPrivate::closeOrderer()
{
    if (orderer)
        huxCudaStandInTrack(HuxCudaStandInOrderingDecoder, -1);
    av_frame_free(&orderedPicture);
    av_packet_free(&orderPacket);
    avcodec_free_context(&orderer);
    waitingForDisplay.clear();
}

void huxCuvidVideoParserPrivate::show(CUVIDPARSERDISPINFO display)
{
    if (params.pfnDisplayPicture && params.pfnDisplayPicture(params.pUserData, &display) == 0)
        fail(huxCudaResult::Unknown);
}

void huxCuvidVideoParserPrivate::showOrderedPictures()
{
    while (avcodec_receive_frame(orderer, orderedPicture) == 0) {
        const auto waiting = waitingForDisplay.find(orderedPicture->pts);
        av_frame_unref(orderedPicture);
        if (waiting == waitingForDisplay.end())
            continue;
        const CUVIDPARSERDISPINFO display = waiting->second;
        waitingForDisplay.erase(waiting);
        show(display);
    }
}

void huxCuvidVideoParserPrivate::order(const unsigned char *accessUnit, int size,
                                       const CUVIDPARSERDISPINFO &display)
{
    if (!orderer) {
        show(display); // no orderer could be made: the picture is shown where it stands
        return;
    }
    const std::int64_t number = decodedPictures++;
    if (av_new_packet(orderPacket, size) < 0)
        return fail(huxCudaResult::OutOfMemory);
    std::memcpy(orderPacket->data, accessUnit, static_cast<size_t>(size));
    orderPacket->pts = number;
    const int sent = avcodec_send_packet(orderer, orderPacket);
    av_packet_unref(orderPacket);
    if (sent < 0) {
        // a picture the decoder cannot place is shown where it stands
        show(display);
        return;
    }
    waitingForDisplay.emplace(number, display);
    // a picture the decoder dropped never comes out: the oldest goes once
    // more wait than any stream holds back
    if (waitingForDisplay.size() > maximumWaitingPictures)
        waitingForDisplay.erase(waitingForDisplay.begin());
    showOrderedPictures();
}

void huxCuvidVideoParserPrivate::flushOrderer()
{
    if (orderer && avcodec_send_packet(orderer, nullptr) == 0)
        showOrderedPictures();
}

bool huxCuvidVideoParserPrivate::openParser()
{
    parser = av_parser_init(AV_CODEC_ID_H264);
    codec = avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264));
    if (!parser || !codec)
        return false;
    codec->ticks_per_frame = h264TicksPerFrame;
    pendingBytes = 0;
    return true;
}

void huxCuvidVideoParserPrivate::closeParser()
{
    if (parser)
        av_parser_close(parser);
    parser = nullptr;
    avcodec_free_context(&codec);
}

void huxCuvidVideoParserPrivate::feed(const unsigned char *data, size_t size,
                                      std::int64_t timestamp)
{
    while (size > 0) {
        const int chunk = static_cast<int>(std::min<size_t>(size, std::numeric_limits<int>::max()));
        uint8_t *accessUnit = nullptr;
        int accessUnitSize = 0;
        const int used = av_parser_parse2(parser, codec, &accessUnit, &accessUnitSize, data, chunk,
                                          timestamp, AV_NOPTS_VALUE, 0);
        if (used < 0)
            return fail(huxCudaResult::Unknown);
        data += used;
        size -= static_cast<size_t>(used);
        pendingBytes += used;
        if (accessUnitSize > 0)
            deliver(accessUnit, accessUnitSize, parser->pts);
    }
}

void huxCuvidVideoParserPrivate::drain()
{
    if (pendingBytes <= 0)
        return;
    uint8_t *accessUnit = nullptr;
    int accessUnitSize = 0;
    av_parser_parse2(parser, codec, &accessUnit, &accessUnitSize, nullptr, 0, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (accessUnitSize > 0)
        deliver(accessUnit, accessUnitSize, parser->pts);
    pendingBytes = 0;
}

bool huxCuvidVideoParserPrivate::progressivePicture() const
{
    return parser->picture_structure == AV_PICTURE_STRUCTURE_FRAME
        && (parser->field_order == AV_FIELD_PROGRESSIVE || parser->field_order == AV_FIELD_UNKNOWN);
}

CUVIDEOFORMAT huxCuvidVideoParserPrivate::describeSequence() const
{
    CUVIDEOFORMAT format;
    std::memset(&format, 0, sizeof format); // compared byte by byte
    format.codec = cudaVideoCodec_H264;
    if (codec->framerate.num > 0 && codec->framerate.den > 0) {
        format.frame_rate.numerator = static_cast<unsigned int>(codec->framerate.num);
        format.frame_rate.denominator = static_cast<unsigned int>(codec->framerate.den);
    }
    format.progressive_sequence = progressivePicture() ? 1 : 0;
    const AVPixFmtDescriptor *pixelFormat =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parser->format));
    const int bitDepth = pixelFormat ? pixelFormat->comp[0].depth : 8;
    format.bit_depth_luma_minus8 = static_cast<unsigned char>(bitDepth - 8);
    format.bit_depth_chroma_minus8 = static_cast<unsigned char>(bitDepth - 8);
    format.min_num_decode_surfaces =
        minimumDecodeSurfaces(codec->level, parser->coded_width / 16, parser->coded_height / 16);
    format.coded_width = static_cast<unsigned int>(parser->coded_width);
    format.coded_height = static_cast<unsigned int>(parser->coded_height);
    // libavcodec's parser reports the cropped size, not the crop offsets:
    // the display area starts at the top left corner, where encoders keep it
    format.display_area.right = parser->width;
    format.display_area.bottom = parser->height;
    format.chroma_format = chromaFormat(pixelFormat);
    const AVRational sampleAspect =
        codec->sample_aspect_ratio.num > 0 ? codec->sample_aspect_ratio : AVRational { 1, 1 };
    av_reduce(&format.display_aspect_ratio.x, &format.display_aspect_ratio.y,
              static_cast<int64_t>(parser->width) * sampleAspect.num,
              static_cast<int64_t>(parser->height) * sampleAspect.den, 1 << 30);
    format.video_signal_description.video_format = videoFormatUnspecified;
    format.video_signal_description.video_full_range_flag = codec->color_range == AVCOL_RANGE_JPEG;
    // libavcodec's colour enums carry the VUI code points
    format.video_signal_description.color_primaries =
        static_cast<unsigned char>(codec->color_primaries);
    format.video_signal_description.transfer_characteristics =
        static_cast<unsigned char>(codec->color_trc);
    format.video_signal_description.matrix_coefficients =
        static_cast<unsigned char>(codec->colorspace);
    return format;
}

bool huxCuvidVideoParserPrivate::deliverSequence()
{
    CUVIDEOFORMAT format = describeSequence();
    if (sequenceDelivered && std::memcmp(&format, &sequence, sizeof format) == 0)
        return true;
    if (params.pfnSequenceCallback) {
        const int answer = params.pfnSequenceCallback(params.pUserData, &format);
        if (answer == 0) {
            fail(huxCudaResult::Unknown);
            return false;
        }
        if (answer > 1)
            surfaceCount = static_cast<unsigned int>(answer);
    }
    sequence = format;
    sequenceDelivered = true;
    return true;
}

void huxCuvidVideoParserPrivate::deliver(const unsigned char *accessUnit, int size,
                                         std::int64_t timestamp)
{
    pendingBytes -= size;
    // pictures before the first sequence parameter set cannot be decoded
    if (parser->coded_width <= 0 || parser->coded_height <= 0)
        return;
    if (!deliverSequence())
        return;

    const bool progressive = progressivePicture();
    const bool intra = parser->pict_type == AV_PICTURE_TYPE_I;
    const bool reference = parser->pict_type != AV_PICTURE_TYPE_B;
    auto picture = std::make_unique<CUVIDPICPARAMS>();
    std::memset(picture.get(), 0, sizeof *picture);
    picture->PicWidthInMbs = parser->coded_width / 16;
    picture->FrameHeightInMbs = parser->coded_height / 16;
    picture->CurrPicIdx = static_cast<int>(pictureCount++ % surfaceCount);
    picture->field_pic_flag = parser->picture_structure == AV_PICTURE_STRUCTURE_TOP_FIELD
        || parser->picture_structure == AV_PICTURE_STRUCTURE_BOTTOM_FIELD;
    picture->bottom_field_flag = parser->picture_structure == AV_PICTURE_STRUCTURE_BOTTOM_FIELD;
    picture->nBitstreamDataLen = static_cast<unsigned int>(size);
    picture->pBitstreamData = accessUnit;
    picture->nNumSlices = 1;
    picture->pSliceDataOffsets = wholeAccessUnit;
    picture->ref_pic_flag = reference;
    picture->intra_pic_flag = intra;
    picture->CodecSpecific.h264.frame_mbs_only_flag = progressive;
    picture->CodecSpecific.h264.bit_depth_luma_minus8 = sequence.bit_depth_luma_minus8;
    picture->CodecSpecific.h264.bit_depth_chroma_minus8 = sequence.bit_depth_chroma_minus8;
    picture->CodecSpecific.h264.ref_pic_flag = reference;

    if (params.pfnDecodePicture && params.pfnDecodePicture(params.pUserData, picture.get()) == 0)
        return fail(huxCudaResult::Unknown);

    CUVIDPARSERDISPINFO display;
    std::memset(&display, 0, sizeof display);
    display.picture_index = picture->CurrPicIdx;
    display.progressive_frame = progressive;
    display.top_field_first =
        parser->field_order == AV_FIELD_TT || parser->field_order == AV_FIELD_TB;
    display.timestamp = timestamp == AV_NOPTS_VALUE ? 0 : timestamp;
    const huxH264SequenceOrder::Order sequenceOrder =
        huxH264SequenceOrder::ofAccessUnit(accessUnit, static_cast<size_t>(size));
    if (sequenceOrder != huxH264SequenceOrder::NoSequenceHeader)
        useDecodingOrder(sequenceOrder == huxH264SequenceOrder::DecodingOrder);
    if (decodingOrder)
        show(display);
    else
        order(accessUnit, size, display);
}

void huxCuvidVideoParserPrivate::useDecodingOrder(bool inDecodingOrder)
{
    if (inDecodingOrder == decodingOrder)
        return;
    decodingOrder = inDecodingOrder;
    if (inDecodingOrder) {
        // the pictures the orderer holds back come before the new sequence's
        flushOrderer();
        closeOrderer();
    } else if (!openOrderer()) {
        fail(huxCudaResult::OutOfMemory);
    }
}

void huxCuvidVideoParserPrivate::fail(CUresult failure)
{
    if (result == CUDA_SUCCESS)
        result = failure;
}

CUresult huxCuvidVideoParser::validate(const CUVIDPARSERPARAMS &params)
{
    if (params.CodecType != cudaVideoCodec_H264)
        return huxCudaResult::NotSupported;
    if (params.ulMaxNumDecodeSurfaces == 0)
        return huxCudaResult::InvalidValue;
    return CUDA_SUCCESS;
}

huxCuvidVideoParser::huxCuvidVideoParser(const CUVIDPARSERPARAMS &params)
    : d(std::make_unique<huxCuvidVideoParserPrivate>(params))
{ }

huxCuvidVideoParser::~huxCuvidVideoParser() = default;

CUresult huxCuvidVideoParser::open()
{
    return d->openParser() && d->openOrderer() ? CUDA_SUCCESS : huxCudaResult::OutOfMemory;
}

CUresult huxCuvidVideoParser::parse(const CUVIDSOURCEDATAPACKET &packet)
{
    if (packet.payload_size > 0 && !packet.payload)
        return huxCudaResult::InvalidValue;
    d->result = CUDA_SUCCESS;
    const std::int64_t timestamp =
        (packet.flags & CUVID_PKT_TIMESTAMP) ? packet.timestamp : AV_NOPTS_VALUE;
    d->feed(packet.payload, packet.payload_size, timestamp);
    if (packet.flags & (CUVID_PKT_ENDOFPICTURE | CUVID_PKT_ENDOFSTREAM))
        d->drain();
    if (packet.flags & CUVID_PKT_ENDOFSTREAM) {
        d->flushOrderer();
        d->closeParser();
        d->closeOrderer();
        d->decodingOrder = false;
        if (!d->openParser() || !d->openOrderer())
            d->fail(huxCudaResult::OutOfMemory);
        if ((packet.flags & CUVID_PKT_NOTIFY_EOS) && d->params.pfnDisplayPicture)
            d->params.pfnDisplayPicture(d->params.pUserData, nullptr);
    }
    return d->result;
}
