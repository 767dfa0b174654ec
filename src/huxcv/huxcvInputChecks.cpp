#include "huxcvInputChecks_p.h"

#include "huxcvLogging.h"

#include <algorithm>
#include <climits>

namespace huxcv {
namespace detail {

namespace {

bool isAll(const cv::Range &range)
{
    return range.start == INT_MIN && range.end == INT_MAX;
}

bool insideExtent(const cv::Range &range, int extent)
{
    return range.start >= 0 && range.start <= range.end && range.end <= extent;
}

} // namespace

bool checkExplicitWindow(const cv::Range &rows, const cv::Range &cols, const cv::Size &size,
                         Window &window, const char *function)
{
    if (!insideExtent(rows, size.height) || !insideExtent(cols, size.width)) {
        qCWarning(lcHuxCv).nospace()
            << function << ": window rows [" << rows.start << ", " << rows.end << "), columns ["
            << cols.start << ", " << cols.end << ") does not lie inside the " << size.height
            << " x " << size.width << " image";
        return false;
    }
    window.r0 = rows.start;
    window.r1 = rows.end;
    window.c0 = cols.start;
    window.c1 = cols.end;
    return true;
}

bool resolveWindow(const cv::Range &rows, const cv::Range &cols, const cv::Size &size,
                   Window &window, const char *function)
{
    const cv::Range resolvedRows = isAll(rows) ? cv::Range(0, size.height) : rows;
    const cv::Range resolvedCols = isAll(cols) ? cv::Range(0, size.width) : cols;
    return checkExplicitWindow(resolvedRows, resolvedCols, size, window, function);
}

bool checkSameSize(const cv::Mat &matrix, const cv::Size &size, const char *what,
                   const char *function)
{
    if (matrix.dims > 2 || matrix.rows != size.height || matrix.cols != size.width) {
        qCWarning(lcHuxCv).nospace()
            << function << ": the " << what << " is " << matrix.rows << " x " << matrix.cols
            << ", expected " << size.height << " x " << size.width;
        return false;
    }
    return true;
}

bool checkMask(const cv::Mat &mask, const cv::Size &size, const char *what, const char *function)
{
    if (mask.type() != CV_8UC1 || (mask.empty() && !size.empty())) {
        qCWarning(lcHuxCv).nospace()
            << function << ": the " << what << " must be an allocated 8-bit single-channel matrix";
        return false;
    }
    return checkSameSize(mask, size, what, function);
}

bool checkAreaTable(const std::vector<float> &areaTable, const char *function)
{
    if (areaTable.size() < AreaTableSize) {
        qCWarning(lcHuxCv).nospace()
            << function << ": the pixel-area table has " << areaTable.size()
            << " entries, at least " << AreaTableSize << " are needed";
        return false;
    }
    return true;
}

std::vector<short> sortedValidDepths(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                                     const Window &window)
{
    std::vector<short> depths;
    for (int y = window.r0; y < window.r1; ++y) {
        for (int x = window.c0; x < window.c1; ++x) {
            const short z = points(y, x)[2];
            if (mask(y, x) != 0 && isValidDepth(z))
                depths.push_back(z);
        }
    }
    std::sort(depths.begin(), depths.end());
    return depths;
}

bool checkMarker(unsigned char marker, const char *function)
{
    if (marker == 0) {
        qCWarning(lcHuxCv).nospace() << function << ": the marker must not be 0";
        return false;
    }
    return true;
}

} // namespace detail
} // namespace huxcv
