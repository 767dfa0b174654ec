#include "huxcvZeroedMask_p.h"

#include "huxcvLogging.h"
#include "huxcvParallel_p.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>

// Linux 5.14 and later; older systems refuse it, which costs nothing.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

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
// Builds with AddressSanitizer cannot see into the blocks, which are not
// heap memory: there a released block is not reused but its pages are given
// back and its addresses stay reserved without access, so that a write
// through a mask kept past its release faults.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool ReuseBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool ReuseBlocks = false;
#else
constexpr bool ReuseBlocks = true;
#endif
#else
constexpr bool ReuseBlocks = true;
#endif

// Slots of a new block at least, so that a scene whose number of regions
// varies from frame to frame keeps its block.
constexpr std::size_t FewestSlots = 16;

std::atomic<bool> cleanAsIfSwapping { false };

// Reserved address space for the masks of one call, one slot per mask.
// A slot is twice a mask's size and a little more: its "hot page", at a
// mask's size from the slot's start, is where every mask placed in the slot
// has the first byte it writes, wherever that is in the mask, so the extent
// of the mask around it always lies inside the slot.
//
// What the block holds is known without asking the kernel between the
// release of its masks and the next call: each slot holds the pages from its
// hot page on that `keptPages` counts (they may hold bytes that are not 0),
// and every other page of the block reads 0 and takes no memory.
struct MaskBlock
{
    uchar *base = nullptr;
    std::size_t maskBytes = 0;
    std::size_t slotBytes = 0;
    std::size_t slotCount = 0;
    // per slot, the pages from the hot page on that may be in memory; the
    // slots from the first whose count is 0 on hold none
    std::vector<std::uint32_t> keptPages;
    // per slot, the first page of the mask placed in it by the last use
    // (slot pages), or NoMask: only there can callers have touched pages
    std::vector<std::uint32_t> maskPage;
    std::atomic<std::size_t> liveMasks { 0 };

    static constexpr std::uint32_t NoMask = UINT32_MAX;

    std::size_t hotOffset() const { return roundUpToPages(maskBytes); }
    std::size_t bytes() const { return slotCount * slotBytes; }
    std::size_t slotPages() const { return slotBytes / pageBytes(); }
    std::size_t hotPage() const { return hotOffset() / pageBytes(); }
    std::size_t keptBytes() const
    {
        return std::accumulate(keptPages.begin(), keptPages.end(), std::size_t(0)) * pageBytes();
    }
    // the slots before the last one that keeps pages
    std::size_t usedSlots() const
    {
        std::size_t used = keptPages.size();
        while (used > 0 && keptPages[used - 1] == 0)
            --used;
        return used;
    }
};

void warnNoReservation(std::size_t bytes, std::size_t slotCount, int error)
{
    qCWarning(lcHuxCv) << "cannot reserve" << bytes << "bytes for" << slotCount
                       << "blob masks:" << std::strerror(error);
}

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
        // read before anything else can set it
        const int error = errno;
        warnNoReservation(block->bytes(), slotCount, error);
        delete block;
        return nullptr;
    }
    // a huge page would be cleared whole on the first write into it
    madvise(base, block->bytes(), MADV_NOHUGEPAGE);
    block->base = static_cast<uchar *>(base);
    block->keptPages.assign(slotCount, 0);
    block->maskPage.assign(slotCount, MaskBlock::NoMask);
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
        const int error = errno;
        warnNoReservation(slotCount * block.slotBytes, slotCount, error);
        return false;
    }
    block.base = static_cast<uchar *>(base);
    block.slotCount = slotCount;
    block.keptPages.resize(slotCount, 0);
    block.maskPage.resize(slotCount, MaskBlock::NoMask);
    return true;
}

// Gives back the pages from `begin` to `end` (block pages), which read 0
// afterwards.
void giveBackPages(MaskBlock &block, std::size_t begin, std::size_t end)
{
    if (begin >= end)
        return;
    uchar *first = block.base + begin * pageBytes();
    const std::size_t bytes = (end - begin) * pageBytes();
    if (madvise(first, bytes, MADV_DONTNEED) != 0)
        std::memset(first, 0, bytes);
}

// Whether released masks may keep address space reserved: not where the
// reservation counts against a limit, an address-space limit of the process
// or the system's strict commit accounting, since a later allocation of the
// caller could then fail for address space that no mask uses.
bool reservationIsFree()
{
    struct rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        return false;
    static const bool strictCommit = [] {
        FILE *mode = std::fopen("/proc/sys/vm/overcommit_memory", "re");
        int value = 0;
        if (mode) {
            if (std::fscanf(mode, "%d", &value) != 1)
                value = 0;
            std::fclose(mode);
        }
        return value == 2;
    }();
    return !strictCommit;
}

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

