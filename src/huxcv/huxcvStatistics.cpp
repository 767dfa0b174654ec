#include "huxcvStatistics.h"

#include "huxcvInputChecks_p.h"
#include "huxcvRowSpan_p.h"

#include <QtGlobal>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <type_traits>
#include <utility>
#include <vector>

namespace huxcv {

namespace {

using detail::isValidDepth;
using detail::Window;

// True when `value` is a measurement: not 0, and for floating-point depths
// not NaN either, so that a NaN neither poisons a sum nor wins a comparison.
template<typename T> bool isMeasured(T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return value != 0 && !std::isnan(value);
    else
        return value != 0;
}

// Clamps to [low, high]; NaN becomes low.
float clampOrLow(float value, float low, float high)
{
    return value > high ? high : (value >= low ? value : low);
}

template<typename T>
float meanOfNonZero(const cv::Mat_<T> &depth, const cv::Mat_<uchar> *mask, int threshold)
{
    float sum = 0;
    int count = 0;
    for (int y = 0; y < depth.rows; ++y) {
        const T *row = depth[y];
        const uchar *maskRow = mask ? (*mask)[y] : nullptr;
        for (int x = 0; x < depth.cols; ++x) {
            if (isMeasured(row[x]) && (!maskRow || maskRow[x] > threshold)) {
                sum += float(row[x]);
                ++count;
            }
        }
    }
    return count > 0 ? sum / float(count) : 0.0f;
}

template<typename T>
float meanOfNonZero(const cv::Mat_<T> &depth, const cv::Mat_<uchar> &mask, const cv::Range &rows,
                    const cv::Range &cols, int threshold, const char *function)
{
    if (!detail::checkSameSize(mask, depth.size(), "mask", function))
        return 0;
    const cv::Mat_<T> depthWindow = depth(rows, cols);
    const cv::Mat_<uchar> maskWindow = mask(rows, cols);
    return meanOfNonZero(depthWindow, &maskWindow, threshold);
}

template<typename T>
float meanOfRowMedians(const cv::Mat_<T> &depth, const cv::Mat_<uchar> &mask, const cv::Range &rows,
                       const cv::Range &cols, const char *function)
{
    Window w;
    if (!detail::checkSameSize(mask, depth.size(), "mask", function)
        || !detail::resolveWindow(rows, cols, depth.size(), w, function))
        return 0;
    float sum = 0;
    int rowCount = 0;
    std::vector<T> values;
    for (int y = w.r0; y < w.r1; ++y) {
        values.clear();
        for (int x = w.c0; x < w.c1; ++x) {
            if (mask(y, x) != 0 && isMeasured(depth(y, x)))
                values.push_back(depth(y, x));
        }
        if (values.empty())
            continue;
        const auto median = values.begin() + (values.size() - 1) / 2;
        std::nth_element(values.begin(), median, values.end());
        sum += float(*median);
        ++rowCount;
    }
    return rowCount > 0 ? sum / float(rowCount) : 0.0f;
}

template<typename T>
T smallestNonZero(const cv::Mat_<T> &depth, const cv::Mat_<uchar> *mask, T none, int &col, int &row)
{
    T smallest = none;
    bool found = false;
    for (int y = 0; y < depth.rows; ++y) {
        const T *values = depth[y];
        const uchar *maskRow = mask ? (*mask)[y] : nullptr;
        for (int x = 0; x < depth.cols; ++x) {
            const T value = values[x];
            if (isMeasured(value) && (!maskRow || maskRow[x] != 0)
                && (!found || value < smallest)) {
                smallest = value;
                col = x;
                row = y;
                found = true;
            }
        }
    }
    return smallest;
}

} // namespace

float meanNonZero(const cv::Mat_<short> &depth)
{
    return meanOfNonZero(depth, nullptr, 0);
}

float meanNonZero(const cv::Mat_<float> &depth)
{
    return meanOfNonZero(depth, nullptr, 0);
}

float meanNonZero(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask, const cv::Range &rows,
                  const cv::Range &cols, int threshold)
{
    return meanOfNonZero(depth, mask, rows, cols, threshold, Q_FUNC_INFO);
}

float meanNonZero(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask, const cv::Range &rows,
                  const cv::Range &cols, int threshold)
{
    return meanOfNonZero(depth, mask, rows, cols, threshold, Q_FUNC_INFO);
}

cv::Point3f meanNonZero(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                        const cv::Range &rows, const cv::Range &cols, int threshold)
{
    if (!detail::checkSameSize(mask, points.size(), "mask", Q_FUNC_INFO))
        return cv::Point3f(0, 0, 0);
    const cv::Mat_<cv::Vec3s> pointWindow = points(rows, cols);
    const cv::Mat_<uchar> maskWindow = mask(rows, cols);
    cv::Point3f sum(0, 0, 0);
    int count = 0;
    for (int y = 0; y < pointWindow.rows; ++y) {
        for (int x = 0; x < pointWindow.cols; ++x) {
            const cv::Vec3s &p = pointWindow(y, x);
            if (maskWindow(y, x) > threshold && p[2] != 0) {
                sum += cv::Point3f(p[0], p[1], p[2]);
                ++count;
            }
        }
    }
    return count > 0 ? sum / float(count) : cv::Point3f(0, 0, 0);
}

float meanNonZeroMedianPoints(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                              const cv::Range &rows, const cv::Range &cols)
{
    return meanOfRowMedians(depth, mask, rows, cols, Q_FUNC_INFO);
}

float meanNonZeroMedianPoints(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask,
                              const cv::Range &rows, const cv::Range &cols)
{
    return meanOfRowMedians(depth, mask, rows, cols, Q_FUNC_INFO);
}

short minNonZero(const cv::Mat_<short> &depth, int &col, int &row)
{
    return smallestNonZero<short>(depth, nullptr, SHRT_MAX, col, row);
}

short minNonZero(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask, int &col, int &row)
{
    if (!detail::checkSameSize(mask, depth.size(), "mask", Q_FUNC_INFO))
        return SHRT_MAX;
    return smallestNonZero<short>(depth, &mask, SHRT_MAX, col, row);
}

float minNonZero(const cv::Mat_<float> &depth, int &col, int &row)
{
    return smallestNonZero<float>(depth, nullptr, FLT_MAX, col, row);
}

float minNonZero(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask, int &col, int &row)
{
    if (!detail::checkSameSize(mask, depth.size(), "mask", Q_FUNC_INFO))
        return FLT_MAX;
    return smallestNonZero<float>(depth, &mask, FLT_MAX, col, row);
}

float meanWidthNonZero(const cv::Mat_<uchar> &mask, const cv::Range &rows, const cv::Range &cols)
{
    Window w;
    if (!detail::resolveWindow(rows, cols, mask.size(), w, Q_FUNC_INFO))
        return 0;
    float sum = 0;
    int rowCount = 0;
    for (int y = w.r0; y < w.r1; ++y) {
        int first = 0;
        int last = 0;
        if (!detail::findSetSpan(mask[y], w.c0, w.c1, first, last))
            continue;
        sum += float(last - first + 1);
        ++rowCount;
    }
    return rowCount > 0 ? sum / float(rowCount) : 0.0f;
}

float trimmedNonZeroMean(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                         float fraction, int mode, const cv::Range &rows, const cv::Range &cols)
{
    Window w;
    if (!detail::checkSameSize(mask, points.size(), "mask", Q_FUNC_INFO)
        || !detail::resolveWindow(rows, cols, points.size(), w, Q_FUNC_INFO))
        return 0;
    fraction = clampOrLow(fraction, 0.0f, 0.5f);
    const std::vector<short> depths = detail::sortedValidDepths(points, mask, w);
    if (depths.empty())
        return 0;
    const int n = int(depths.size());
    const int c = int(std::ceil(float(n) * fraction));
    int lo = 0;
    int hi = n - 1;
    if (mode == 1) {
        lo = std::max(0, c - 1);
    } else if (mode == 2) {
        hi = std::min(n - 1, n - c - 1);
    } else {
        lo = std::max(0, c - 1);
        hi = std::min(n - 1, n - lo - 1);
    }
    if (lo > hi)
        return 0;
    float sum = 0;
    for (int i = lo; i <= hi; ++i)
        sum += float(depths[std::size_t(i)]);
    return sum / float(hi - lo + 1);
}

void minMaxMap(const cv::Mat_<unsigned short> &depth, cv::Mat_<unsigned short> &minimum,
               cv::Mat_<unsigned short> &maximum)
{
    const int rows = depth.rows / 4;
    const int cols = depth.cols / 4;
    minimum.create(rows, cols);
    maximum.create(rows, cols);
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < cols; ++j) {
            unsigned short smallest = USHRT_MAX;
            unsigned short largest = 0;
            for (int y = 4 * i; y < 4 * i + 4; ++y) {
                for (int x = 4 * j; x < 4 * j + 4; ++x) {
                    const unsigned short value = depth(y, x);
                    if (value == 0)
                        continue;
                    smallest = std::min(smallest, value);
                    largest = std::max(largest, value);
                }
            }
            minimum(i, j) = largest == 0 ? 0 : smallest;
            maximum(i, j) = largest;
        }
    }
}

