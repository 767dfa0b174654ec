// Depth downsampling and a random ordering of indices.
#pragma once

#include "huxcv_export.h"

#include <opencv2/core.hpp>

namespace huxcv {

// Reduces a 3-D point image (depth = third coordinate, valid when
// 0 < z < 32000) and its mask by a row and a column factor (a factor not
// above 0 acts as 1). With both factors 1 the depths under the mask are
// copied (invalid ones too) and the mask out is a copy of the mask. Otherwise
// output pixel (i, j) reads the source pixel (floor(i * rowFactor + 0.5),
// floor(j * columnFactor + 0.5)), when it is set in the mask and lies two
// rows and columns inside the last ones, and gets the mean of the valid
// depths of that pixel and its right, lower and lower-right neighbours (the
// short overload truncates it) with the marker in the mask out. A NaN factor
// or a mask of another size gives empty outputs and a warning.
HUXCV_EXPORT void downsampleDepth(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                                  cv::Mat_<short> &depth, cv::Mat_<uchar> &maskOut, float rowFactor,
                                  float columnFactor, uchar marker);
HUXCV_EXPORT void downsampleDepth(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                                  cv::Mat_<float> &depth, cv::Mat_<uchar> &maskOut, float rowFactor,
                                  float columnFactor, uchar marker);

// A random permutation of 0 to n - 1 (an n x 1 matrix) that forms one single
// cycle, drawn from `generator`; the same generator state gives the same
// matrix. n = 0 gives an empty matrix, as does a negative n (with a warning).
HUXCV_EXPORT cv::Mat_<int> randIndexMat(int n, cv::RNG &generator);

} // namespace huxcv