// The last page before `end`, from `begin` on, that is resident, plus one
// (or `begin`).
std::size_t lastResidentEnd(const unsigned char *flags, std::size_t begin, std::size_t end)
{
    while (end > begin && (flags[end - 1] & 1) == 0)
        --end;
    return end;
}

// True when no page of the system is swapped out: then every page that
// mincore() does not report resident has never been touched since it was
// last given back, and reads as 0.
bool noPageSwappedOut()
{
    struct sysinfo info;
    return !cleanAsIfSwapping && sysinfo(&info) == 0 && info.freeswap == info.totalswap;
}

// The page flags of mincore() for the masks of a block, asked for many
// slots at once: a call of the kernel costs more than the pages it looks at.
class Residency
{
public:
    // Asks about pages before `endPage` (block pages) only.
    Residency(const MaskBlock &block, std::size_t endPage)
        : m_block(block)
        , m_endPage(endPage)
    {
        m_flags.resize(MostPagesAsked);
    }

    // The flags of the pages from `begin` to `end` (block pages, in
    // ascending order from call to call), or null when the kernel does not
    // tell.
    const unsigned char *flags(std::size_t begin, std::size_t end)
    {
        if (begin < m_begin || end > m_end) {
            m_begin = begin;
            m_end = std::min(std::max(begin + MostPagesAsked, end), m_endPage);
            if (m_flags.size() < m_end - m_begin)
                m_flags.resize(m_end - m_begin);
            m_known = mincore(m_block.base + m_begin * pageBytes(), (m_end - m_begin) * pageBytes(),
                              m_flags.data())
                == 0;
        }
        return m_known ? m_flags.data() + (begin - m_begin) : nullptr;
    }

private:
    // a flag per page: 64 KiB, kept from call to call on each thread
    static constexpr std::size_t MostPagesAsked = 65536;

    const MaskBlock &m_block;
    const std::size_t m_endPage;
    static thread_local std::vector<unsigned char> m_flags;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_known = false;
};

thread_local std::vector<unsigned char> Residency::m_flags;

