// Masked depth statistics: means, minima and medians of the non-zero depths,
// the mean row width of a mask, a trimmed mean depth, a 4 x 4 block
// minimum/maximum map, the barycentre of 3-D points and a weighted 3-D
// position with its image position.
//
// A depth of 0 means "no measurement", and so does a NaN in a float depth
// map: it is left out of every mean, median and minimum. A 3-D point image holds x, y, z per
// pixel (z is the depth; functions that test validity accept 0 < z < 32000).
// Masks count a pixel when it is non-zero, or, where a threshold is given,
// when it exceeds the threshold.
//
// Windows are half-open row and column ranges, handled in one of two ways:
// - sub-matrix windows cut a view out of the matrices; cv::Range::all() is
//   the whole extent and OpenCV raises its exception for a window outside;
// - explicit windows: cv::Range::all() is the whole extent (except for
//   computeWorldAndImageCoordinates, which takes explicit ranges only); a
//   window outside the image is refused with a warning.
// Matrices of different sizes are refused with a warning. A refused call
// returns the result that it gives for an empty selection.
#pragma once

#include "huxcv_export.h"

#include <QPointF>
#include <QVector3D>

#include <opencv2/core.hpp>

namespace huxcv {

// Mean of the non-zero values; 0 when there is none.
HUXCV_EXPORT float meanNonZero(const cv::Mat_<short> &depth);
HUXCV_EXPORT float meanNonZero(const cv::Mat_<float> &depth);
// The same where mask > threshold, within a sub-matrix window.
HUXCV_EXPORT float meanNonZero(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                               const cv::Range &rows, const cv::Range &cols, int threshold);
HUXCV_EXPORT float meanNonZero(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask,
                               const cv::Range &rows, const cv::Range &cols, int threshold);
// Mean point over pixels with mask > threshold and z != 0, within a
// sub-matrix window; (0, 0, 0) when there is none.
HUXCV_EXPORT cv::Point3f meanNonZero(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                                     const cv::Range &rows, const cv::Range &cols, int threshold);

// Mean over the window's rows of each row's lower median of the non-zero
// depths under the mask; 0 when no row has one. Explicit window.
HUXCV_EXPORT float meanNonZeroMedianPoints(const cv::Mat_<short> &depth,
                                           const cv::Mat_<uchar> &mask, const cv::Range &rows,
                                           const cv::Range &cols);
HUXCV_EXPORT float meanNonZeroMedianPoints(const cv::Mat_<float> &depth,
                                           const cv::Mat_<uchar> &mask, const cv::Range &rows,
                                           const cv::Range &cols);

// Smallest non-zero value (where the mask is non-zero) and, only when one is
// found, its column and row (the first in row-major order); 32767, or the
// largest finite float, when none.
HUXCV_EXPORT short minNonZero(const cv::Mat_<short> &depth, int &col, int &row);
HUXCV_EXPORT short minNonZero(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask, int &col,
                              int &row);
HUXCV_EXPORT float minNonZero(const cv::Mat_<float> &depth, int &col, int &row);
HUXCV_EXPORT float minNonZero(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask, int &col,
                              int &row);

// Mean over the window's rows of (last - first + 1) of the set mask columns;
// 0 when the window holds no set pixel. Explicit window.
HUXCV_EXPORT float meanWidthNonZero(const cv::Mat_<uchar> &mask, const cv::Range &rows,
                                    const cv::Range &cols);

// Mean of the sorted valid depths under the mask after trimming by
// `fraction` (clamped to [0, 0.5]; c = ceil(n * fraction)): mode 1 drops
// c - 1 values at the low end, mode 2 drops c at the high end, any other mode
// both. 0 when nothing is left. Explicit window.
HUXCV_EXPORT float trimmedNonZeroMean(const cv::Mat_<cv::Vec3s> &points,
                                      const cv::Mat_<uchar> &mask, float fraction, int mode,
                                      const cv::Range &rows, const cv::Range &cols);

// Block map: each output pixel holds the smallest (largest) non-zero value
// of a 4 x 4 block of the depth map, 0 for a block without one; partial
// blocks at the right and bottom edge are ignored.
HUXCV_EXPORT void minMaxMap(const cv::Mat_<unsigned short> &depth,
                            cv::Mat_<unsigned short> &minimum, cv::Mat_<unsigned short> &maximum);

// Mean (x, y, z) over the pixels with mask > threshold; (-1, -1, -1) when
// none. Explicit window.
HUXCV_EXPORT cv::Point3f computeBarycenter(const cv::Mat_<cv::Vec3s> &points,
                                           const cv::Mat_<uchar> &mask, int threshold,
                                           const cv::Range &rows, const cv::Range &cols);

// Weighted mean position of the window's pixels with a valid depth and
// mask > threshold; the seed pixel's weight is scaled by `seedWeightFactor`
// (clamped to [0, 1]). With `keptFraction` (clamped to [0, 1]) below 1 the
// depth becomes the weighted mean of the middle `keptFraction` of the pixels
// sorted by depth. Writes the world position (x, y, depth) and the image
// position (column, row) and returns true when the weights sum to more than
// 0; otherwise returns false and leaves them alone. Explicit ranges only.
HUXCV_EXPORT bool computeWorldAndImageCoordinates(
    const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<float> &weights, const cv::Mat_<uchar> &mask,
    const cv::Range &rows, const cv::Range &cols, float seedWeightFactor, int seedRow, int seedCol,
    float keptFraction, QVector3D &worldPosition, QPointF &imagePosition, int threshold);

} // namespace huxcv
