#include "huxMfxVpp.h"

#include "huxMfxCounters.h"
#include "huxMfxFrameConverter.h"
#include "huxMfxSurface.h"
#include "huxMfxTaskQueue.h"

#include <cstring>

namespace {

constexpr mfxU16 systemMemory = MFX_IOPATTERN_IN_SYSTEM_MEMORY | MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
constexpr int maximumSize = 4096;

bool validFrame(const mfxFrameInfo &info)
{
    return info.Width > 0 && info.Height > 0 && info.Width % 16 == 0 && info.Height % 16 == 0
        && info.Width <= maximumSize && info.Height <= maximumSize && huxMfxSurface::cropFits(info);
}

bool sameFrameRate(const mfxFrameInfo &in, const mfxFrameInfo &out)
{
    if (!in.FrameRateExtD || !out.FrameRateExtD)
        return true;
    return mfxU64(in.FrameRateExtN) * out.FrameRateExtD
        == mfxU64(out.FrameRateExtN) * in.FrameRateExtD;
}

// A surface's crop rectangle, or the configured one when the surface has none.
mfxFrameSurface1 withCrop(const mfxFrameSurface1 &surface, const mfxFrameInfo &configured)
{
    mfxFrameSurface1 cropped = surface;
    if (!huxMfxSurface::cropFits(cropped.Info)) {
        cropped.Info.CropX = configured.CropX;
        cropped.Info.CropY = configured.CropY;
        cropped.Info.CropW = configured.CropW;
        cropped.Info.CropH = configured.CropH;
    }
    return cropped;
}

void fillConfigurable(mfxFrameInfo *info)
{
    info->FourCC = info->Width = info->Height = 1;
    info->CropX = info->CropY = info->CropW = info->CropH = 1;
    info->FrameRateExtN = info->FrameRateExtD = 1;
    info->PicStruct = 1;
}

} // namespace

huxMfxVpp::huxMfxVpp(huxMfxTaskQueue &tasks, const huxMfxSwitches &switches)
    : m_tasks(tasks)
    , m_switches(switches)
{ }

huxMfxVpp::~huxMfxVpp()
{
    if (m_initialized)
        close();
}

mfxStatus huxMfxVpp::query(const mfxVideoParam *in, mfxVideoParam *out)
{
    if (!out)
        return MFX_ERR_NULL_PTR;
    if (!in) {
        // which fields can be configured at all
        std::memset(&out->vpp, 0, sizeof(out->vpp));
        fillConfigurable(&out->vpp.In);
        fillConfigurable(&out->vpp.Out);
        out->IOPattern = 1;
        out->AsyncDepth = 1;
        return MFX_ERR_NONE;
    }
    if (in != out) {
        out->vpp = in->vpp;
        out->IOPattern = in->IOPattern;
        out->AsyncDepth = in->AsyncDepth;
        out->Protected = in->Protected;
    }
    return validate(in) == MFX_ERR_NONE ? MFX_ERR_NONE : MFX_ERR_UNSUPPORTED;
}

