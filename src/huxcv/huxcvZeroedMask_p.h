#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcv API. It may change without notice.
//

// Blob masks: full-size 8-bit matrices that start as 0, each with storage of
// its own.

#include "huxcvLabelling.h"
#include "huxcv_export.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

namespace huxcv {
namespace detail {

// The rows, first to last, that the maker of a mask is going to write; in
// the first row from column firstColumn on, in the last up to column
// lastColumn (by default whole rows). A mask costs the pages from its first
// written byte to its last.
struct WrittenRows
{
    int first;
    int last;
    int firstColumn = 0;
    int lastColumn = INT_MAX;
};

// Bytes of a mask's storage that may still hold what earlier masks held.
struct StaleBytes
{
    uchar *data = nullptr;
    std::size_t bytes = 0;

    // Clears them, once.
    void clear()
    {
        if (bytes != 0)
            std::memset(data, 0, bytes);
        bytes = 0;
    }
};

// The most masks of `maskBytes` that one call makes: the labelling's limit
// on the blobs it returns.
inline std::size_t mostMasksPerCall(std::size_t maskBytes)
{
    return std::max(MaxBlobsAtAnySize, MaxBlobMaskBytes / std::max<std::size_t>(maskBytes, 1));
}

// The memory that released masks keep at most, for all image sizes.
constexpr std::size_t MostKeptIdleBytes = std::size_t(128) << 20;

// Makes one 8-bit single-channel matrix of `size`, all 0, per entry of
// `rows` into `masks`. Each has storage of its own: not a view into a larger
// matrix, so filters that read around it see only its own border, and
// writing into one leaves the others alone.
//
// A mask costs the pages from its first written byte to its last, not the
// whole image. Masks of
// more than a page live in large reserved blocks of address space, one
// block per call, each mask in a slot of its own: untouched pages of an
// anonymous mapping read as zero and take no memory. A fresh page costs a
// page fault, far more than clearing it, so a block whose masks have all
// been released is kept for the next call of the same image size; its
// masks are laid out so that every mask's first written byte lies at the
// same place in its slot from call to call, and those pages stay in memory.
//
// What a slot keeps from call to call: the pages of the written bytes of
// the largest mask placed in it since it was last trimmed. They are cleared when
// the next masks are made. When the last mask of a block is released, the
// block gives back every other page its masks took (whatever callers wrote
// or read in them), and the idle blocks together keep at most
// MostKeptIdleBytes of such rows, the last slots' first going back. Where
// reserved address space counts against a limit (an address-space limit of
// the process, strict commit accounting), a released block is given back
// whole. Builds with AddressSanitizer never reuse a block: its pages go back
// and its addresses stay reserved without access, so that a write through a
// mask kept past its release faults.
//
// Returns false, after logging, when there is no memory for the masks.
HUXCV_TEST_EXPORT bool makeZeroedMasks(const cv::Size &size, const std::vector<WrittenRows> &rows,
                                       std::vector<cv::Mat> &masks);

// makeZeroedMasks() without clearing what the masks' storage kept from
// earlier masks: `stale[i]` (one entry per mask) holds the bytes of mask i
// that may not be 0 yet, for the maker to clear right before it writes the
// mask, while those bytes are in the processor's cache anyway. Mask i is
// all 0 once stale[i].clear() has run.
HUXCV_TEST_EXPORT bool makeMasksToClear(const cv::Size &size, const std::vector<WrittenRows> &rows,
                                        std::vector<cv::Mat> &masks,
                                        std::vector<StaleBytes> &stale);

// Whether a block is cleaned by the pages the kernel reports in memory when
// nothing is swapped out (the default), or always as when pages may be
// swapped out: every page outside the new rows given back and every page of
// them cleared. For the tests, which cannot swap pages out.
HUXCV_TEST_EXPORT void setCleanAsIfSwapping(bool asIfSwapping);

} // namespace detail
} // namespace huxcv
