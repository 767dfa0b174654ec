#include "huxcvBlobs.h"

#include "huxcvInputChecks_p.h"
#include "huxcvLabelling.h"

#include <algorithm>

namespace huxcv {

namespace {

// The middle three quarters of the image in each direction.
cv::Rect centralWindow(const cv::Size &size)
{
    return cv::Rect(int(float(size.width) * 0.125f), int(float(size.height) * 0.125f),
                    int(float(size.width) * 0.75f), int(float(size.height) * 0.75f));
}

} // namespace

bool extractBlobsFromDepthMap(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                              float toleranceBelow, float toleranceAbove, cv::Mat_<ushort> &labels,
                              QVector<Blob> &blobs, const std::vector<float> &areaTable,
                              float minimumArea, bool centralBlobOnly)
{
    toleranceBelow = toleranceBelow > 0 ? toleranceBelow : 0;
    toleranceAbove = toleranceAbove > 0 ? toleranceAbove : 0;
    std::vector<Blob> found;
    if (labelConnectedComponent(depth, mask, labels, found, toleranceBelow, toleranceAbove,
                                areaTable, minimumArea)
        == 0)
        return false;

    if (!centralBlobOnly) {
        blobs = QVector<Blob>(found.begin(), found.end());
        return true;
    }

    const cv::Rect central = centralWindow(depth.size());
    const Blob *chosen = nullptr;
    int chosenCount = 0;
    for (const Blob &blob : found) {
        const cv::Rect inside = blob.boundingRect & central;
        const int count = inside.empty() ? 0 : cv::countNonZero(blob.mask(inside));
        if (count > chosenCount) {
            chosen = &blob;
            chosenCount = count;
        }
    }
    blobs.clear();
    if (!chosen)
        return false;
    blobs.append(*chosen);
    return true;
}

bool prefilterBlobs(QVector<Blob> &blobs, const cv::Mat_<uchar> &mask)
{
    for (const Blob &blob : qAsConst(blobs)) {
        if (!detail::checkSameSize(mask, blob.mask.size(), "mask", Q_FUNC_INFO))
            return false;
    }
    cv::Mat overlap;
    const auto disjoint = [&](const Blob &blob) {
        cv::bitwise_and(mask, blob.mask, overlap);
        return cv::countNonZero(overlap) == 0;
    };
    blobs.erase(std::remove_if(blobs.begin(), blobs.end(), disjoint), blobs.end());
    return !blobs.isEmpty();
}

} // namespace huxcv
