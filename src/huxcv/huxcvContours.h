// Geometry of a contour, an ordered list of integer image points (x = column,
// y = row) that closes from its last point back to its first: convex hull,
// area centroid, main orientation, a least-squares circle and a Gaussian
// smoothing along the arc length.
#pragma once

#include "huxcv_export.h"

#include <opencv2/core.hpp>

#include <vector>

namespace huxcv {

// Appends the contour points of the convex hull to `hull`, in OpenCV's
// counter-clockwise hull order. `hull` is not cleared first; an empty contour
// appends nothing.
HUXCV_EXPORT void computeConvexHull(const std::vector<cv::Point> &contour,
                                    std::vector<cv::Point> &hull);

// The area centroid of the polygon, whatever its orientation. Returns false
// and sets (-1, -1) for an empty contour or one of zero area.
HUXCV_EXPORT bool computeBarycenter(const std::vector<cv::Point> &contour, cv::Point2f &centroid);

// The unit direction of largest spread of the points (first principal
// axis, with OpenCV's sign); (0, 0) when the list is empty or `centre` has a
// negative coordinate. The spread is taken around the points' own mean.
HUXCV_EXPORT cv::Point2f computeObjectMainOrientation(const cv::Point2f &centre,
                                                      const std::vector<cv::Point> &points);

// Algebraic least-squares circle through the points. With weights (one per
// point, summing to 1) each point counts by its weight, otherwise all count
// alike. Fewer than three points, or a weight list of another length (with a
// warning), leave `centre` and `radius` unchanged. Collinear points have no
// circle: the results are then not finite.
HUXCV_EXPORT void fitCircle(const std::vector<cv::Point> &points, std::vector<double> weights,
                            cv::Point2f &centre, float &radius);

// Gaussian average of each point with its `halfWindow` neighbours on either
// side along the closed contour, weighted by exp(-s^2 / (2 sigma^2)) with s
// the arc length to the neighbour (the point itself weighs 1); coordinates
// are truncated toward zero. The output has as many points as the input; a
// contour shorter than 2 * halfWindow + 1 points is copied unchanged. Sigma
// must be positive.
HUXCV_EXPORT void smoothContour(const std::vector<cv::Point> &input, std::vector<cv::Point> &output,
                                int halfWindow, double sigma);

} // namespace huxcv