// Gives back what the masks of a released block left in memory beyond the
// pages that the next masks can use: every page of each mask outside the
// pages kept from its slot's hot page on (what callers wrote or read
// elsewhere in their masks), and kept pages beyond `keepBytes`, from the
// last slots on. The kernel is asked about the masks' own pages, not the
// whole block, most of which no mask reaches.
void trimReleasedBlock(MaskBlock &block, std::size_t keepBytes)
{
    const std::size_t slotPages = block.slotPages();
    const std::size_t hotPage = block.hotPage();
    // the kept pages beyond the budget go back, from the last slots on
    std::size_t kept = 0;
    const std::size_t keepPages = keepBytes / pageBytes();
    std::size_t slotsWithMasks = 0;
    for (std::size_t slot = 0; slot < block.slotCount; ++slot) {
        std::uint32_t &pages = block.keptPages[slot];
        const std::uint32_t wanted = pages;
        if (kept + pages > keepPages) {
            pages = std::uint32_t(keepPages - std::min(kept, keepPages));
            const std::size_t hot = slot * slotPages + hotPage;
            giveBackPages(block, hot + pages, hot + wanted);
        }
        kept += pages;
        if (block.maskPage[slot] != MaskBlock::NoMask)
            slotsWithMasks = slot + 1;
    }

    // a mask starts inside a page and ends inside another
    const std::size_t maskPages = roundUpToPages(block.maskBytes) / pageBytes() + 1;
    // swapped-out pages are not reported: only trust the answer when
    // nothing is swapped out
    const bool trustResidency = noPageSwappedOut();
    const auto trimSlots = [&](const cv::Range &slotRange) {
        Residency residency(block, std::size_t(slotRange.end) * slotPages);
        const auto giveBackTouched = [&](std::size_t begin, std::size_t end,
                                         const unsigned char *flags) {
            if (flags) {
                const std::size_t first = nextResident(flags, 0, end - begin);
                end = begin + lastResidentEnd(flags, first, end - begin);
                begin += first;
            }
            giveBackPages(block, begin, end);
        };
        for (int slot = slotRange.start; slot < slotRange.end; ++slot) {
            std::uint32_t &maskPage = block.maskPage[std::size_t(slot)];
            if (maskPage == MaskBlock::NoMask)
                continue;
            const std::size_t slotBegin = std::size_t(slot) * slotPages;
            const std::size_t hot = slotBegin + hotPage;
            const std::size_t begin = slotBegin + maskPage;
            const std::size_t end = std::min(begin + maskPages, slotBegin + slotPages);
            maskPage = MaskBlock::NoMask;
            const unsigned char *flags = trustResidency ? residency.flags(begin, end) : nullptr;
            giveBackTouched(begin, hot, flags);
            const std::size_t keptEnd = std::min(hot + block.keptPages[std::size_t(slot)], end);
            giveBackTouched(keptEnd, end, flags ? flags + (keptEnd - begin) : nullptr);
        }
    };
    // Asking the kernel walks the page table entries of every mask: over
    // many masks, that is worth other threads' help.
    constexpr double LeastEntriesPerPart = 8192;
    forEachPart(cv::Range(0, int(slotsWithMasks)), double(slotsWithMasks * maskPages),
                LeastEntriesPerPart, trimSlots);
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
                    m_keptBytes -= block->keptBytes();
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
        if (block)
            return block;
        // Where reserving address space is free and blocks are reused, a
        // new block has room for the most masks a call makes: growing it
        // later moves it, which costs more than the faults of all its pages.
        // (Without reuse, every released block keeps its addresses.)
        const std::size_t roomFor =
            ReuseBlocks && reservationIsFree() ? mostMasksPerCall(maskBytes) : FewestSlots;
        return mapBlock(maskBytes, std::max(slotCount, roomFor));
    }

    // No mask of the block is left: what its masks took beyond what the
    // next call can use is given back now rather than held until a call of
    // the same size comes, and the idle blocks together keep at most
    // MostKeptIdleBytes. The newest block is kept first.
    void giveBack(MaskBlock *block)
    {
        if (!ReuseBlocks) {
            // the pages go back; the addresses stay reserved, so that they
            // are not handed out again, and lose their access
            if (madvise(block->base, block->bytes(), MADV_DONTNEED) != 0
                || mprotect(block->base, block->bytes(), PROT_NONE) != 0)
                munmap(block->base, block->bytes());
            delete block;
            return;
        }
        if (!reservationIsFree()) {
            unmapBlock(block);
            return;
        }
        trimReleasedBlock(*block, MostKeptIdleBytes);
        std::vector<MaskBlock *> dropped;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_idle.push_back(block);
            m_keptBytes += block->keptBytes();
            while (m_idle.size() > 1
                   && (m_idle.size() > MostIdleBlocks || m_keptBytes > MostKeptIdleBytes)) {
                m_keptBytes -= m_idle.front()->keptBytes();
                dropped.push_back(m_idle.front());
                m_idle.pop_front();
            }
        }
        for (MaskBlock *oldest : dropped)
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
    // the pages the idle blocks keep, in bytes
    std::size_t m_keptBytes = 0;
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

// Pages of a block that no mask has taken since they were given back.
struct PageRange
{
    uchar *first;
    std::size_t bytes;
};

// Has the kernel bring in `ranges`, which read 0 before and after: a call
// per range costs less than the faults of the first writes into its pages,
// and many ranges are brought in on OpenCV's threads. Where the system does
// not know how, the first writes bring them in.
void bringInPages(const std::vector<PageRange> &ranges)
{
    const auto bringIn = [&](const cv::Range &part) {
        for (int i = part.start; i < part.end; ++i) {
            const PageRange &range = ranges[std::size_t(i)];
            if (madvise(range.first, range.bytes, MADV_POPULATE_WRITE) != 0)
                return;
        }
    };
    // a call of the kernel costs about as much as bringing in a page
    constexpr double LeastRangesPerPart = 64;
    forEachPart(cv::Range(0, int(ranges.size())), double(ranges.size()), LeastRangesPerPart,
                bringIn);
}

