#include "huxLowLatencyH264Decoder.h"

#include "huxSliceJobPool.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <algorithm>
#include <new>
#include <thread>

namespace {

huxSliceJobPool *poolOf(const AVCodecContext *codec)
{
    return codec ? static_cast<huxSliceJobPool *>(codec->opaque) : nullptr;
}

int executeOnPool(AVCodecContext *codec, int (*job)(AVCodecContext *, void *), void *arg,
                  int *results, int count, int size)
{
    return poolOf(codec)->execute(codec, job, arg, results, count, size);
}

} // namespace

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
    if (avcodec_open2(codec, h264, nullptr) < 0) {
        avcodec_free_context(&codec);
        return nullptr;
    }
    // the slices on threads of our own, the largest first on the caller's
    if ((codec->active_thread_type & FF_THREAD_SLICE) && codec->thread_count > 1) {
        auto *pool = new (std::nothrow) huxSliceJobPool(codec->thread_count - 1);
        if (pool && pool->helpers() > 0) {
            codec->opaque = pool;
            codec->execute = executeOnPool;
        } else {
            delete pool;
        }
    }
    return codec;
}

int send(AVCodecContext *codec, const AVPacket *packet)
{
    if (huxSliceJobPool *pool = poolOf(codec)) {
        if (packet)
            pool->weighAccessUnit(packet->data, packet->size);
        else
            pool->setWeights({});
    }
    return avcodec_send_packet(codec, packet);
}

void close(AVCodecContext **codec)
{
    if (!codec || !*codec)
        return;
    huxSliceJobPool *pool = poolOf(*codec);
    // the decoder's threads are gone before its pool
    avcodec_free_context(codec);
    delete pool;
}

} // namespace huxLowLatencyH264Decoder
