#include "huxCudaDeviceMemory.h"

#include "huxCudaResults.h"

#include <cstring>

namespace {

constexpr CUdeviceptr allocationAlignment = 256;
// unused addresses between two allocations
constexpr CUdeviceptr allocationGap = 64 * 1024;

CUdeviceptr roundUp(CUdeviceptr value, CUdeviceptr alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// offset of the first byte and length of a pitched block of rows;
// false on overflow
bool pitchedSpan(size_t x, size_t y, size_t pitch, size_t width, size_t height, size_t *offset,
                 size_t *length)
{
    size_t rows = 0;
    size_t lastRow = 0;
    return !__builtin_mul_overflow(y, pitch, &rows) && !__builtin_add_overflow(rows, x, offset)
        && !__builtin_mul_overflow(height - 1, pitch, &lastRow)
        && !__builtin_add_overflow(lastRow, width, length);
}

} // namespace

huxCudaDeviceMemory &huxCudaDeviceMemory::instance()
{
    static huxCudaDeviceMemory memory;
    return memory;
}

CUresult huxCudaDeviceMemory::allocate(CUcontext owner, size_t bytes, CUdeviceptr *pointer,
                                       unsigned char **host)
{
    if (bytes == 0)
        return huxCudaResult::InvalidValue;
    std::lock_guard<std::mutex> locker(m_mutex);
    std::unique_ptr<unsigned char[]> storage = takeRecycled(bytes);
    if (!storage)
        storage.reset(new (std::nothrow) unsigned char[bytes]);
    if (!storage)
        return huxCudaResult::OutOfMemory;
    const CUdeviceptr address = m_nextAddress;
    m_nextAddress = roundUp(address + bytes + allocationGap, allocationAlignment);
    if (host)
        *host = storage.get();
    m_allocations.emplace(address, Allocation { owner, bytes, std::move(storage) });
    *pointer = address;
    return CUDA_SUCCESS;
}

CUresult huxCudaDeviceMemory::free(CUdeviceptr pointer)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    const auto found = m_allocations.find(pointer);
    if (found == m_allocations.end())
        return huxCudaResult::InvalidValue;
    recycle(found->second.size, std::move(found->second.bytes));
    m_allocations.erase(found);
    return CUDA_SUCCESS;
}

std::unique_ptr<unsigned char[]> huxCudaDeviceMemory::takeRecycled(size_t bytes)
{
    for (auto it = m_recycled.begin(); it != m_recycled.end(); ++it) {
        if (it->size == bytes) {
            std::unique_ptr<unsigned char[]> storage = std::move(it->bytes);
            m_recycled.erase(it);
            return storage;
        }
    }
    return nullptr;
}

void huxCudaDeviceMemory::recycle(size_t bytes, std::unique_ptr<unsigned char[]> storage)
{
    if (m_recycled.size() == maximumRecycled)
        m_recycled.erase(m_recycled.begin()); // the oldest goes
    m_recycled.push_back(Recycled { bytes, std::move(storage) });
}

void huxCudaDeviceMemory::releaseContext(CUcontext owner)
{
    std::lock_guard<std::mutex> locker(m_mutex);
    for (auto it = m_allocations.begin(); it != m_allocations.end();) {
        if (it->second.owner == owner)
            it = m_allocations.erase(it);
        else
            ++it;
    }
}

unsigned char *huxCudaDeviceMemory::resolve(CUdeviceptr pointer, size_t bytes) const
{
    auto found = m_allocations.upper_bound(pointer);
    if (found == m_allocations.begin())
        return nullptr;
    --found;
    const size_t offset = pointer - found->first;
    const Allocation &allocation = found->second;
    if (offset >= allocation.size || bytes > allocation.size - offset)
        return nullptr;
    return allocation.bytes.get() + offset;
}

CUresult huxCudaDeviceMemory::copyToHost(void *destination, CUdeviceptr source, size_t bytes)
{
    if (bytes == 0)
        return CUDA_SUCCESS;
    if (!destination)
        return huxCudaResult::InvalidValue;
    std::lock_guard<std::mutex> locker(m_mutex);
    const unsigned char *from = resolve(source, bytes);
    if (!from)
        return huxCudaResult::InvalidValue;
    std::memcpy(destination, from, bytes);
    return CUDA_SUCCESS;
}

CUresult huxCudaDeviceMemory::copyFromHost(CUdeviceptr destination, const void *source,
                                           size_t bytes)
{
    if (bytes == 0)
        return CUDA_SUCCESS;
    if (!source)
        return huxCudaResult::InvalidValue;
    std::lock_guard<std::mutex> locker(m_mutex);
    unsigned char *to = resolve(destination, bytes);
    if (!to)
        return huxCudaResult::InvalidValue;
    std::memcpy(to, source, bytes);
    return CUDA_SUCCESS;
}

unsigned char *huxCudaDeviceMemory::resolve2D(CUmemorytype type, const void *host,
                                              CUdeviceptr device, size_t x, size_t y, size_t pitch,
                                              size_t width, size_t height) const
{
    size_t offset = 0;
    size_t length = 0;
    if (!pitchedSpan(x, y, pitch, width, height, &offset, &length))
        return nullptr;
    if (type == CU_MEMORYTYPE_HOST)
        return host ? static_cast<unsigned char *>(const_cast<void *>(host)) + offset : nullptr;
    CUdeviceptr start = 0;
    if (__builtin_add_overflow(device, offset, &start))
        return nullptr;
    return resolve(start, length);
}

CUresult huxCudaDeviceMemory::copy2D(const CUDA_MEMCPY2D &copy)
{
    for (const CUmemorytype type : { copy.srcMemoryType, copy.dstMemoryType }) {
        if (type == CU_MEMORYTYPE_ARRAY)
            return huxCudaResult::NotSupported;
        if (type != CU_MEMORYTYPE_HOST && type != CU_MEMORYTYPE_DEVICE)
            return huxCudaResult::InvalidValue;
    }
    if (copy.WidthInBytes == 0 || copy.Height == 0)
        return CUDA_SUCCESS;
    if (copy.Height > 1 && (copy.srcPitch < copy.WidthInBytes || copy.dstPitch < copy.WidthInBytes))
        return huxCudaResult::InvalidValue;

    std::lock_guard<std::mutex> locker(m_mutex);
    const unsigned char *from =
        resolve2D(copy.srcMemoryType, copy.srcHost, copy.srcDevice, copy.srcXInBytes, copy.srcY,
                  copy.srcPitch, copy.WidthInBytes, copy.Height);
    unsigned char *to =
        resolve2D(copy.dstMemoryType, copy.dstHost, copy.dstDevice, copy.dstXInBytes, copy.dstY,
                  copy.dstPitch, copy.WidthInBytes, copy.Height);
    if (!from || !to)
        return huxCudaResult::InvalidValue;
    for (size_t row = 0; row < copy.Height; ++row)
        std::memmove(to + row * copy.dstPitch, from + row * copy.srcPitch, copy.WidthInBytes);
    return CUDA_SUCCESS;
}

int huxCudaDeviceMemory::liveAllocations() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    return static_cast<int>(m_allocations.size());
}

unsigned long long huxCudaDeviceMemory::liveBytes() const
{
    std::lock_guard<std::mutex> locker(m_mutex);
    unsigned long long total = 0;
    for (const auto &entry : m_allocations)
        total += entry.second.size;
    return total;
}
