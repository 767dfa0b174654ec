// The exported C entry points of the stand-in libnvcuvid.so.1: handle and
// argument checks and the injected failures; the context locks, decoders and
// parsers do the work.

#include "huxCudaHandleRegistry.h"
#include "huxCudaResults.h"
#include "huxCuvidContextLock.h"
#include "huxCuvidVideoDecoder.h"
#include "huxCuvidVideoParser.h"

#include "huxCudaApi.h"
#include "huxCudaStandIn_p.h"

namespace {

huxCudaHandleRegistry<CUvideoctxlock, huxCuvidContextLock> &contextLocks()
{
    static huxCudaHandleRegistry<CUvideoctxlock, huxCuvidContextLock> registry(0x10c4);
    return registry;
}

huxCudaHandleRegistry<CUvideodecoder, huxCuvidVideoDecoder> &decoders()
{
    static huxCudaHandleRegistry<CUvideodecoder, huxCuvidVideoDecoder> registry(0xdec0);
    return registry;
}

huxCudaHandleRegistry<CUvideoparser, huxCuvidVideoParser> &parsers()
{
    static huxCudaHandleRegistry<CUvideoparser, huxCuvidVideoParser> registry(0xa25e);
    return registry;
}

// the context a new decoder works in: the one of its lock, else the
// calling thread's current context
CUresult decoderContext(CUvideoctxlock lockHandle, std::shared_ptr<huxCuvidContextLock> *lock,
                        CUcontext *context)
{
    if (!lockHandle)
        return huxCudaStandInCurrentContext(context);
    *lock = contextLocks().find(lockHandle);
    if (!*lock)
        return huxCudaResult::InvalidHandle;
    *context = (*lock)->context();
    return huxCudaStandInCheckContext(*context);
}

} // namespace

extern "C" {

CUresult cuvidCtxLockCreate(CUvideoctxlock *lock, CUcontext context)
{
    if (!lock)
        return huxCudaResult::InvalidValue;
    if (const CUresult result = huxCudaStandInCheckContext(context))
        return result;
    if (const CUresult injected = huxCudaStandInInjectedFailure("CTXLOCK"))
        return injected;
    *lock = contextLocks().add(std::make_shared<huxCuvidContextLock>(context));
    huxCudaStandInTrack(HuxCudaStandInContextLock, 1);
    return CUDA_SUCCESS;
}

CUresult cuvidCtxLockDestroy(CUvideoctxlock lock)
{
    if (!contextLocks().take(lock))
        return huxCudaResult::InvalidHandle;
    huxCudaStandInTrack(HuxCudaStandInContextLock, -1);
    return CUDA_SUCCESS;
}

CUresult cuvidCreateDecoder(CUvideodecoder *decoder, CUVIDDECODECREATEINFO *info)
{
    if (!decoder || !info)
        return huxCudaResult::InvalidValue;
    if (const CUresult result = huxCuvidVideoDecoder::validate(*info))
        return result;
    std::shared_ptr<huxCuvidContextLock> lock;
    CUcontext context = nullptr;
    if (const CUresult result = decoderContext(info->vidLock, &lock, &context))
        return result;
    if (const CUresult injected = huxCudaStandInInjectedFailure("DECODER"))
        return injected;
    auto created = std::make_shared<huxCuvidVideoDecoder>(*info, context, std::move(lock));
    if (const CUresult result = created->open())
        return result;
    *decoder = decoders().add(std::move(created));
    huxCudaStandInTrack(HuxCudaStandInDecoder, 1);
    return CUDA_SUCCESS;
}

CUresult cuvidDestroyDecoder(CUvideodecoder decoder)
{
    if (!decoders().take(decoder))
        return huxCudaResult::InvalidHandle;
    huxCudaStandInTrack(HuxCudaStandInDecoder, -1);
    return CUDA_SUCCESS;
}

CUresult cuvidDecodePicture(CUvideodecoder decoder, CUVIDPICPARAMS *picture)
{
    const std::shared_ptr<huxCuvidVideoDecoder> found = decoders().find(decoder);
    if (!found)
        return huxCudaResult::InvalidHandle;
    if (!picture)
        return huxCudaResult::InvalidValue;
    return found->decode(*picture);
}

CUresult cuvidMapVideoFrame64(CUvideodecoder decoder, int pictureIndex, unsigned long long *pointer,
                              unsigned int *pitch, CUVIDPROCPARAMS *processing)
{
    const std::shared_ptr<huxCuvidVideoDecoder> found = decoders().find(decoder);
    if (!found)
        return huxCudaResult::InvalidHandle;
    if (!pointer || !pitch || !processing)
        return huxCudaResult::InvalidValue;
    CUdeviceptr mapped = 0;
    if (const CUresult result = found->map(pictureIndex, &mapped, pitch))
        return result;
    *pointer = mapped;
    return CUDA_SUCCESS;
}

CUresult cuvidUnmapVideoFrame64(CUvideodecoder decoder, unsigned long long pointer)
{
    const std::shared_ptr<huxCuvidVideoDecoder> found = decoders().find(decoder);
    if (!found)
        return huxCudaResult::InvalidHandle;
    return found->unmap(pointer);
}

CUresult cuvidCreateVideoParser(CUvideoparser *parser, CUVIDPARSERPARAMS *params)
{
    if (!parser || !params)
        return huxCudaResult::InvalidValue;
    if (const CUresult result = huxCuvidVideoParser::validate(*params))
        return result;
    if (const CUresult injected = huxCudaStandInInjectedFailure("PARSER"))
        return injected;
    auto created = std::make_shared<huxCuvidVideoParser>(*params);
    if (const CUresult result = created->open())
        return result;
    *parser = parsers().add(std::move(created));
    huxCudaStandInTrack(HuxCudaStandInParser, 1);
    return CUDA_SUCCESS;
}

CUresult cuvidParseVideoData(CUvideoparser parser, CUVIDSOURCEDATAPACKET *packet)
{
    const std::shared_ptr<huxCuvidVideoParser> found = parsers().find(parser);
    if (!found)
        return huxCudaResult::InvalidHandle;
    if (!packet)
        return huxCudaResult::InvalidValue;
    if (const CUresult injected = huxCudaStandInInjectedFailure("PARSE"))
        return injected;
    return found->parse(*packet);
}

CUresult cuvidDestroyVideoParser(CUvideoparser parser)
{
    if (!parsers().take(parser))
        return huxCudaResult::InvalidHandle;
    huxCudaStandInTrack(HuxCudaStandInParser, -1);
    return CUDA_SUCCESS;
}

} // extern "C"
