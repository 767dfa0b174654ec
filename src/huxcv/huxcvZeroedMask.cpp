#include "huxcvZeroedMask_p.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace huxcv {
namespace detail {

namespace {

// Storage of at least this many bytes is mapped and recycled; smaller
// storage comes from the heap.
constexpr std::size_t SmallestRecycledBytes = 64 * 1024;
// The most storage kept for reuse: the masks of one labelling of a few
// dozen regions at 1920 x 1080.
constexpr std::size_t MostKeptBytes = std::size_t(64) * 1024 * 1024;

// Released mask storage, kept for the next masks of the same size. Masks
// are made and released on any thread.
class StoragePool
{
public:
    // `bytes` of zeroed storage; null when there is no memory
    void *take(std::size_t bytes)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (auto kept = m_kept.rbegin(); kept != m_kept.rend(); ++kept) {
                if (kept->bytes == bytes) {
                    void *storage = kept->storage;
                    m_keptBytes -= bytes;
                    m_kept.erase(std::next(kept).base());
                    std::memset(storage, 0, bytes);
                    return storage;
                }
            }
        }
        // a fresh mapping is zero
        void *storage =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        return storage == MAP_FAILED ? nullptr : storage;
    }

    // keeps the storage for reuse, giving back the oldest kept storage
    // beyond the bound
    void give(void *storage, std::size_t bytes)
    {
        std::deque<Storage> dropped;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_kept.push_back({ storage, bytes });
            m_keptBytes += bytes;
            while (m_keptBytes > MostKeptBytes) {
                dropped.push_back(m_kept.front());
                m_keptBytes -= m_kept.front().bytes;
                m_kept.pop_front();
            }
        }
        for (const Storage &oldest : dropped)
            munmap(oldest.storage, oldest.bytes);
    }

private:
    struct Storage
    {
        void *storage;
        std::size_t bytes;
    };

    std::mutex m_mutex;
    std::deque<Storage> m_kept;
    std::size_t m_keptBytes = 0;
};

class ZeroedAllocator : public cv::MatAllocator
{
public:
    cv::UMatData *allocate(int dims, const int *sizes, int type, void *data, size_t *step,
                           cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        CV_Assert(data == nullptr);
        size_t total = CV_ELEM_SIZE(type);
        for (int i = dims - 1; i >= 0; --i) {
            if (step)
                step[i] = total;
            total *= size_t(sizes[i]);
        }
        const bool recycled = total >= SmallestRecycledBytes;
        void *storage = recycled ? m_pool.take(total) : std::calloc(total == 0 ? 1 : total, 1);
        if (!storage)
            CV_Error(cv::Error::StsNoMem, "no memory for a blob mask");
        auto *u = new cv::UMatData(this);
        u->data = u->origdata = static_cast<uchar *>(storage);
        u->size = total;
        return u;
    }

    bool allocate(cv::UMatData *u, cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        return u != nullptr;
    }

    void deallocate(cv::UMatData *u) const override
    {
        if (!u)
            return;
        if (u->size >= SmallestRecycledBytes)
            m_pool.give(u->origdata, u->size);
        else
            std::free(u->origdata);
        delete u;
    }

    // lives as long as the process, so that no matrix outlives it
    static ZeroedAllocator *instance()
    {
        static ZeroedAllocator *allocator = new ZeroedAllocator;
        return allocator;
    }

private:
    mutable StoragePool m_pool;
};

} // namespace

cv::Mat zeroedMask(const cv::Size &size)
{
    cv::Mat mask;
    mask.allocator = ZeroedAllocator::instance();
    mask.create(size, CV_8UC1);
    return mask;
}

} // namespace detail
} // namespace huxcv
