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

// One decode surface: the picture of one picture index, at the decoder's
// coded size, black where the picture is smaller. It holds libavcodec's
// decoded picture by reference, as libavcodec gave it out (planar 4:2:0);
// mapping writes it as NV12 straight into the output surface.
struct huxCuvidDecodeSurface
{
    enum class State { Empty, Pending, Ready };

    huxCuvidDecodeSurface();
    ~huxCuvidDecodeSurface();
    huxCuvidDecodeSurface(huxCuvidDecodeSurface &&other) noexcept;
    huxCuvidDecodeSurface(const huxCuvidDecodeSurface &) = delete;
    huxCuvidDecodeSurface &operator=(const huxCuvidDecodeSurface &) = delete;

    State state = State::Empty;
    std::int64_t serial = -1; // decoding-order number of the picture it waits for
    AVFrame *picture = nullptr; // a reference to the decoded picture while Ready
};

// The area of the coded surface [x, x + width) x [y, y + height) (even
// edges) as NV12 rows pitch bytes apart: the picture where it lies, black
// elsewhere.
struct huxCuvidNv12Area
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    unsigned char *luma = nullptr;
    unsigned char *chroma = nullptr;
    size_t pitch = 0;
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
    CUresult store(AVFrame *picture, huxCuvidDecodeSurface &surface);
    // the display area of a surface, scaled into the target rectangle of an
    // output surface
    void render(const huxCuvidDecodeSurface &surface, unsigned char *output);
    // writes an area of a surface's picture as NV12, black around the picture
    void writeNv12(const AVFrame &picture, const huxCuvidNv12Area &area);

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
    // the whole coded surface as NV12, for a display area that is scaled
    std::unique_ptr<unsigned char[]> scalingSource;
    std::vector<huxCuvidDecodeSurface> surfaces;
    std::set<CUdeviceptr> mappedFrames;
    std::int64_t nextSerial = 0;
    long decodedPictures = 0;
};
