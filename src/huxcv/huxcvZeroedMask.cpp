#include "huxcvZeroedMask_p.h"

#include "huxcvLogging.h"

#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>

namespace huxcv {
namespace detail {

namespace {

std::size_t pageBytes()
{
    static const std::size_t bytes = std::size_t(sysconf(_SC_PAGESIZE));
    return bytes;
}

std::size_t roundUpToPages(std::size_t bytes)
{
    const std::size_t page = pageBytes();
    return (bytes + page - 1) / page * page;
}

// Masks start on this alignment, as OpenCV's own allocations do.
constexpr std::size_t MaskAlignment = 64;
// Blocks kept for reuse once all their masks are released; the oldest
// beyond these is given back to the system.
constexpr std::size_t MostIdleBlocks = 4;
// The memory an idle block keeps for the next call at most: a block whose
// last masks took more gives all of it back when it goes idle.
constexpr std::size_t MostKeptIdleBytes = std::size_t(64) << 20;
// The page flags of mincore() kept from call to call on a thread at most:
// those of a thousand masks at 1920 x 1080.
constexpr std::size_t MostKeptResidencyBytes = std::size_t(1) << 20;
// Slots of a new block at least, so that a scene whose number of regions
// varies from frame to frame keeps its block.
constexpr std::size_t FewestSlots = 16;

// Reserved address space for the masks of one call, one slot per mask.
// A slot is twice a mask's size and a little more: its "hot page", at a
// mask's size from the slot's start, is where every mask placed in the slot
// has the first of its written rows, whichever row that is, so the extent
// of the mask around it always lies inside the slot.
struct MaskBlock
{
    uchar *base = nullptr;
    std::size_t maskBytes = 0;
    std::size_t slotBytes = 0;
    std::size_t slotCount = 0;
    // the slots the last use handed out lie below this one: only these may
    // hold bytes that are not 0
    std::size_t usedSlots = 0;
    // the pages the last use's masks were written on
    std::size_t usedPages = 0;
    std::atomic<std::size_t> liveMasks { 0 };

    std::size_t hotOffset() const { return roundUpToPages(maskBytes); }
    std::size_t bytes() const { return slotCount * slotBytes; }
};

MaskBlock *mapBlock(std::size_t maskBytes, std::size_t slotCount)
{
    auto *block = new MaskBlock;
    block->maskBytes = maskBytes;
    block->slotBytes = roundUpToPages(maskBytes) + roundUpToPages(maskBytes + MaskAlignment);
    block->slotCount = slotCount;
    // only the pages written take memory: reserve no swap for the rest
    void *base = mmap(nullptr, block->bytes(), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED) {
        qCWarning(lcHuxCv) << "cannot reserve" << block->bytes() << "bytes for" << slotCount
                           << "blob masks:" << std::strerror(errno);
        delete block;
        return nullptr;
    }
    // a huge page would be cleared whole on the first write into it
    madvise(base, block->bytes(), MADV_NOHUGEPAGE);
    block->base = static_cast<uchar *>(base);
    return block;
}

void unmapBlock(MaskBlock *block)
{
    munmap(block->base, block->bytes());
    delete block;
}

// Gives the block room for `slotCount` masks, keeping its pages where they are
// in it (the block may move).
bool growBlock(MaskBlock &block, std::size_t slotCount)
{
    void *base = mremap(block.base, block.bytes(), slotCount * block.slotBytes, MREMAP_MAYMOVE);
    if (base == MAP_FAILED) {
        qCWarning(lcHuxCv) << "cannot reserve" << slotCount * block.slotBytes << "bytes for"
                           << slotCount << "blob masks:" << std::strerror(errno);
        return false;
    }
    block.base = static_cast<uchar *>(base);
    block.slotCount = slotCount;
    return true;
}

// The blocks whose masks are all released, kept for the next masks of the
// same size. Masks are made and released on any thread.
class BlockPool
{
public:
    // A block of `maskBytes` masks with at least `slotCount` slots, owned by the
    // caller until its masks are released; null when there is no memory.
    MaskBlock *take(std::size_t maskBytes, std::size_t slotCount)
    {
        MaskBlock *block = nullptr;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            for (auto idle = m_idle.rbegin(); idle != m_idle.rend(); ++idle) {
                if ((*idle)->maskBytes == maskBytes) {
                    block = *idle;
                    m_idle.erase(std::next(idle).base());
                    break;
                }
            }
        }
        if (block && block->slotCount < slotCount
            && !growBlock(*block, std::max(slotCount, 2 * block->slotCount))) {
            unmapBlock(block);
            return nullptr;
        }
        return block ? block : mapBlock(maskBytes, std::max(slotCount, FewestSlots));
    }

