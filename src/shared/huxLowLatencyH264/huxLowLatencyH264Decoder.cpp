#include "huxLowLatencyH264Decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <thread>

namespace huxLowLatencyH264Decoder {

int sliceThreads()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

AVCodecContext *open(Output output)
{
    const AVCodec *h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext *codec = h264 ? avcodec_alloc_context3(h264) : nullptr;
    if (!codec)
        return nullptr;
    // Slice threads only: with frame threads each thread holds a picture,
    // and a picture leaves the decoder only as many pictures later.
    codec->thread_type = FF_THREAD_SLICE;
    codec->thread_count = sliceThreads();
    if (output == DecodingOrder)
        codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
    codec->apply_cropping = 0;
    if (avcodec_open2(codec, h264, nullptr) < 0)
        avcodec_free_context(&codec);
    return codec;
}

} // namespace huxLowLatencyH264Decoder
