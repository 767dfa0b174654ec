#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the nvcuvidStandIn API. It may change without notice.
//

#include "huxCuvidContextLock.h"

#include <ffnvcodec/dynlink_cuda.h>
#include <ffnvcodec/dynlink_cuviddec.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

// One decode surface: the NV12 picture of one picture index, at the
// decoder's coded size with the coded width as pitch. Its memory is taken on
// first use and not cleared: every picture stored writes all of it.
struct huxCuvidDecodeSurface
{
    enum class State { Empty, Pending, Ready };

    State state = State::Empty;
    std::int64_t serial = -1; // decoding-order number of the picture it waits for
    std::unique_ptr<unsigned char[]> nv12;
};

class huxCuvidVideoDecoderPrivate
{
public:
    huxCuvidVideoDecoderPrivate(const CUVIDDECODECREATEINFO &createInfo, CUcontext decoderContext,
                                std::shared_ptr<huxCuvidContextLock> lock);
    ~huxCuvidVideoDecoderPrivate();

    unsigned int codedWidth() const { return static_cast<unsigned int>(info.ulWidth); }
    unsigned int codedHeight() const { return static_cast<unsigned int>(info.ulHeight); }
    unsigned int targetWidth() const { return static_cast<unsigned int>(info.ulTargetWidth); }
    unsigned int targetHeight() const { return static_cast<unsigned int>(info.ulTargetHeight); }
    size_t outputBytes() const;

    // stores every picture libavcodec gives out in the surface waiting for it
    CUresult receivePictures();
    CUresult store(const AVFrame &picture, huxCuvidDecodeSurface &surface);
    // the display area of a surface, scaled into the target rectangle of an
    // output surface
    void render(const huxCuvidDecodeSurface &surface, unsigned char *output);

    CUVIDDECODECREATEINFO info; // with display area and target rectangle filled in
    const CUcontext context;
    const std::shared_ptr<huxCuvidContextLock> contextLock;
    const unsigned int pitch;

    std::mutex mutex;
    AVCodecContext *codec = nullptr;
    AVPacket *packet = nullptr;
    AVFrame *picture = nullptr;
    SwsContext *surfaceConverter = nullptr;
    SwsContext *outputScaler = nullptr;
    std::vector<huxCuvidDecodeSurface> surfaces;
    std::set<CUdeviceptr> mappedFrames;
    std::int64_t nextSerial = 0;
    long decodedPictures = 0;
};