    void giveBack(MaskBlock *block)
    {
        // No mask of the block is left: what its masks took is given back
        // now rather than held until a call of the same size comes.
        if (block->usedPages * pageBytes() > MostKeptIdleBytes
            && madvise(block->base, block->usedSlots * block->slotBytes, MADV_DONTNEED) == 0) {
            block->usedSlots = 0;
            block->usedPages = 0;
        }
        MaskBlock *oldest = nullptr;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_idle.push_back(block);
            if (m_idle.size() > MostIdleBlocks) {
                oldest = m_idle.front();
                m_idle.pop_front();
            }
        }
        if (oldest)
            unmapBlock(oldest);
    }

    // lives as long as the process, like the masks' allocator
    static BlockPool &instance()
    {
        static BlockPool *pool = new BlockPool;
        return *pool;
    }

private:
    std::mutex m_mutex;
    std::deque<MaskBlock *> m_idle;
};

// The allocator of the masks placed in blocks: releasing a mask's storage
// hands its block back to the pool once the block's last mask is gone. The
// masks' own allocator stays OpenCV's default, so a mask that is created
// again takes ordinary storage.
class BlockMaskAllocator : public cv::MatAllocator
{
public:
    cv::UMatData *allocate(int dims, const int *sizes, int type, void *data, size_t *step,
                           cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return cv::Mat::getStdAllocator()->allocate(dims, sizes, type, data, step, flags, usage);
    }

    bool allocate(cv::UMatData *u, cv::AccessFlag, cv::UMatUsageFlags) const override
    {
        return u != nullptr;
    }

    void deallocate(cv::UMatData *u) const override
    {
        if (!u)
            return;
        auto *block = static_cast<MaskBlock *>(u->userdata);
        delete u;
        if (block->liveMasks.fetch_sub(1) == 1)
            BlockPool::instance().giveBack(block);
    }

    // A matrix of `size` on `data`, a mask of `block`.
    cv::Mat mask(const cv::Size &size, uchar *data, MaskBlock *block) const
    {
        cv::Mat mask(size, CV_8UC1, data);
        auto *u = new cv::UMatData(this);
        u->data = u->origdata = data;
        u->size = block->maskBytes;
        u->userdata = block;
        u->refcount = 1;
        mask.u = u;
        return mask;
    }

    // lives as long as the process, so that no matrix outlives it
    static const BlockMaskAllocator *instance()
    {
        static const BlockMaskAllocator *allocator = new BlockMaskAllocator;
        return allocator;
    }
};

// The resident flags of mincore(): bit 0 of each byte (the others are
// reserved).
constexpr std::uint64_t ResidentBits = 0x0101010101010101ull;

std::uint64_t residentWord(const unsigned char *flags, std::size_t i)
{
    std::uint64_t word;
    std::memcpy(&word, flags + i, sizeof word);
    return word & ResidentBits;
}

// The first page from `i` on, before `end`, that is resident (or `end`).
std::size_t nextResident(const unsigned char *flags, std::size_t i, std::size_t end)
{
    for (; i + 8 <= end; i += 8) {
        const std::uint64_t word = residentWord(flags, i);
        if (word != 0)
            return i + std::size_t(__builtin_ctzll(word) / 8);
    }
    while (i < end && (flags[i] & 1) == 0)
        ++i;
    return i;
}

// The first page from `i` on, before `end`, that is not resident (or `end`).
std::size_t nextAbsent(const unsigned char *flags, std::size_t i, std::size_t end)
{
    for (; i + 8 <= end; i += 8) {
        const std::uint64_t word = residentWord(flags, i) ^ ResidentBits;
        if (word != 0)
            return i + std::size_t(__builtin_ctzll(word) / 8);
    }
    while (i < end && (flags[i] & 1) != 0)
        ++i;
    return i;
}

std::size_t countResident(const unsigned char *flags, std::size_t i, std::size_t end)
{
    std::size_t count = 0;
    // the eight flags (0 or 1) of a word summed into its top byte, without
    // a population count instruction, which the baseline processor lacks
    for (; i + 8 <= end; i += 8)
        count += std::size_t((residentWord(flags, i) * ResidentBits) >> 56);
    for (; i < end; ++i)
        count += flags[i] & 1;
    return count;
}

std::atomic<bool> cleanAsIfSwapping { false };

// True when no page of the system is swapped out: then every page that
// mincore() does not report resident has never been written since it was
// last given back, and reads as 0.
bool noPageSwappedOut()
{
    struct sysinfo info;
    return !cleanAsIfSwapping && sysinfo(&info) == 0 && info.freeswap == info.totalswap;
}

// Clears the pages of a block that the next masks are written on and gives
// back the other pages that its last use (masks and what callers wrote into
// them) left in memory. Page ranges to give back are gathered across slots
// and given back together.
class BlockCleaner
{
public:
    BlockCleaner(MaskBlock &block, const unsigned char *resident, bool exact)
        : m_block(block)
        , m_resident(resident)
        , m_exact(exact)
        , m_page(pageBytes())
    { }

