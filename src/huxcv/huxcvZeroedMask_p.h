// Blob masks: full-size 8-bit matrices that start as 0, each with storage of
// its own. Private to the library.
#pragma once

#include <opencv2/core.hpp>

namespace huxcv {
namespace detail {

// An 8-bit single-channel matrix of `size`, all 0, with storage of its own
// (not a view into a larger matrix, so filters that read around it see only
// its own border).
//
// Large masks are recycled: a labelling makes one per region and frame, and
// fresh memory costs a page fault for every page that is written (tens of
// microseconds each on a busy virtual machine, far more than clearing the
// page), so the storage of released masks is kept, up to a bound, and
// cleared when it is handed out again. Small masks come zeroed from the heap.
cv::Mat zeroedMask(const cv::Size &size);

} // namespace detail
} // namespace huxcv