// Chooses the slot of each mask, which needs `pagesOf[i]` pages from its
// slot's hot page on, and leaves the block as the masks need it. Masks
// that need the most pages get the slots that keep the most pages, so a
// scene that keeps its regions from call to call finds the pages of each
// region's rows in memory wherever the region comes in the order of the
// blobs. A slot's kept pages are to be cleared, also those beyond what its
// new mask needs (`stale[i]` for mask i): clearing a page costs far less
// than the fault that takes a page given back into memory again, and the
// pages kept are bounded when the masks are released.
std::vector<std::size_t> prepareSlots(MaskBlock &block, const std::vector<std::size_t> &pagesOf,
                                      std::vector<StaleBytes> &stale)
{
    const std::size_t page = pageBytes();
    const std::size_t slotPages = block.slotPages();
    const std::size_t hotPage = block.hotPage();
    const std::size_t count = pagesOf.size();
    const std::size_t lastSlots = block.usedSlots();

    const std::size_t candidates = std::max(count, lastSlots);
    std::vector<std::size_t> slotOrder(candidates);
    std::iota(slotOrder.begin(), slotOrder.end(), 0);
    std::stable_sort(slotOrder.begin(), slotOrder.end(), [&](std::size_t a, std::size_t b) {
        return block.keptPages[a] > block.keptPages[b];
    });
    std::vector<std::size_t> maskOrder(count);
    std::iota(maskOrder.begin(), maskOrder.end(), 0);
    std::stable_sort(maskOrder.begin(), maskOrder.end(),
                     [&](std::size_t a, std::size_t b) { return pagesOf[a] > pagesOf[b]; });

    std::vector<std::size_t> slotOf(count);
    std::vector<PageRange> newPages;
    stale.assign(count, StaleBytes());
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t slot = slotOrder[k];
        slotOf[maskOrder[k]] = slot;
        std::uint32_t &kept = block.keptPages[slot];
        uchar *hot = block.base + (slot * slotPages + hotPage) * page;
        stale[maskOrder[k]] = { hot, kept * page };
        const std::uint32_t needed = std::uint32_t(pagesOf[maskOrder[k]]);
        if (needed > kept) {
            newPages.push_back({ hot + kept * page, (needed - kept) * page });
            kept = needed;
        }
    }
    bringInPages(newPages);
    // slots that no mask takes now keep their pages as they are: no mask
    // reaches into them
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
    std::vector<StaleBytes> stale;
    if (!makeMasksToClear(size, rows, masks, stale))
        return false;
    for (StaleBytes &bytes : stale)
        bytes.clear();
    return true;
}

bool makeMasksToClear(const cv::Size &size, const std::vector<WrittenRows> &rows,
                      std::vector<cv::Mat> &masks, std::vector<StaleBytes> &stale)
{
    masks.clear();
    stale.clear();
    const std::size_t count = rows.size();
    if (count == 0)
        return true;
    const std::size_t cols = std::size_t(size.width);
    const std::size_t maskBytes = cols * std::size_t(size.height);
    if (maskBytes < pageBytes()) {
        for (std::size_t i = 0; i < count; ++i)
            masks.push_back(cv::Mat::zeros(size, CV_8UC1));
        stale.resize(count);
        return true;
    }

    MaskBlock *block = BlockPool::instance().take(maskBytes, count);
    if (!block)
        return false;
    // the offsets in a mask of the first and the last byte its maker writes
    const auto byteAt = [cols](int row, int column) {
        const int lastColumn = int(cols) - 1;
        return std::size_t(row) * cols + std::size_t(std::clamp(column, 0, lastColumn));
    };
    std::vector<std::size_t> firstByte(count);
    std::vector<std::size_t> pagesOf(count);
    for (std::size_t i = 0; i < count; ++i) {
        firstByte[i] = byteAt(rows[i].first, rows[i].firstColumn);
        const std::size_t lastByte = byteAt(rows[i].last, rows[i].lastColumn);
        pagesOf[i] = roundUpToPages(MaskAlignment + lastByte - firstByte[i] + 1) / pageBytes();
    }
    const std::vector<std::size_t> slotOf = prepareSlots(*block, pagesOf, stale);
    block->liveMasks = count;
    const BlockMaskAllocator *allocator = BlockMaskAllocator::instance();
    masks.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // the first written byte lies within the first MaskAlignment bytes
        // of the slot's hot page
        const uchar *hot = block->base + slotOf[i] * block->slotBytes + block->hotOffset();
        const std::uintptr_t start = (std::uintptr_t(hot + MaskAlignment) - firstByte[i])
            & ~std::uintptr_t(MaskAlignment - 1);
        const uchar *slotBase = block->base + slotOf[i] * block->slotBytes;
        block->maskPage[slotOf[i]] =
            std::uint32_t((start - std::uintptr_t(slotBase)) / pageBytes());
        masks.push_back(allocator->mask(size, reinterpret_cast<uchar *>(start), block));
    }
    return true;
}

} // namespace detail
} // namespace huxcv
