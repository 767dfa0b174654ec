#include "huxCuvidTestSession.h"

#include <cstring>

QByteArray huxCuvidTestSession::Frame::packedNv12(QSize size, int codedHeight) const
{
    const int rowBytes = (size.width() + 1) & ~1;
    const int chromaRows = (size.height() + 1) / 2;
    if (qsizetype(pitch) * (codedHeight + chromaRows) > nv12.size() || codedHeight < size.height())
        return QByteArray();
    QByteArray packed;
    packed.reserve(rowBytes * (size.height() + chromaRows));
    for (int row = 0; row < size.height(); ++row)
        packed.append(nv12.constData() + qsizetype(row) * pitch, size.width());
    const char *chroma = nv12.constData() + qsizetype(codedHeight) * pitch;
    for (int row = 0; row < chromaRows; ++row)
        packed.append(chroma + qsizetype(row) * pitch, rowBytes);
    return packed;
}

huxCuvidTestSession::huxCuvidTestSession(QSize frameSize)
    : frameSize(frameSize)
    , alignedSize((frameSize.width() + 15) / 16 * 16, (frameSize.height() + 15) / 16 * 16)
{ }

huxCuvidTestSession::~huxCuvidTestSession()
{
    if (parser)
        cuvidDestroyVideoParser(parser);
    if (decoder)
        cuvidDestroyDecoder(decoder);
    if (lock)
        cuvidCtxLockDestroy(lock);
    if (context)
        cuCtxDestroy_v2(context);
}

bool huxCuvidTestSession::initialize()
{
    CUdevice device = 0;
    if (!step("cuInit", cuInit(0)) || !step("cuDeviceGet", cuDeviceGet(&device, 0))
        || !step("cuCtxCreate", cuCtxCreate_v2(&context, CU_CTX_SCHED_BLOCKING_SYNC, device))
        || !step("cuvidCtxLockCreate", cuvidCtxLockCreate(&lock, context)))
        return false;

    CUVIDDECODECREATEINFO info;
    std::memset(&info, 0, sizeof info);
    info.ulWidth = info.ulTargetWidth = static_cast<unsigned long>(alignedSize.width());
    info.ulHeight = info.ulTargetHeight = static_cast<unsigned long>(alignedSize.height());
    info.ulNumDecodeSurfaces = 16;
    info.CodecType = cudaVideoCodec_H264;
    info.ChromaFormat = cudaVideoChromaFormat_420;
    info.display_area.right = info.target_rect.right = static_cast<short>(alignedSize.width());
    info.display_area.bottom = info.target_rect.bottom = static_cast<short>(alignedSize.height());
    info.OutputFormat = cudaVideoSurfaceFormat_NV12;
    info.DeinterlaceMode = cudaVideoDeinterlaceMode_Weave;
    info.ulNumOutputSurfaces = 2;
    info.vidLock = lock;
    if (!step("cuvidCreateDecoder", cuvidCreateDecoder(&decoder, &info)))
        return false;

    CUVIDPARSERPARAMS params;
    std::memset(&params, 0, sizeof params);
    params.CodecType = cudaVideoCodec_H264;
    params.ulMaxNumDecodeSurfaces = 16;
    params.ulErrorThreshold = 100;
    params.pUserData = this;
    params.pfnSequenceCallback = &huxCuvidTestSession::onSequence;
    params.pfnDecodePicture = &huxCuvidTestSession::onDecode;
    params.pfnDisplayPicture = &huxCuvidTestSession::onDisplay;
    return step("cuvidCreateVideoParser", cuvidCreateVideoParser(&parser, &params));
}

CUresult huxCuvidTestSession::update(const char *data, int size, unsigned long flags,
                                     long long timestamp)
{
    if (!step("cuCtxPushCurrent", cuCtxPushCurrent_v2(context)))
        return failure;
    CUVIDSOURCEDATAPACKET packet;
    std::memset(&packet, 0, sizeof packet);
    packet.flags = flags;
    packet.payload = reinterpret_cast<const unsigned char *>(data);
    packet.payload_size = static_cast<unsigned long>(size);
    packet.timestamp = timestamp;
    const CUresult parsed = cuvidParseVideoData(parser, &packet);
    cuCtxPopCurrent_v2(nullptr);
    step("cuvidParseVideoData", parsed);
    return parsed;
}

bool huxCuvidTestSession::step(const char *name, CUresult result)
{
    if (result != CUDA_SUCCESS && failedStep.isEmpty()) {
        failedStep = QString::fromLatin1(name);
        failure = result;
    }
    return result == CUDA_SUCCESS;
}

int CUDAAPI huxCuvidTestSession::onSequence(void *session, CUVIDEOFORMAT *format)
{
    static_cast<huxCuvidTestSession *>(session)->sequences.append(*format);
    return 1;
}

int CUDAAPI huxCuvidTestSession::onDecode(void *user, CUVIDPICPARAMS *picture)
{
    auto *session = static_cast<huxCuvidTestSession *>(user);
    if (!session->step("cuvidDecodePicture", cuvidDecodePicture(session->decoder, picture)))
        return 0;
    return session->copyFrames ? session->copyFrame(picture->CurrPicIdx) : 1;
}

int CUDAAPI huxCuvidTestSession::onDisplay(void *session, CUVIDPARSERDISPINFO *display)
{
    if (display) {
        static_cast<huxCuvidTestSession *>(session)->shownPictures.append(display->picture_index);
        static_cast<huxCuvidTestSession *>(session)->shownTimestamps.append(display->timestamp);
    }
    return 1;
}

int huxCuvidTestSession::copyFrame(int pictureIndex)
{
    CUVIDPROCPARAMS processing;
    std::memset(&processing, 0, sizeof processing);
    processing.progressive_frame = 1;
    unsigned long long pointer = 0;
    unsigned int pitch = 0;
    if (!step("cuvidMapVideoFrame64",
              cuvidMapVideoFrame64(decoder, pictureIndex, &pointer, &pitch, &processing)))
        return 0;
    const int height = alignedSize.height();
    const int bytes = (height + (height + 1) / 2) * int(pitch);
    // the last frame's memory takes the next one when only the last is kept
    if (keepAllFrames || frames.isEmpty())
        frames.append(Frame { pictureIndex, pitch, QByteArray() });
    Frame &frame = frames.last();
    frame.pictureIndex = pictureIndex;
    frame.pitch = pitch;
    frame.nv12.resize(bytes);
    const bool copied = step(
        "cuMemcpyDtoH", cuMemcpyDtoH_v2(frame.nv12.data(), pointer, size_t(frame.nv12.size())));
    const bool unmapped = step("cuvidUnmapVideoFrame64", cuvidUnmapVideoFrame64(decoder, pointer));
    if (!copied)
        frames.removeLast();
    return copied && unmapped ? 1 : 0;
}
