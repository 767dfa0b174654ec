#include "huxcvMaskFilters.h"

#include "huxcvInputChecks_p.h"
#include "huxcvRowSpan_p.h"

#include <QtGlobal>

#include <algorithm>
#include <cmath>
#include <vector>

namespace huxcv {

namespace {

using detail::isValidDepth;
using detail::Window;

constexpr int MaxFilterRounds = 10;
constexpr float DefaultTrimmingFraction = 0.1f;

// Fills (y, x) from (fromY, fromX) when it is 0 and all given neighbours are set.
struct HoleFiller
{
    cv::Mat_<uchar> &mask;

    bool set(int y, int x) const { return mask(y, x) != 0; }

    template<typename... Neighbours>
    void fill(int y, int x, int fromY, int fromX, Neighbours... neighboursSet) const
    {
        if (mask(y, x) == 0 && (neighboursSet && ...))
            mask(y, x) = mask(fromY, fromX);
    }
};

bool checkPointsAndMask(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                        const cv::Range &rows, const cv::Range &cols, Window &window,
                        const char *function)
{
    return detail::checkSameSize(points, mask.size(), "3-D point image", function)
        && detail::resolveWindow(rows, cols, mask.size(), window, function);
}

} // namespace

void fillOnePixelHoles(cv::Mat_<uchar> &mask, const cv::Range &rows, const cv::Range &cols)
{
    Window w;
    if (!detail::resolveWindow(rows, cols, mask.size(), w, Q_FUNC_INFO))
        return;
    if (w.rows() < 3 || w.cols() < 3)
        return;
    const HoleFiller h { mask };
    const int last = w.r1 - 1;
    const int right = w.c1 - 1;

    // corners of the image, where the window reaches them
    if (w.r0 == 0 && w.c0 == 0)
        h.fill(0, 0, 1, 0, h.set(1, 0), h.set(0, 1));
    if (w.r1 == mask.rows && w.c0 == 0)
        h.fill(last, 0, last - 1, 0, h.set(last - 1, 0), h.set(last, 1));
    if (w.r0 == 0 && w.c1 == mask.cols)
        h.fill(0, right, 1, right, h.set(1, right), h.set(0, right - 1));
    if (w.r1 == mask.rows && w.c1 == mask.cols)
        h.fill(last, right, last, right - 1, h.set(last, right - 1), h.set(last - 1, right));

    // the window's edges: neighbours along the edge and the one inward
    for (int x = w.c0 + 1; x < right; ++x)
        h.fill(w.r0, x, w.r0, x - 1, h.set(w.r0, x - 1), h.set(w.r0 + 1, x), h.set(w.r0, x + 1));
    for (int x = w.c0 + 1; x < right; ++x)
        h.fill(last, x, last, x - 1, h.set(last, x - 1), h.set(last - 1, x), h.set(last, x + 1));
    for (int y = w.r0 + 1; y < last; ++y)
        h.fill(y, w.c0, y - 1, w.c0, h.set(y - 1, w.c0), h.set(y + 1, w.c0), h.set(y, w.c0 + 1));
    for (int y = w.r0 + 1; y < last; ++y)
        h.fill(y, right, y - 1, right, h.set(y - 1, right), h.set(y + 1, right),
               h.set(y, right - 1));

    // interior: all four edge neighbours, takes the value above
    for (int y = w.r0 + 1; y < last; ++y) {
        for (int x = w.c0 + 1; x < right; ++x)
            h.fill(y, x, y - 1, x, h.set(y - 1, x), h.set(y + 1, x), h.set(y, x - 1),
                   h.set(y, x + 1));
    }
}

void filterMask(const cv::Mat_<cv::Vec3s> &points, cv::Mat_<uchar> &mask, float k,
                const cv::Range &rows, const cv::Range &cols)
{
    Window w;
    if (!checkPointsAndMask(points, mask, rows, cols, w, Q_FUNC_INFO))
        return;

    for (int round = 0; round < MaxFilterRounds; ++round) {
        // running mean and population variance of the valid depths, in float
        int n = 0;
        float mean = 0;
        float variance = 0;
        for (int y = w.r0; y < w.r1; ++y) {
            for (int x = w.c0; x < w.c1; ++x) {
                const short z = points(y, x)[2];
                if (mask(y, x) == 0 || !isValidDepth(z))
                    continue;
                mean = mean * float(n) / float(n + 1) + float(z) / float(n + 1);
                if (n > 0) {
                    const float deviation = float(z) - mean;
                    variance =
                        variance * float(n) / float(n + 1) + deviation * deviation / float(n);
                }
                ++n;
            }
        }

        bool changed = false;
        if (n > 0 && variance >= 0) {
            const float threshold = std::sqrt(variance) * k;
            for (int y = w.r0; y < w.r1; ++y) {
                for (int x = w.c0; x < w.c1; ++x) {
                    if (mask(y, x) == 0)
                        continue;
                    const short z = points(y, x)[2];
                    if (!isValidDepth(z)) {
                        mask(y, x) = 0;
                    } else if (std::abs(float(z) - mean) > threshold) {
                        mask(y, x) = 0;
                        changed = true;
                    }
                }
            }
        }
        if (!changed || cv::countNonZero(mask) == 0)
            return;
    }
}

void filterMask2(const cv::Mat_<cv::Vec3s> &points, cv::Mat_<uchar> &mask, float fraction,
                 const cv::Range &rows, const cv::Range &cols)
{
    Window w;
    if (!checkPointsAndMask(points, mask, rows, cols, w, Q_FUNC_INFO))
        return;
    // NaN fails both tests and is treated as out of range too
    if (!(fraction >= 0 && fraction <= 1)) {
        fraction = DefaultTrimmingFraction;
    } else if (fraction >= 0.5f) {
        mask.setTo(0);
        return;
    }

    const std::vector<short> depths = detail::sortedValidDepths(points, mask, w);
    if (depths.empty())
        return;
    const std::size_t n = depths.size();
    const float g = std::max(0.0f, std::ceil(float(n) * fraction) - 1.0f);
    const std::size_t index = std::min(std::size_t(g), n - 1);
    const short lower = depths[index];
    const short upper = depths[n - 1 - index];

    for (int y = w.r0; y < w.r1; ++y) {
        for (int x = w.c0; x < w.c1; ++x) {
            const short z = points(y, x)[2];
            if (mask(y, x) != 0 && (!isValidDepth(z) || z < lower || z > upper))
                mask(y, x) = 0;
        }
    }
}

bool findMaskExtents(const cv::Mat_<uchar> &mask, int &top, int &bottom, int &left, int &right,
                     const cv::Range &rows, const cv::Range &cols)
{
    top = bottom = left = right = -1;
    Window w;
    if (!detail::resolveWindow(rows, cols, mask.size(), w, Q_FUNC_INFO))
        return false;
    for (int y = w.r0; y < w.r1; ++y) {
        int first = 0;
        int last = 0;
        if (!detail::findSetSpan(mask[y], w.c0, w.c1, first, last))
            continue;
        if (top < 0) {
            top = y;
            left = first;
            right = last;
        }
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return top >= 0;
}

} // namespace huxcv
