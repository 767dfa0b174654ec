#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcv API. It may change without notice.
//

// Checks that the huxcv functions run on their inputs before touching any
// pixel: windows inside the image, matrices of one size, masks allocated as
// 8-bit single channel, a pixel-area table that covers every valid depth.
// Each check logs one warning naming the calling function and returns false;
// the caller then returns its neutral result.

#include <opencv2/core.hpp>

#include <vector>

namespace huxcv {
namespace detail {

// Depths are valid strictly between 0 and this limit.
constexpr int DepthLimit = 32000;
// A pixel-area table is indexed by a valid depth, so it needs this many entries.
constexpr std::size_t AreaTableSize = std::size_t(DepthLimit);

template<typename T> inline bool isValidDepth(T z)
{
    return z > 0 && z < DepthLimit;
}

// A half-open window of an image: rows r0 to r1 - 1, columns c0 to c1 - 1.
struct Window
{
    int r0 = 0;
    int r1 = 0;
    int c0 = 0;
    int c1 = 0;

    int rows() const { return r1 - r0; }
    int cols() const { return c1 - c0; }
};

// Resolves a window against an image of the given size: cv::Range::all()
// stands for the whole extent, any other range must lie inside the image
// (0 <= start <= end <= extent). Logs and returns false otherwise.
bool resolveWindow(const cv::Range &rows, const cv::Range &cols, const cv::Size &size,
                   Window &window, const char *function);

// As resolveWindow, without the cv::Range::all() shorthand: both ranges must
// lie inside the image as given.
bool checkExplicitWindow(const cv::Range &rows, const cv::Range &cols, const cv::Size &size,
                         Window &window, const char *function);

// True when `matrix` has `size`; logs and returns false otherwise.
bool checkSameSize(const cv::Mat &matrix, const cv::Size &size, const char *what,
                   const char *function);

// True when `mask` is an allocated 8-bit single-channel matrix of `size`.
bool checkMask(const cv::Mat &mask, const cv::Size &size, const char *what, const char *function);

// True when the table has an entry for every valid depth.
bool checkAreaTable(const std::vector<float> &areaTable, const char *function);

// The valid depths (third coordinates) of the window's set mask pixels, sorted ascending.
std::vector<short> sortedValidDepths(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                                     const Window &window);

// Markers must be non-zero: growth marks a pixel as reached by writing it.
bool checkMarker(unsigned char marker, const char *function);

} // namespace detail
} // namespace huxcv
