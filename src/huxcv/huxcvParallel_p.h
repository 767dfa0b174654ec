#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcv API. It may change without notice.
//

// Work split over OpenCV's threads.

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <cmath>

namespace huxcv {
namespace detail {

// Runs `body` over `range` on OpenCV's threads, in one part per
// `leastWorkPerPart` of `work` (at most four per thread and one per element
// of the range), or on this thread at once when the work is too little to
// pay for waking the others. cv::setNumThreads(1) keeps every call here.
template<typename Body>
void forEachPart(const cv::Range &range, double work, double leastWorkPerPart, Body body)
{
    const int threads = cv::getNumThreads();
    const double parts =
        std::min({ double(range.size()), 4.0 * threads, std::floor(work / leastWorkPerPart) });
    if (threads <= 1 || parts < 2) {
        body(range);
        return;
    }
    cv::parallel_for_(range, body, parts);
}

} // namespace detail
} // namespace huxcv
