// Blob extraction from 16-bit depth maps and blob prefiltering, with the
// blobs in a Qt container. Copies of a blob share its mask.
#pragma once

#include "huxcvBlob.h"
#include "huxcv_export.h"

#include <QVector>

#include <opencv2/core.hpp>

#include <vector>

namespace huxcv {

// Runs the depth-aware labelling (tolerances not above 0 act as 0) and
// delivers all blobs in labelling order, or with `centralBlobOnly` the one
// blob with the most mask pixels inside the central window of the image
// (the middle three quarters in each direction; the lower id wins a tie).
// Returns false when no blob is delivered: the labelling found none (the
// vector keeps its content), or no blob reaches into the central window
// (the vector is then empty).
HUXCV_EXPORT bool extractBlobsFromDepthMap(const cv::Mat_<short> &depth,
                                           const cv::Mat_<uchar> &mask, float toleranceBelow,
                                           float toleranceAbove, cv::Mat_<ushort> &labels,
                                           QVector<Blob> &blobs,
                                           const std::vector<float> &areaTable, float minimumArea,
                                           bool centralBlobOnly);

// Keeps, in order, the blobs whose mask shares a pixel with `mask` under a
// bitwise AND (blob masks hold 1, so a mask of 2s overlaps nothing). Returns
// true when at least one blob remains. A mask of another size than the blob
// masks is refused with a warning and leaves the blobs alone (false).
HUXCV_EXPORT bool prefilterBlobs(QVector<Blob> &blobs, const cv::Mat_<uchar> &mask);

} // namespace huxcv
