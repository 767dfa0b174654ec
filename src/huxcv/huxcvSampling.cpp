#include "huxcvSampling.h"

#include "huxcvInputChecks_p.h"
#include "huxcvLogging.h"

#include <cmath>

namespace huxcv {

namespace {

using detail::isValidDepth;

template<typename T>
void downsample(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask, cv::Mat_<T> &depth,
                cv::Mat_<uchar> &maskOut, float rowFactor, float columnFactor, uchar marker,
                const char *function)
{
    if (std::isnan(rowFactor) || std::isnan(columnFactor)) {
        qCWarning(lcHuxCv).nospace() << function << ": the scale factors " << rowFactor << ", "
                                     << columnFactor << " are not numbers";
        depth.release();
        maskOut.release();
        return;
    }
    if (!detail::checkSameSize(mask, points.size(), "mask", function)) {
        depth.release();
        maskOut.release();
        return;
    }
    rowFactor = rowFactor > 0 ? rowFactor : 1.0f;
    columnFactor = columnFactor > 0 ? columnFactor : 1.0f;

    if (rowFactor == 1.0f && columnFactor == 1.0f) {
        depth = cv::Mat_<T>(points.size());
        for (int y = 0; y < points.rows; ++y) {
            for (int x = 0; x < points.cols; ++x)
                depth(y, x) = mask(y, x) != 0 ? T(points(y, x)[2]) : T(0);
        }
        maskOut = mask.clone();
        return;
    }

    const int rows = int(float(points.rows) / rowFactor);
    const int cols = int(float(points.cols) / columnFactor);
    depth = cv::Mat_<T>::zeros(rows, cols);
    maskOut = cv::Mat_<uchar>::zeros(rows, cols);
    for (int i = 0; i < rows; ++i) {
        const int sourceRow = int(std::floor(float(i) * rowFactor + 0.5f));
        if (sourceRow < 0 || sourceRow >= points.rows - 2)
            continue;
        for (int j = 0; j < cols; ++j) {
            const int sourceCol = int(std::floor(float(j) * columnFactor + 0.5f));
            if (sourceCol < 0 || sourceCol >= points.cols - 2 || mask(sourceRow, sourceCol) == 0)
                continue;
            float sum = 0;
            int valid = 0;
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const short z = points(sourceRow + dy, sourceCol + dx)[2];
                    if (isValidDepth(z)) {
                        sum += float(z);
                        ++valid;
                    }
                }
            }
            if (valid > 0) {
                depth(i, j) = T(sum / float(valid));
                maskOut(i, j) = marker;
            }
        }
    }
}

} // namespace

void downsampleDepth(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                     cv::Mat_<short> &depth, cv::Mat_<uchar> &maskOut, float rowFactor,
                     float columnFactor, uchar marker)
{
    downsample(points, mask, depth, maskOut, rowFactor, columnFactor, marker, Q_FUNC_INFO);
}

void downsampleDepth(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                     cv::Mat_<float> &depth, cv::Mat_<uchar> &maskOut, float rowFactor,
                     float columnFactor, uchar marker)
{
    downsample(points, mask, depth, maskOut, rowFactor, columnFactor, marker, Q_FUNC_INFO);
}

cv::Mat_<int> randIndexMat(int n, cv::RNG &generator)
{
    if (n < 0) {
        qCWarning(lcHuxCv) << "cannot draw a permutation of" << n << "indices";
        return cv::Mat_<int>();
    }
    cv::Mat_<int> indices(n, 1);
    if (n == 0)
        return indices;
    indices(0) = 0;
    for (int i = 1; i < n; ++i) {
        const double u = generator.uniform(0.0, 1.0);
        const int j = int(double(i) * u);
        indices(i) = indices(j);
        indices(j) = i;
    }
    return indices;
}

} // namespace huxcv
