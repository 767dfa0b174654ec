#include "quickSyncSurfacePool.h"

#include <new>

namespace {

size_t bytesPerSurface(quickSyncSurfacePool::Layout layout, size_t width, size_t height)
{
    // NV12: a luma plane and a half-height plane of interleaved chroma
    return layout == quickSyncSurfacePool::Nv12 ? width * height * 12 / 8 : width * height * 4;
}

void describePixels(quickSyncSurfacePool::Layout layout, mfxU16 width, mfxU16 height, mfxU8 *start,
                    mfxFrameData *data)
{
    if (layout == quickSyncSurfacePool::Nv12) {
        data->Y = start;
        data->UV = start + size_t(width) * height;
        data->V = data->UV + 1;
        data->Pitch = width;
    } else {
        data->B = start;
        data->G = start + 1;
        data->R = start + 2;
        data->A = start + 3;
        data->Pitch = mfxU16(width * 4);
    }
}

} // namespace

quickSyncSurfacePool::quickSyncSurfacePool() = default;

quickSyncSurfacePool::~quickSyncSurfacePool() = default;

bool quickSyncSurfacePool::allocate(Layout layout, const mfxFrameAllocRequest &request,
                                    const mfxFrameInfo &info, mfxU16 count)
{
    clear();
    const mfxU16 width = request.Info.Width;
    const mfxU16 height = request.Info.Height;
    const size_t surfaceBytes = bytesPerSurface(layout, width, height);
    if (count == 0 || surfaceBytes == 0)
        return false;
    m_memory.reset(new (std::nothrow) mfxU8[surfaceBytes * count]);
    if (!m_memory)
        return false;

    m_surfaces.assign(count, mfxFrameSurface1 {});
    for (mfxU16 i = 0; i < count; ++i) {
        mfxFrameSurface1 &surface = m_surfaces[i];
        surface.Info = info;
        describePixels(layout, width, height, m_memory.get() + surfaceBytes * i, &surface.Data);
    }
    m_surfaceSize = QSize(width, height);
    return true;
}

void quickSyncSurfacePool::clear()
{
    m_surfaces.clear();
    m_memory.reset();
    m_surfaceSize = QSize();
}

int quickSyncSurfacePool::freeIndex() const
{
    for (size_t i = 0; i < m_surfaces.size(); ++i) {
        if (m_surfaces[i].Data.Locked == 0)
            return int(i);
    }
    return MFX_ERR_NOT_FOUND;
}
