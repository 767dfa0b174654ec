#pragma once

#include "huxMfxStreamInfo.h"
#include "huxMfxSwitches.h"

#include <mfx/mfxstructures.h>

#include <deque>
#include <memory>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
class huxMfxFrameConverter;
class huxMfxH264Parser;
class huxMfxTaskQueue;

// The H.264 decoder of a session: splits the caller's bitstream into access
// units with libavcodec's parser, decodes them with libavcodec and writes the
// pictures as NV12 into the caller's work surfaces when the task completes.
class huxMfxDecoder
{
public:
    huxMfxDecoder(huxMfxTaskQueue &tasks, const huxMfxSwitches &switches);
    ~huxMfxDecoder();
    huxMfxDecoder(const huxMfxDecoder &) = delete;
    huxMfxDecoder &operator=(const huxMfxDecoder &) = delete;

    static mfxStatus decodeHeader(mfxBitstream *bitstream, mfxVideoParam *params);
    static mfxStatus queryIOSurf(const mfxVideoParam *params, mfxFrameAllocRequest *request);

    mfxStatus init(const mfxVideoParam *params);
    mfxStatus reset(const mfxVideoParam *params);
    mfxStatus close();
    mfxStatus decodeFrameAsync(mfxBitstream *bitstream, mfxFrameSurface1 *work,
                               mfxFrameSurface1 **output, mfxSyncPoint *syncPoint);

private:
    static mfxStatus validate(const mfxVideoParam *params);
    static mfxStatus validate(const mfxBitstream *bitstream);
    mfxStatus checkWorkSurface(const mfxFrameSurface1 *work) const;
    mfxStatus decodeNextPicture(mfxBitstream *bitstream);
    mfxStatus sendNextAccessUnit(mfxBitstream *bitstream);
    mfxStatus deliver(mfxFrameSurface1 *work, mfxFrameSurface1 **output, mfxSyncPoint *syncPoint);
    void describePicture(const AVFrame &picture, mfxFrameSurface1 *work);
    void holdUntilLaterPicture(mfxFrameSurface1 *work);
    void releaseHeldSurfaces();
    void startStream();

    huxMfxTaskQueue &m_tasks;
    const huxMfxSwitches m_switches;
    mfxVideoParam m_params {};
    AVCodecContext *m_codec = nullptr;
    AVPacket *m_packet = nullptr;
    AVFrame *m_received = nullptr;
    std::shared_ptr<AVFrame> m_picture; // decoded, waiting for a work surface
    std::unique_ptr<huxMfxH264Parser> m_parser;
    std::shared_ptr<huxMfxFrameConverter> m_converter;
    huxMfxStreamInfo m_stream; // geometry of the access units decoded so far
    bool m_draining = false;
    int m_busyAnswersLeft = 0;
    int m_moreSurfaceAnswersLeft = 0;
    int m_accessUnits = 0;
    mfxU32 m_frameOrder = 0;
    std::vector<mfxFrameSurface1 *> m_surfacesForMoreSurface;
    std::deque<mfxFrameSurface1 *> m_keptLocked;
};
