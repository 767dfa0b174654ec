// Shape of a binary hand mask measured on its pixels: the bounding rectangle,
// the clamping of a region of interest into an image, boundary crossings per
// row, the extremities along a direction, an oriented bounding box built from
// four extremities, and a skeleton.
//
// Masks are 8-bit, 0 is background. Points are x = column, y = row; a
// position (x, y) lies in the image when 0 <= x < columns and 0 <= y < rows
// and addresses the pixel (trunc(y), trunc(x)).
#pragma once

#include "huxcv_export.h"

#include <opencv2/core.hpp>

#include <vector>

namespace huxcv {

// The rectangle of the pixels whose value exceeds the threshold; without any,
// (columns, rows, -columns, -rows), a rectangle of negative size.
HUXCV_EXPORT cv::Rect boundingRect(const cv::Mat_<uchar> &mask, int threshold);

// Clamps `rectangle` into the area [x0, x1) x [y0, y1): its origin moves
// inside (its size stays), then a width or height that reaches the far
// edge becomes one less than the space left. Returns false, leaving the
// rectangle alone, when it is empty or does not meet the area.
HUXCV_EXPORT bool checkROIIntegrity(int x0, int x1, int y0, int y1, cv::Rect &rectangle);

// The mean number of changes between zero and non-zero per row, walking each
// row from outside the mask on the left; rows without a change do not count.
// Not a number for a mask without any set pixel.
HUXCV_EXPORT double crossingPoints(const cv::Mat_<uchar> &mask);

// Walks from `origin` along `direction` (normalised here) in whole steps,
// scanning the line perpendicular to the walk at each step, as long as that
// line meets the mask and the walk stays inside the image. On the last line
// that met the mask (or, when the line through the origin misses it, the line
// one step behind the origin) the set positions are grouped into runs
// (neighbours less than 10 pixels apart, the half line to the perpendicular's
// positive side first); returns the mean position of each run. A zero or
// non-finite direction gives an empty list, with a warning.
HUXCV_EXPORT std::vector<cv::Point2f> computeExtremitiesAlongDirection(const cv::Mat_<uchar> &mask,
                                                                       cv::Point2f origin,
                                                                       cv::Point2f direction);

// The box whose sides are perpendicular to two directions through the mean
// extremities of the mask along +first, -first, +second and -second from the
// centre (written to the four points in that order). The box's width lies
// along the second direction, its height along the first; its angle is that
// of the second direction, which must be a unit vector. Returns false,
// writing nothing, when the centre pixel is 0, lies outside the image (with
// a warning) or one of the four directions finds no extremity.
HUXCV_EXPORT bool computeOrientedBoundingRect(
    const cv::Mat_<uchar> &mask, const cv::Point2f &centre, const cv::Point2f &firstDirection,
    const cv::Point2f &secondDirection, cv::RotatedRect &box, cv::Point2f &alongFirst,
    cv::Point2f &againstFirst, cv::Point2f &alongSecond, cv::Point2f &againstSecond);

// Zhang-Suen thinning of a 0/1 mask into `skeleton` (lines of single-pixel
// width that keeps the shape's connections). Foreground must be 1: with
// larger values nothing is thinned.
HUXCV_EXPORT void skeletonize(const cv::Mat_<uchar> &source, cv::Mat_<uchar> &skeleton);

} // namespace huxcv
