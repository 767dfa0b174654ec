#pragma once

#include <ffnvcodec/dynlink_cuda.h>
#include <ffnvcodec/dynlink_cuviddec.h>

#include <memory>

class huxCuvidContextLock;
class huxCuvidVideoDecoderPrivate;

// A CUVID H.264 decoder. Each picture is decoded by libavcodec (the slices
// of a picture on the machine's cores) into the decode surface its picture
// index names (a ring of ulNumDecodeSurfaces surfaces of the coded size,
// which hold libavcodec's pictures by reference); mapping a surface crops its
// display area, scales it into the target rectangle and places the NV12
// result in device memory of the decoder's context, with a pitch wider than
// the target width: in one pass when nothing is scaled.
// At most ulNumOutputSurfaces frames are mapped at a time: a frame must be
// unmapped before its output surface can be used again. Pictures come out in
// decoding order, so streams must not reorder pictures (no B-frames); a
// picture that libavcodec holds back is reported as not ready.
class huxCuvidVideoDecoder
{
public:
    // CUDA_SUCCESS when the creation info describes a decoder the stand-in
    // can make
    static CUresult validate(const CUVIDDECODECREATEINFO &info);

    huxCuvidVideoDecoder(const CUVIDDECODECREATEINFO &info, CUcontext context,
                         std::shared_ptr<huxCuvidContextLock> contextLock);
    ~huxCuvidVideoDecoder();
    huxCuvidVideoDecoder(const huxCuvidVideoDecoder &) = delete;
    huxCuvidVideoDecoder &operator=(const huxCuvidVideoDecoder &) = delete;

    // opens libavcodec's decoder
    CUresult open();
    CUresult decode(const CUVIDPICPARAMS &picture);
    CUresult map(int pictureIndex, CUdeviceptr *pointer, unsigned int *pitch);
    CUresult unmap(CUdeviceptr pointer);

private:
    std::unique_ptr<huxCuvidVideoDecoderPrivate> d;
};
