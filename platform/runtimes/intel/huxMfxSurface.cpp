#include "huxMfxSurface.h"

#include "huxMfxCounters.h"

namespace {

huxMfxImage nv12Image(const mfxFrameData &data, int x, int y, int width, int height)
{
    huxMfxImage image;
    const mfxU32 pitch = huxMfxSurface::pitch(data);
    if (!data.Y || !data.UV || pitch < mfxU32(x + width))
        return image;
    image.format = AV_PIX_FMT_NV12;
    image.planes[0] = data.Y + size_t(y) * pitch + x;
    image.planes[1] = data.UV + size_t(y / 2) * pitch + (x & ~1);
    image.strides[0] = image.strides[1] = int(pitch);
    image.width = width;
    image.height = height;
    return image;
}

huxMfxImage rgb4Image(const mfxFrameData &data, int x, int y, int width, int height)
{
    huxMfxImage image;
    const mfxU32 pitch = huxMfxSurface::pitch(data);
    if (!data.B || pitch < mfxU32(x + width) * 4)
        return image;
    image.format = AV_PIX_FMT_BGRA; // RGB4 is B, G, R, A in memory
    image.planes[0] = data.B + size_t(y) * pitch + size_t(x) * 4;
    image.strides[0] = int(pitch);
    image.width = width;
    image.height = height;
    return image;
}

huxMfxImage imageOf(const mfxFrameSurface1 &surface, int x, int y, int width, int height)
{
    switch (surface.Info.FourCC) {
    case MFX_FOURCC_NV12:
        return nv12Image(surface.Data, x, y, width, height);
    case MFX_FOURCC_RGB4:
        return rgb4Image(surface.Data, x, y, width, height);
    default:
        return huxMfxImage();
    }
}

} // namespace

namespace huxMfxSurface {

mfxU32 pitch(const mfxFrameData &data)
{
    return (mfxU32(data.PitchHigh) << 16) | data.PitchLow;
}

huxMfxImage image(const mfxFrameSurface1 &surface)
{
    return imageOf(surface, 0, 0, surface.Info.Width, surface.Info.Height);
}

huxMfxImage croppedImage(const mfxFrameSurface1 &surface)
{
    const mfxFrameInfo &info = surface.Info;
    if (!cropFits(info))
        return huxMfxImage();
    return imageOf(surface, info.CropX, info.CropY, info.CropW, info.CropH);
}

bool cropFits(const mfxFrameInfo &info)
{
    return info.CropW > 0 && info.CropH > 0 && info.CropX + info.CropW <= info.Width
        && info.CropY + info.CropH <= info.Height;
}

void lock(mfxFrameSurface1 *surface)
{
    ++surface->Data.Locked;
    ++huxMfxCounters::surfaceLocks;
}

void unlock(mfxFrameSurface1 *surface)
{
    --surface->Data.Locked;
    --huxMfxCounters::surfaceLocks;
}

} // namespace huxMfxSurface
