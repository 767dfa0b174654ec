// Mask clean-up and measurement inside a window: one-pixel hole filling,
// depth outlier filters and the mask's extent.
//
// The depth of a pixel comes from the third coordinate of a 3-D point image
// (cv::Mat_<cv::Vec3s> of the mask's size); a depth is valid when
// 0 < z < 32000. Windows are half-open row and column ranges
// (cv::Range::all() is the whole extent) that must lie inside the image;
// a call with a window outside the image or matrices of different sizes is
// refused with a warning and changes nothing.
#pragma once

#include "huxcv_export.h"

#include <opencv2/core.hpp>

namespace huxcv {

// Fills 0 pixels whose edge neighbours inside the window are all set, in
// place, with the value of one of those neighbours (labels survive): the
// image's corners first (only where the window reaches them), then the
// window's top, bottom, left and right edges, then its interior. A pixel
// filled earlier counts as set for later tests. Windows narrower or lower
// than 3 pixels are left alone.
HUXCV_EXPORT void fillOnePixelHoles(cv::Mat_<uchar> &mask, const cv::Range &rows,
                                    const cv::Range &cols);

// Clears the window's mask pixels whose depth is invalid or lies more than
// k standard deviations from the mean of the valid depths, and repeats on the
// reduced mask until nothing more is removed (at most 10 rounds).
HUXCV_EXPORT void filterMask(const cv::Mat_<cv::Vec3s> &points, cv::Mat_<uchar> &mask, float k,
                             const cv::Range &rows, const cv::Range &cols);

// Clears the window's mask pixels whose depth is invalid or lies outside the
// range between the quantiles `fraction` and 1 - `fraction` of the valid
// depths. A fraction outside [0, 1] (or NaN) acts as 0.1; a fraction of 0.5
// or more clears the whole mask.
HUXCV_EXPORT void filterMask2(const cv::Mat_<cv::Vec3s> &points, cv::Mat_<uchar> &mask,
                              float fraction, const cv::Range &rows, const cv::Range &cols);

// The inclusive bounding box of the set pixels inside the window. Returns
// false, with -1 in all four outputs, when the window holds none.
HUXCV_EXPORT bool findMaskExtents(const cv::Mat_<uchar> &mask, int &top, int &bottom, int &left,
                                  int &right, const cv::Range &rows, const cv::Range &cols);

} // namespace huxcv