    ~BlockCleaner() { flush(); }

    // Slot `slot` of the last use: its pages from `windowBegin` to
    // `windowEnd` (block pages) will be written, the others must read 0.
    void cleanSlot(std::size_t slotBegin, std::size_t windowBegin, std::size_t windowEnd,
                   std::size_t slotEnd)
    {
        giveBackFrom(slotBegin, windowBegin);
        if (windowEnd > windowBegin) {
            flush();
            clear(windowBegin, windowEnd);
        }
        giveBackFrom(windowEnd, slotEnd);
    }

private:
    // Pages from `begin` to `end` that must read 0 afterwards.
    void giveBackFrom(std::size_t begin, std::size_t end)
    {
        if (m_exact)
            begin = nextResident(m_resident, begin, end);
        if (begin == end)
            return;
        if (m_pendingBegin == m_pendingEnd)
            m_pendingBegin = begin;
        m_pendingEnd = end;
    }

    void flush()
    {
        if (m_pendingBegin == m_pendingEnd)
            return;
        uchar *begin = m_block.base + m_pendingBegin * m_page;
        const std::size_t bytes = (m_pendingEnd - m_pendingBegin) * m_page;
        if (madvise(begin, bytes, MADV_DONTNEED) != 0)
            std::memset(begin, 0, bytes);
        m_pendingBegin = m_pendingEnd = 0;
    }

    // Clears the pages from `begin` to `end` that may hold bytes.
    void clear(std::size_t begin, std::size_t end)
    {
        if (!m_exact) {
            std::memset(m_block.base + begin * m_page, 0, (end - begin) * m_page);
            return;
        }
        for (std::size_t first = nextResident(m_resident, begin, end); first < end;) {
            const std::size_t last = nextAbsent(m_resident, first, end);
            std::memset(m_block.base + first * m_page, 0, (last - first) * m_page);
            first = nextResident(m_resident, last, end);
        }
    }

