// Sub-sample position of the extremum of a surface: a quadratic through a
// 3 x 3 neighbourhood, a least-squares quadratic through scattered samples,
// and the stationary point of such a quadratic.
//
// Quadratics are z = c0 x^2 + c1 x y + c2 x + c3 + c4 y^2 + c5 y, their
// coefficients a cv::Matx<float, 6, 1> in that order.
#pragma once

#include "huxcv_export.h"

#include <opencv2/core.hpp>

namespace huxcv {

// The offset (x = column, y = row) of the extremum of the quadratic through
// the neighbourhood v(row, column) from its centre sample, each coordinate
// in (-1, 1). (0, 0) for a saddle, flat data or an extremum outside the
// neighbourhood.
HUXCV_EXPORT cv::Point2f cvPeakFit9Point(const cv::Matx<float, 3, 3> &neighbourhood);

// Least-squares quadratic through the samples (one column, one (x, y, z)
// per row). All zeros, with a warning, for a matrix of another shape, fewer
// than six samples or a failed solution.
HUXCV_EXPORT cv::Matx<float, 6, 1> cvPeakFitQuadratic(const cv::Mat_<cv::Vec3f> &samples);

// The stationary point of the quadratic; (0, 0) when it has no minimum or
// maximum (c0 and c4 of different signs, or one of them 0). Not limited to
// any range.
HUXCV_EXPORT cv::Point2f cvPeakPoint(const cv::Matx<float, 6, 1> &coefficients);

} // namespace huxcv
