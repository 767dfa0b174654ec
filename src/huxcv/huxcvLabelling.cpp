#include "huxcvLabelling.h"

#include "huxcvInputChecks.h"
#include "huxcvLabelUnionFind.h"
#include "huxcvLogging.h"
#include "huxcvMaskFilters.h"

#include <algorithm>
#include <climits>

namespace huxcv {

namespace {

using detail::LabelUnionFind;

constexpr int MaxLabels = 65535;

// What the second pass gathers about one final region.
struct Region
{
    int pixelCount = 0;
    float area = 0;
    int minX = INT_MAX;
    int minY = INT_MAX;
    int maxX = -1;
    int maxY = -1;
};

// First-pass result: one provisional label per pixel (0 for background),
// stored in the matrix order, and their equivalences.
struct ProvisionalLabels
{
    std::vector<int> labels;
    LabelUnionFind equivalences;
};

bool checkContinuous(const cv::Mat &matrix, const char *function)
{
    if (!matrix.isContinuous()) {
        qCWarning(lcHuxCv).nospace()
            << function
            << ": connected component labeling does not support non-contiguous matrices";
        return false;
    }
    return true;
}

bool checkNotDegenerate(const cv::Mat &matrix, const char *function)
{
    if (matrix.rows == 0 || matrix.cols == 0) {
        qCWarning(lcHuxCv).nospace() << function << ": cannot label degenerate matrix";
        return false;
    }
    return true;
}

// Eight-neighbour first pass (the decision tree of Wu, Otoo and Suzuki): when
// the north neighbour is set, every other set neighbour is already equivalent
// to it; otherwise north-east must be joined with north-west or west.
void firstPassEightNeighbours(const cv::Mat_<uchar> &mask, ProvisionalLabels &pass)
{
    const int rows = mask.rows;
    const int cols = mask.cols;
    const uchar *m = mask.ptr<uchar>(0);
    std::vector<int> &l = pass.labels;
    LabelUnionFind &uf = pass.equivalences;
    l.assign(std::size_t(rows) * cols, 0);
    for (int y = 0; y < rows; ++y) {
        const std::size_t rowStart = std::size_t(y) * cols;
        for (int x = 0; x < cols; ++x) {
            const std::size_t i = rowStart + x;
            if (m[i] == 0)
                continue;
            const bool w = x > 0 && m[i - 1];
            if (y == 0) {
                l[i] = w ? l[i - 1] : uf.create();
                continue;
            }
            const std::size_t up = i - cols;
            if (m[up]) {
                l[i] = l[up];
                continue;
            }
            const bool nw = x > 0 && m[up - 1];
            const bool ne = x + 1 < cols && m[up + 1];
            if (ne) {
                l[i] = l[up + 1];
                if (nw)
                    uf.unite(std::min(l[up - 1], l[i]), std::max(l[up - 1], l[i]));
                else if (w)
                    uf.unite(std::min(l[i - 1], l[i]), std::max(l[i - 1], l[i]));
            } else if (nw) {
                l[i] = l[up - 1];
            } else if (w) {
                l[i] = l[i - 1];
            } else {
                l[i] = uf.create();
            }
        }
    }
}

// Four-neighbour first pass in which a set pixel joins a set west or north
// neighbour only when its depth lies strictly within the tolerances of the
// neighbour's depth.
template<typename T>
void firstPassByDepth(const cv::Mat_<T> &depth, const cv::Mat_<uchar> &mask, float toleranceBelow,
                      float toleranceAbove, ProvisionalLabels &pass)
{
    const int rows = mask.rows;
    const int cols = mask.cols;
    const uchar *m = mask.ptr<uchar>(0);
    const T *d = depth.template ptr<T>(0);
    std::vector<int> &l = pass.labels;
    LabelUnionFind &uf = pass.equivalences;
    l.assign(std::size_t(rows) * cols, 0);
    const auto fits = [&](std::size_t pixel, std::size_t neighbour) {
        const float z = float(d[pixel]);
        const float zn = float(d[neighbour]);
        return m[neighbour] != 0 && zn - toleranceBelow < z && z < zn + toleranceAbove;
    };
    for (int y = 0; y < rows; ++y) {
        const std::size_t rowStart = std::size_t(y) * cols;
        for (int x = 0; x < cols; ++x) {
            const std::size_t i = rowStart + x;
            if (m[i] == 0)
                continue;
            const bool west = x > 0 && fits(i, i - 1);
            const bool north = y > 0 && fits(i, i - cols);
            if (west && north) {
                const int a = l[i - 1];
                const int b = l[i - cols];
                l[i] = std::min(a, b);
                if (a != b)
                    uf.unite(std::min(a, b), std::max(a, b));
            } else if (west) {
                l[i] = l[i - 1];
            } else if (north) {
                l[i] = l[i - cols];
            } else {
                l[i] = uf.create();
            }
        }
    }
}

// Second pass and blob records. `areaOf(i)` gives the area that pixel i adds
// to its region; regions whose area is below `minimumArea` are dropped from
// the blobs (pass a negative value to keep all) and `fillHoles` fills
// one-pixel holes in the masks of the others. Returns the number of blobs, or
// -1 (after logging, with both outputs untouched) when the result cannot be
// represented.
template<typename AreaOf>
int finishLabelling(ProvisionalLabels &pass, const cv::Size &size, AreaOf areaOf, float minimumArea,
                    bool fillHoles, cv::Mat_<ushort> &labelsOut, std::vector<Blob> &blobsOut,
                    const char *function)
{
    // Final labels in ascending order of provisional labels: a region's
    // smallest provisional label is the one of its first pixel in row-major
    // order, so regions are numbered in the order of their first pixels.
    LabelUnionFind &uf = pass.equivalences;
    const int labelCount = std::max(uf.size(), 1);
    std::vector<int> finalOf(std::size_t(labelCount), 0);
    std::vector<int> finalOfRoot(std::size_t(labelCount), 0);
    int regionCount = 0;
    for (int label = 1; label < labelCount; ++label) {
        int &rootFinal = finalOfRoot[std::size_t(uf.root(label))];
        if (rootFinal == 0)
            rootFinal = ++regionCount;
        finalOf[std::size_t(label)] = rootFinal;
    }
    if (regionCount > MaxLabels) {
        qCWarning(lcHuxCv).nospace()
            << function << ": " << regionCount << " regions do not fit the 16-bit label image";
        return -1;
    }

    std::vector<Region> regions(std::size_t(regionCount) + 1);
    std::vector<int> &labels = pass.labels;
    for (int y = 0; y < size.height; ++y) {
        const std::size_t rowStart = std::size_t(y) * size.width;
        for (int x = 0; x < size.width; ++x) {
            const std::size_t i = rowStart + x;
            if (labels[i] == 0)
                continue;
            const int id = finalOf[std::size_t(labels[i])];
            labels[i] = id;
            Region &region = regions[std::size_t(id)];
            ++region.pixelCount;
            region.area += areaOf(i);
            region.minX = std::min(region.minX, x);
            region.maxX = std::max(region.maxX, x);
            region.minY = std::min(region.minY, y);
            region.maxY = y;
        }
    }

    std::vector<int> kept;
    for (int id = 1; id <= regionCount; ++id) {
        if (!(regions[std::size_t(id)].area < minimumArea))
            kept.push_back(id);
    }
    const std::size_t maskBytes = std::size_t(size.width) * std::size_t(size.height);
    if (!kept.empty() && maskBytes > MaxBlobMaskBytes / kept.size()) {
        qCWarning(lcHuxCv).nospace()
            << function << ": " << kept.size() << " blob masks of " << size.height << " x "
            << size.width << " pixels would exceed " << MaxBlobMaskBytes << " bytes";
        return -1;
    }

    labelsOut.create(size);
    ushort *out = labelsOut.ptr<ushort>(0);
    for (std::size_t i = 0; i < labels.size(); ++i)
        out[i] = ushort(labels[i]);

    std::vector<Blob> blobs(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const int id = kept[k];
        const Region &region = regions[std::size_t(id)];
        Blob &blob = blobs[k];
        blob.id = id;
        blob.pixelCount = region.pixelCount;
        blob.area = region.area;
        blob.boundingRect = cv::Rect(region.minX, region.minY, region.maxX - region.minX + 1,
                                     region.maxY - region.minY + 1);
        cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(size);
        const cv::Rect &r = blob.boundingRect;
        for (int y = r.y; y < r.y + r.height; ++y) {
            const ushort *labelRow = labelsOut[y];
            uchar *maskRow = mask[y];
            for (int x = r.x; x < r.x + r.width; ++x)
                maskRow[x] = labelRow[x] == id ? 1 : 0;
        }
        if (fillHoles)
            fillOnePixelHoles(mask, cv::Range(r.y, r.y + r.height), cv::Range(r.x, r.x + r.width));
        blob.mask = mask;
    }
    blobsOut.swap(blobs);
    return int(blobsOut.size());
}

template<typename T>
int labelByDepth(const cv::Mat_<T> &depth, const cv::Mat_<uchar> &mask, cv::Mat_<ushort> &labels,
                 std::vector<Blob> &blobs, float toleranceBelow, float toleranceAbove,
                 const std::vector<float> &areaTable, float minimumArea, const char *function)
{
    if (!checkNotDegenerate(depth, function) || !checkContinuous(depth, function)
        || !checkContinuous(mask, function)
        || !detail::checkSameSize(mask, depth.size(), "mask", function)
        || !detail::checkAreaTable(areaTable, function))
        return 0;

    ProvisionalLabels pass;
    firstPassByDepth(depth, mask, toleranceBelow, toleranceAbove, pass);
    const T *d = depth.template ptr<T>(0);
    const auto areaOf = [&](std::size_t i) {
        const T z = d[i];
        return detail::isValidDepth(z) ? areaTable[std::size_t(z)] : 0.0f;
    };
    const int count =
        finishLabelling(pass, depth.size(), areaOf, minimumArea, true, labels, blobs, function);
    return std::max(count, 0);
}

} // namespace

int labelConnectedComponent(const cv::Mat_<uchar> &mask, cv::Mat_<ushort> &labels,
                            std::vector<Blob> &blobs)
{
    if (!checkNotDegenerate(mask, Q_FUNC_INFO) || !checkContinuous(mask, Q_FUNC_INFO))
        return 0;
    ProvisionalLabels pass;
    firstPassEightNeighbours(mask, pass);
    const auto noArea = [](std::size_t) {
        return 0.0f;
    };
    const int count =
        finishLabelling(pass, mask.size(), noArea, -1.0f, false, labels, blobs, Q_FUNC_INFO);
    return std::max(count, 0);
}

int labelConnectedComponent(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                            cv::Mat_<ushort> &labels, std::vector<Blob> &blobs,
                            float toleranceBelow, float toleranceAbove,
                            const std::vector<float> &areaTable, float minimumArea)
{
    return labelByDepth(depth, mask, labels, blobs, toleranceBelow, toleranceAbove, areaTable,
                        minimumArea, Q_FUNC_INFO);
}

int labelConnectedComponent(const cv::Mat_<unsigned short> &depth, const cv::Mat_<uchar> &mask,
                            cv::Mat_<ushort> &labels, std::vector<Blob> &blobs,
                            float toleranceBelow, float toleranceAbove,
                            const std::vector<float> &areaTable, float minimumArea)
{
    return labelByDepth(depth, mask, labels, blobs, toleranceBelow, toleranceAbove, areaTable,
                        minimumArea, Q_FUNC_INFO);
}

int labelConnectedComponent(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask,
                            cv::Mat_<ushort> &labels, std::vector<Blob> &blobs,
                            float toleranceBelow, float toleranceAbove,
                            const std::vector<float> &areaTable, float minimumArea)
{
    return labelByDepth(depth, mask, labels, blobs, toleranceBelow, toleranceAbove, areaTable,
                        minimumArea, Q_FUNC_INFO);
}

} // namespace huxcv
