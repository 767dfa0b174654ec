#pragma once

#include <ffnvcodec/dynlink_cuda.h>

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

// "Device memory": host memory owned by the stand-in, reached through
// CUdeviceptr values that are addresses in a private range and never host
// addresses. Every copy is checked against the allocation it falls in; a
// range that leaves its allocation, or touches no allocation, is refused with
// CUDA_ERROR_INVALID_VALUE. Addresses are never reused and allocations are
// kept apart by a gap, so use after free and overruns are caught too. The
// host storage of freed allocations is kept for a while and given to new
// allocations of the same size (decoded frames come and go at one size), so
// that a frame does not cost fresh pages; like the driver's memory, it is not
// cleared.
class huxCudaDeviceMemory
{
public:
    static huxCudaDeviceMemory &instance();

    CUresult allocate(CUcontext owner, size_t bytes, CUdeviceptr *pointer,
                      unsigned char **host = nullptr);
    // pointer must be the start of an allocation
    CUresult free(CUdeviceptr pointer);
    // frees what a destroyed context owned
    void releaseContext(CUcontext owner);

    CUresult copyToHost(void *destination, CUdeviceptr source, size_t bytes);
    CUresult copyFromHost(CUdeviceptr destination, const void *source, size_t bytes);
    CUresult copy2D(const CUDA_MEMCPY2D &copy);

    int liveAllocations() const;
    unsigned long long liveBytes() const;

private:
    struct Allocation
    {
        CUcontext owner;
        size_t size;
        std::unique_ptr<unsigned char[]> bytes;
    };

    struct Recycled
    {
        size_t size;
        std::unique_ptr<unsigned char[]> bytes;
    };
    static constexpr size_t maximumRecycled = 8;

    huxCudaDeviceMemory() = default;
    // the mutex must be held by both
    std::unique_ptr<unsigned char[]> takeRecycled(size_t bytes);
    void recycle(size_t bytes, std::unique_ptr<unsigned char[]> storage);

    // host address of [pointer, pointer + bytes), or null when the range
    // is not inside one allocation; the mutex must be held
    unsigned char *resolve(CUdeviceptr pointer, size_t bytes) const;
    // host addresses of a pitched 2D block on either side of a copy
    unsigned char *resolve2D(CUmemorytype type, const void *host, CUdeviceptr device, size_t x,
                             size_t y, size_t pitch, size_t width, size_t height) const;

    mutable std::mutex m_mutex;
    std::map<CUdeviceptr, Allocation> m_allocations;
    std::vector<Recycled> m_recycled; // oldest first
    CUdeviceptr m_nextAddress = 0x7d0000000000ull;
};