cv::Point3f computeBarycenter(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                              int threshold, const cv::Range &rows, const cv::Range &cols)
{
    const cv::Point3f none(-1, -1, -1);
    Window w;
    if (!detail::checkSameSize(mask, points.size(), "mask", Q_FUNC_INFO)
        || !detail::resolveWindow(rows, cols, points.size(), w, Q_FUNC_INFO))
        return none;
    cv::Point3f sum(0, 0, 0);
    int count = 0;
    for (int y = w.r0; y < w.r1; ++y) {
        for (int x = w.c0; x < w.c1; ++x) {
            if (mask(y, x) > threshold) {
                const cv::Vec3s &p = points(y, x);
                sum += cv::Point3f(p[0], p[1], p[2]);
                ++count;
            }
        }
    }
    return count > 0 ? sum / float(count) : none;
}

bool computeWorldAndImageCoordinates(const cv::Mat_<cv::Vec3s> &points,
                                     const cv::Mat_<float> &weights, const cv::Mat_<uchar> &mask,
                                     const cv::Range &rows, const cv::Range &cols,
                                     float seedWeightFactor, int seedRow, int seedCol,
                                     float keptFraction, QVector3D &worldPosition,
                                     QPointF &imagePosition, int threshold)
{
    Window w;
    if (!detail::checkSameSize(mask, points.size(), "mask", Q_FUNC_INFO)
        || !detail::checkSameSize(weights, points.size(), "weight matrix", Q_FUNC_INFO)
        || !detail::checkExplicitWindow(rows, cols, points.size(), w, Q_FUNC_INFO))
        return false;
    seedWeightFactor = clampOrLow(seedWeightFactor, 0.0f, 1.0f);
    keptFraction = clampOrLow(keptFraction, 0.0f, 1.0f);
    const bool trimming = keptFraction < 1.0f;

    double sumW = 0, sumX = 0, sumY = 0, sumZ = 0, sumCol = 0, sumRow = 0;
    std::vector<std::pair<short, float>> depthWeights;
    for (int y = w.r0; y < w.r1; ++y) {
        for (int x = w.c0; x < w.c1; ++x) {
            const cv::Vec3s &p = points(y, x);
            if (!isValidDepth(p[2]) || mask(y, x) <= threshold)
                continue;
            float weight = weights(y, x);
            if (y == seedRow && x == seedCol)
                weight *= seedWeightFactor;
            sumW += weight;
            sumX += weight * float(p[0]);
            sumY += weight * float(p[1]);
            sumZ += weight * float(p[2]);
            sumCol += weight * float(x);
            sumRow += weight * float(y);
            if (trimming)
                depthWeights.emplace_back(p[2], weight);
        }
    }
    if (!(sumW > 0))
        return false;

    double depth = sumZ / sumW;
    if (trimming) {
        std::sort(depthWeights.begin(), depthWeights.end(),
                  [](const auto &a, const auto &b) { return a.first < b.first; });
        const int v = int(depthWeights.size());
        const int lo = std::clamp(int((1.0f - keptFraction) * float(v) / 2.0f), 0, v - 1);
        const int hi = std::clamp(int((1.0f + keptFraction) * float(v) / 2.0f), 0, v - 1);
        double keptW = 0;
        double keptZ = 0;
        for (int i = lo; i < hi; ++i) {
            keptW += depthWeights[std::size_t(i)].second;
            keptZ +=
                depthWeights[std::size_t(i)].second * float(depthWeights[std::size_t(i)].first);
        }
        if (lo < hi && keptW > 0)
            depth = keptZ / keptW;
    }
    worldPosition = QVector3D(float(sumX / sumW), float(sumY / sumW), float(depth));
    imagePosition = QPointF(sumCol / sumW, sumRow / sumW);
    return true;
}

} // namespace huxcv
