// Area-targeted mask growth and sub-images: a part of a mask that starts at
// one edge of a window (the bottom row when `fromBottom` is set, else the top
// row) and grows inward until a budget is used up.
//
// The physical area of a pixel is the caller's pixel-area table entry at its
// depth (0 < z < 32000 is valid; invalid depths add no area). Windows are
// half-open ranges (cv::Range::all() is the whole extent). Calls with a
// window outside the image, matrices of different sizes or a table with
// fewer than 32000 entries are refused with a warning and change nothing.
#pragma once

#include "huxcvBlob.h"
#include "huxcv_export.h"

#include <opencv2/core.hpp>

#include <vector>

namespace huxcv {

// Grows one connected region of the mask, row segment by row segment, from
// the first run of mask pixels met on the start edge, and labels it in
// `output` until each of the cumulative `targetAreas` is reached in turn:
// pixels get the label of the target that is current when they are visited.
// `results` receives one SubBlobInfo per target. Once the last target is
// current, a row segment wider than 1.25 times the widest segment before ends
// the growth. Targets not reached hold the totals with fraction 1.0 and row
// and column -1. A label count different from the target count is refused.
HUXCV_EXPORT void
floodfillWithTargetSurfaces(const cv::Mat_<uchar> &mask, const cv::Mat_<short> &depth,
                            const std::vector<float> &areaTable, const cv::Range &rows,
                            const cv::Range &cols, const std::vector<float> &targetAreas,
                            const std::vector<int> &labels, bool fromBottom,
                            cv::Mat_<uchar> &output, std::vector<Blob::SubBlobInfo> &results);

// Writes 1 into `output` for the window's mask pixels with a valid depth, in
// scan order from the start edge (right to left when from the bottom), until
// their summed area reaches `areaBudget`; the pixel that reaches it is not
// written. The extents cover every pixel looked at, that one included; the
// fraction is the part of that pixel's area beyond the budget (1.0 when the
// budget is not reached or met exactly).
HUXCV_EXPORT void extractSubBinImage2(const cv::Mat_<cv::Vec3s> &points,
                                      const cv::Mat_<uchar> &mask,
                                      const std::vector<float> &areaTable, cv::Mat_<uchar> &output,
                                      float areaBudget, bool fromBottom, const cv::Range &rows,
                                      const cv::Range &cols, cv::Range &rowExtent,
                                      cv::Range &colExtent, int &pixelCount,
                                      float &lastPixelFraction);

// As extractSubBinImage2() with a pixel budget: ceil(pixelBudget) pixels are
// written; the fraction is |pixelBudget - pixelCount + 1| when the budget
// stopped the scan, else 1.0.
HUXCV_EXPORT void extractSubBinImage(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                                     cv::Mat_<uchar> &output, float pixelBudget, bool fromBottom,
                                     const cv::Range &rows, const cv::Range &cols,
                                     cv::Range &rowExtent, cv::Range &colExtent, int &pixelCount,
                                     float &lastPixelFraction);

} // namespace huxcv