    MaskBlock &m_block;
    const unsigned char *m_resident;
    const bool m_exact;
    const std::size_t m_page;
    std::size_t m_pendingBegin = 0;
    std::size_t m_pendingEnd = 0;
};

// Chooses the slot of each mask, which needs `pagesOf[i]` pages from its
// slot's hot page on, and leaves the block as the masks need it. Masks
// that need the most pages get the slots that hold the most pages in
// memory, so a scene that keeps its regions from call to call finds the
// pages of each region's rows in memory wherever the region comes in the
// order of the blobs.
std::vector<std::size_t> prepareSlots(MaskBlock &block, const std::vector<std::size_t> &pagesOf)
{
    const std::size_t page = pageBytes();
    const std::size_t slotPages = block.slotBytes / page;
    const std::size_t hotPage = block.hotOffset() / page;
    const std::size_t count = pagesOf.size();
    const std::size_t lastSlots = block.usedSlots;

    // one byte per page of the slots: kept for the next call while small
    thread_local std::vector<unsigned char> resident;
    resident.resize(lastSlots * slotPages);
    bool exact = true;
    if (lastSlots > 0) {
        // swapped-out pages are not reported: only trust the answer when
        // nothing is swapped out after it
        exact = mincore(block.base, lastSlots * block.slotBytes, resident.data()) == 0
            && noPageSwappedOut();
        if (!exact)
            std::fill(resident.begin(), resident.end(), 0);
    }

    const std::size_t candidates = std::max(count, lastSlots);
    std::vector<std::size_t> residentOf(candidates, 0);
    for (std::size_t slot = 0; slot < lastSlots; ++slot)
        residentOf[slot] = countResident(resident.data(), slot * slotPages, (slot + 1) * slotPages);
    std::vector<std::size_t> slotOrder(candidates);
    std::iota(slotOrder.begin(), slotOrder.end(), 0);
    std::stable_sort(slotOrder.begin(), slotOrder.end(),
                     [&](std::size_t a, std::size_t b) { return residentOf[a] > residentOf[b]; });
    std::vector<std::size_t> maskOrder(count);
    std::iota(maskOrder.begin(), maskOrder.end(), 0);
    std::stable_sort(maskOrder.begin(), maskOrder.end(),
                     [&](std::size_t a, std::size_t b) { return pagesOf[a] > pagesOf[b]; });

    std::vector<std::size_t> slotOf(count);
    std::vector<std::size_t> pagesInSlot(candidates, 0);
    std::size_t usedSlots = 0;
    std::size_t usedPages = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t slot = slotOrder[k];
        slotOf[maskOrder[k]] = slot;
        pagesInSlot[slot] = pagesOf[maskOrder[k]];
        usedSlots = std::max(usedSlots, slot + 1);
        usedPages += pagesOf[maskOrder[k]];
    }

    {
        BlockCleaner cleaner(block, resident.data(), exact);
        for (std::size_t slot = 0; slot < lastSlots; ++slot) {
            const std::size_t begin = slot * slotPages;
            const std::size_t window = begin + hotPage;
            cleaner.cleanSlot(begin, window, window + pagesInSlot[slot], begin + slotPages);
        }
    }
    block.usedSlots = usedSlots;
    block.usedPages = usedPages;
    if (resident.capacity() > MostKeptResidencyBytes)
        std::vector<unsigned char>().swap(resident);
    return slotOf;
}

} // namespace

void setCleanAsIfSwapping(bool asIfSwapping)
{
    cleanAsIfSwapping = asIfSwapping;
}

bool makeZeroedMasks(const cv::Size &size, const std::vector<WrittenRows> &rows,
                     std::vector<cv::Mat> &masks)
{
    masks.clear();
    const std::size_t count = rows.size();
    if (count == 0)
        return true;
    const std::size_t cols = std::size_t(size.width);
    const std::size_t maskBytes = cols * std::size_t(size.height);
    if (maskBytes < pageBytes()) {
        for (std::size_t i = 0; i < count; ++i)
            masks.push_back(cv::Mat::zeros(size, CV_8UC1));
        return true;
    }

    MaskBlock *block = BlockPool::instance().take(maskBytes, count);
    if (!block)
        return false;
    std::vector<std::size_t> pagesOf(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t rowBytes = std::size_t(rows[i].last - rows[i].first + 1) * cols;
        pagesOf[i] = roundUpToPages(MaskAlignment + rowBytes) / pageBytes();
    }
    const std::vector<std::size_t> slotOf = prepareSlots(*block, pagesOf);
    block->liveMasks = count;
    const BlockMaskAllocator *allocator = BlockMaskAllocator::instance();
    masks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // the first written row starts within the first MaskAlignment bytes
        // of the slot's hot page
        const uchar *hot = block->base + slotOf[i] * block->slotBytes + block->hotOffset();
        const std::uintptr_t start =
            (std::uintptr_t(hot + MaskAlignment) - std::size_t(rows[i].first) * cols)
            & ~std::uintptr_t(MaskAlignment - 1);
        masks.push_back(allocator->mask(size, reinterpret_cast<uchar *>(start), block));
    }
    return true;
}

} // namespace detail
} // namespace huxcv
