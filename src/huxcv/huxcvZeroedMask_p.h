#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcv API. It may change without notice.
//

// Blob masks: full-size 8-bit matrices that start as 0, each with storage of
// its own.

#include "huxcv_export.h"

#include <opencv2/core.hpp>

#include <vector>

namespace huxcv {
namespace detail {

// The rows, first to last, that the maker of a mask is going to write.
struct WrittenRows
{
    int first;
    int last;
};

// Makes one 8-bit single-channel matrix of `size`, all 0, per entry of
// `rows` into `masks`. Each has storage of its own: not a view into a larger
// matrix, so filters that read around it see only its own border, and
// writing into one leaves the others alone.
//
// A mask costs what its written rows cover, not the whole image. Masks of
// more than a page live in large reserved blocks of address space, one
// block per call, each mask in a slot of its own: untouched pages of an
// anonymous mapping read as zero and take no memory. A fresh page costs a
// page fault, far more than clearing it, so a block whose masks have all
// been released is kept for the next call of the same image size; its
// masks are laid out so that every mask's written rows start at the same
// place in its slot from call to call, and those pages stay in memory.
// Before reuse, the pages the kernel reports resident are cleared where the
// new masks' rows fall and given back everywhere else, so a block holds no
// more memory than its last masks' rows (and whatever callers wrote into
// them) cover.
//
// Returns false, after logging, when there is no memory for the masks.
HUXCV_TEST_EXPORT bool makeZeroedMasks(const cv::Size &size, const std::vector<WrittenRows> &rows,
                                       std::vector<cv::Mat> &masks);

// Whether a block is cleaned by the pages the kernel reports in memory when
// nothing is swapped out (the default), or always as when pages may be
// swapped out: every page outside the new rows given back and every page of
// them cleared. For the tests, which cannot swap pages out.
HUXCV_TEST_EXPORT void setCleanAsIfSwapping(bool asIfSwapping);

} // namespace detail
} // namespace huxcv
