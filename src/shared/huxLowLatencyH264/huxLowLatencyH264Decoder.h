#pragma once

struct AVCodecContext;
struct AVPacket;

namespace huxLowLatencyH264Decoder {

enum Output {
    //! Pictures leave in decoding order: the stream must not reorder them (no B-frames).
    DecodingOrder,
    //! Pictures leave in display order: a stream with B-frames holds some back, as it must.
    DisplayOrder,
};

/*!
 * Opens libavcodec's H.264 decoder the way a hardware decoder behaves: the
 * picture of an access unit given to avcodec_send_packet() comes out of the
 * next avcodec_receive_frame() (in DisplayOrder only once the stream's own
 * reordering lets it). The slices of a picture are decoded side by side on
 * the machine's cores; frame threads, which would hold every picture back by
 * a frame per thread, are never used. Slice threads give the same pixels as
 * one thread, and a picture of one slice is decoded on one core.
 *
 * The slices run on a huxSliceJobPool, the largest on the calling thread
 * (see there), instead of libavcodec's own slice threads.
 *
 * Pictures keep their coded size and report the crop (apply_cropping off).
 * Null when libavcodec has no H.264 decoder or cannot open it; the caller
 * sends packets with send() and frees the context with close().
 */
AVCodecContext *open(Output output);

//! avcodec_send_packet(), telling the decoder's threads the sizes of the slices
int send(AVCodecContext *codec, const AVPacket *packet);

//! Frees a context open() gave and sets it to null.
void close(AVCodecContext **codec);

//! The threads open() gives a decoder: the machine's cores, at least one.
int sliceThreads();

} // namespace huxLowLatencyH264Decoder