mfxStatus huxMfxVpp::queryIOSurf(const mfxVideoParam *params, mfxFrameAllocRequest request[2])
{
    if (!params || !request)
        return MFX_ERR_NULL_PTR;
    const mfxStatus status = validate(params);
    if (status != MFX_ERR_NONE)
        return status;

    const mfxU16 depth = params->AsyncDepth ? params->AsyncDepth : 1;
    std::memset(request, 0, 2 * sizeof(mfxFrameAllocRequest));
    request[0].Info = params->vpp.In;
    request[0].Type =
        MFX_MEMTYPE_FROM_VPPIN | MFX_MEMTYPE_SYSTEM_MEMORY | MFX_MEMTYPE_EXTERNAL_FRAME;
    request[1].Info = params->vpp.Out;
    request[1].Type =
        MFX_MEMTYPE_FROM_VPPOUT | MFX_MEMTYPE_SYSTEM_MEMORY | MFX_MEMTYPE_EXTERNAL_FRAME;
    for (int i = 0; i < 2; ++i)
        request[i].NumFrameMin = request[i].NumFrameSuggested = depth;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxVpp::init(const mfxVideoParam *params)
{
    if (m_initialized)
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    const mfxStatus status = validate(params);
    if (status != MFX_ERR_NONE)
        return status;
    m_params = *params;
    m_params.NumExtParam = 0;
    m_params.ExtParam = nullptr;
    m_converter = std::make_shared<huxMfxFrameConverter>(huxMfxFrameConverter::Interpolate);
    m_busyAnswersLeft = m_switches.deviceBusyAnswers;
    m_initialized = true;
    ++huxMfxCounters::liveVpps;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxVpp::reset(const mfxVideoParam *params)
{
    if (!m_initialized)
        return MFX_ERR_NOT_INITIALIZED;
    const mfxStatus status = validate(params);
    if (status != MFX_ERR_NONE)
        return status;
    const mfxFrameInfo &in = params->vpp.In;
    const mfxFrameInfo &out = params->vpp.Out;
    if (in.Width > m_params.vpp.In.Width || in.Height > m_params.vpp.In.Height
        || out.Width > m_params.vpp.Out.Width || out.Height > m_params.vpp.Out.Height
        || in.FourCC != m_params.vpp.In.FourCC || out.FourCC != m_params.vpp.Out.FourCC)
        return MFX_ERR_INCOMPATIBLE_VIDEO_PARAM;
    m_params.vpp = params->vpp;
    m_busyAnswersLeft = m_switches.deviceBusyAnswers;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxVpp::close()
{
    if (!m_initialized)
        return MFX_ERR_NOT_INITIALIZED;
    m_tasks.completeAll(); // the caller frees its surfaces next
    m_converter.reset();
    m_initialized = false;
    --huxMfxCounters::liveVpps;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxVpp::runFrameAsync(mfxFrameSurface1 *in, mfxFrameSurface1 *out,
                                   mfxSyncPoint *syncPoint)
{
    if (!m_initialized)
        return MFX_ERR_NOT_INITIALIZED;
    if (!out || !syncPoint)
        return MFX_ERR_NULL_PTR;
    *syncPoint = nullptr;
    if (!in)
        return MFX_ERR_MORE_DATA; // nothing is held back for a drain
    if (out->Data.Locked)
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    if (in->Info.FourCC != m_params.vpp.In.FourCC || out->Info.FourCC != m_params.vpp.Out.FourCC)
        return MFX_ERR_INVALID_VIDEO_PARAM;

    const mfxFrameSurface1 input = withCrop(*in, m_params.vpp.In);
    const mfxFrameSurface1 output = withCrop(*out, m_params.vpp.Out);
    const huxMfxImage source = huxMfxSurface::croppedImage(input);
    const huxMfxImage destination = huxMfxSurface::croppedImage(output);
    if (!source.isValid() || !destination.isValid())
        return MFX_ERR_UNDEFINED_BEHAVIOR;

    if (m_busyAnswersLeft > 0) {
        --m_busyAnswersLeft;
        return MFX_WRN_DEVICE_BUSY;
    }

    out->Info.CropX = output.Info.CropX;
    out->Info.CropY = output.Info.CropY;
    out->Info.CropW = output.Info.CropW;
    out->Info.CropH = output.Info.CropH;
    out->Info.PicStruct = in->Info.PicStruct;
    out->Data.TimeStamp = in->Data.TimeStamp;
    out->Data.FrameOrder = in->Data.FrameOrder;
    out->Data.Corrupted = in->Data.Corrupted;

    std::shared_ptr<huxMfxFrameConverter> converter = m_converter;
    *syncPoint = m_tasks.submit({ in, out }, [converter, source, destination]() {
        converter->convert(source, destination);
    });
    m_busyAnswersLeft = m_switches.deviceBusyAnswers;
    ++huxMfxCounters::framesProcessed;
    return MFX_ERR_NONE;
}

mfxStatus huxMfxVpp::validate(const mfxVideoParam *params)
{
    if (!params)
        return MFX_ERR_NULL_PTR;
    if (params->IOPattern != systemMemory)
        return MFX_ERR_INVALID_VIDEO_PARAM;
    const mfxFrameInfo &in = params->vpp.In;
    const mfxFrameInfo &out = params->vpp.Out;
    if (in.FourCC != MFX_FOURCC_NV12
        || (out.FourCC != MFX_FOURCC_RGB4 && out.FourCC != MFX_FOURCC_NV12))
        return MFX_ERR_INVALID_VIDEO_PARAM;
    if (!validFrame(in) || !validFrame(out))
        return MFX_ERR_INVALID_VIDEO_PARAM;
    // neither deinterlacing nor frame-rate conversion is offered
    if (in.PicStruct != out.PicStruct || !sameFrameRate(in, out))
        return MFX_ERR_UNSUPPORTED;
    return MFX_ERR_NONE;
}
