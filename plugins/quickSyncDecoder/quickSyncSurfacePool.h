#pragma once

#include <mfx/mfxstructures.h>

#include <QSize>

#include <memory>
#include <vector>

/*!
 * Frame surfaces in system memory whose pixels share one block: NV12
 * surfaces for the decoder, RGB4 (bytes B, G, R, A) surfaces for the video
 * processing. Each surface is sized as the SDK's allocation request asks and
 * rows are packed (pitch = width for NV12, width * 4 for RGB4).
 *
 * The SDK locks a surface while it works on it; free the pool only after
 * the component that uses it has been closed.
 */
class quickSyncSurfacePool
{
public:
    enum Layout { Nv12, Rgb4 };

    quickSyncSurfacePool();
    ~quickSyncSurfacePool();

    /*!
     * Lays out count surfaces of the request's width and height, each
     * describing its pixels with info. False, and an empty pool, when the
     * memory cannot be had.
     */
    bool allocate(Layout layout, const mfxFrameAllocRequest &request, const mfxFrameInfo &info,
                  mfxU16 count);
    void clear();

    //! The index of the first surface the SDK does not hold, MFX_ERR_NOT_FOUND when there is none.
    int freeIndex() const;
    mfxFrameSurface1 *surface(int index) { return &m_surfaces[size_t(index)]; }
    //! Width and height of every surface, as the allocation request gave them.
    QSize surfaceSize() const { return m_surfaceSize; }

private:
    Q_DISABLE_COPY(quickSyncSurfacePool)

    std::unique_ptr<mfxU8[]> m_memory;
    std::vector<mfxFrameSurface1> m_surfaces;
    QSize m_surfaceSize;
};
