#include "huxcvLabelling.h"

#include "huxcvInputChecks_p.h"
#include "huxcvLabelUnionFind_p.h"
#include "huxcvLogging.h"
#include "huxcvMaskFilters.h"
#include "huxcvRowSpan_p.h"
#include "huxcvZeroedMask_p.h"

#include <algorithm>
#include <climits>
#include <type_traits>

namespace huxcv {

namespace {

using detail::LabelUnionFind;

constexpr int MaxLabels = 65535;

// The most blobs a labelling of an image of `size` returns.
std::size_t maxBlobCount(const cv::Size &size)
{
    const std::size_t maskBytes = std::size_t(size.width) * std::size_t(size.height);
    return std::max(MaxBlobsAtAnySize, MaxBlobMaskBytes / maskBytes);
}

// What the second pass gathers about one final region.
struct Region
{
    int pixelCount = 0;
    float area = 0;
    int minX = INT_MAX;
    int minY = INT_MAX;
    int maxX = -1;
    int maxY = -1;
    // the columns of its first pixel and of its last, in row-major order
    int firstX = 0;
    int lastX = 0;
};

// A run of consecutive set pixels of one row that the first pass joined
// horizontally: columns first to last, and its provisional label.
struct Run
{
    int y;
    int first;
    int last;
    int label;
};

// First-pass result: the runs in row-major order, their provisional labels
// (numbered in the row-major order of the runs that start a label, so a
// region's smallest label is the one of its first pixel) and their
// equivalences.
struct ProvisionalLabels
{
    std::vector<Run> runs;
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

// Gives `run` (of row y, its runs starting at index `rowStart`) its label:
// the one of the first run of the row above it joins (`joins(above, run)`),
// united with every other run above it joins; a new label when there is
// none. `reach` is how far beyond its ends a run may touch one above
// (1 with eight neighbours). `aboveBegin` is where the runs of the row above
// that can still touch the rest of this row start; the runs of a row are
// taken left to right.
template<typename Joins>
void labelRun(ProvisionalLabels &pass, std::size_t runIndex, std::size_t &aboveBegin,
              std::size_t aboveEnd, int reach, Joins joins)
{
    std::vector<Run> &runs = pass.runs;
    LabelUnionFind &uf = pass.equivalences;
    const int first = runs[runIndex].first;
    const int last = runs[runIndex].last;
    while (aboveBegin < aboveEnd && runs[aboveBegin].last < first - reach)
        ++aboveBegin;
    int label = 0;
    for (std::size_t k = aboveBegin; k < aboveEnd && runs[k].first <= last + reach; ++k) {
        const int aboveLabel = runs[k].label;
        if (label != 0 && uf.root(label) == uf.root(aboveLabel))
            continue;
        if (!joins(runs[k], runs[runIndex]))
            continue;
        if (label == 0)
            label = aboveLabel;
        else
            uf.unite(std::min(label, aboveLabel), std::max(label, aboveLabel));
    }
    runs[runIndex].label = label != 0 ? label : uf.create();
}

// Eight-neighbour first pass: every run of set pixels is one run, and it
// joins every run of the row above that it touches, diagonally included.
void firstPassEightNeighbours(const cv::Mat_<uchar> &mask, ProvisionalLabels &pass)
{
    const int rows = mask.rows;
    const int cols = mask.cols;
    std::vector<Run> &runs = pass.runs;
    std::size_t aboveBegin = 0;
    std::size_t aboveEnd = 0;
    const auto touches = [](const Run &, const Run &) {
        return true;
    };
    for (int y = 0; y < rows; ++y) {
        const uchar *row = mask[y];
        const std::size_t rowStart = runs.size();
        for (int x = detail::firstSet(row, 0, cols); x < cols; x = detail::firstSet(row, x, cols)) {
            const int end = detail::firstUnset(row, x, cols);
            runs.push_back({ y, x, end - 1, 0 });
            labelRun(pass, runs.size() - 1, aboveBegin, aboveEnd, 1, touches);
            x = end;
        }
        aboveBegin = rowStart;
        aboveEnd = runs.size();
    }
}

// Four-neighbour first pass in which a set pixel joins a set west or north
// neighbour only when its depth lies strictly within the tolerances of the
// neighbour's depth: a run ends where a pixel does not join its west
// neighbour, and it joins a run above when one of its pixels joins the
// pixel above it.
template<typename T>
void firstPassByDepth(const cv::Mat_<T> &depth, const cv::Mat_<uchar> &mask, float toleranceBelow,
                      float toleranceAbove, ProvisionalLabels &pass)
{
    const int rows = mask.rows;
    const int cols = mask.cols;
    std::vector<Run> &runs = pass.runs;
    const auto fits = [&](const T *row, int x, const T *neighbourRow, int nx) {
        const float z = float(row[x]);
        const float zn = float(neighbourRow[nx]);
        return zn - toleranceBelow < z && z < zn + toleranceAbove;
    };
    std::size_t aboveBegin = 0;
    std::size_t aboveEnd = 0;
    for (int y = 0; y < rows; ++y) {
        const uchar *row = mask[y];
        const T *depthRow = depth[y];
        const T *depthAbove = y > 0 ? depth[y - 1] : nullptr;
        const auto joinsAbove = [&](const Run &above, const Run &run) {
            const int from = std::max(above.first, run.first);
            const int to = std::min(above.last, run.last);
            for (int x = from; x <= to; ++x) {
                if (fits(depthRow, x, depthAbove, x))
                    return true;
            }
            return false;
        };
        const std::size_t rowStart = runs.size();
        for (int x = detail::firstSet(row, 0, cols); x < cols; x = detail::firstSet(row, x, cols)) {
            int end = x + 1;
            while (end < cols && row[end] != 0 && fits(depthRow, end, depthRow, end - 1))
                ++end;
            runs.push_back({ y, x, end - 1, 0 });
            labelRun(pass, runs.size() - 1, aboveBegin, aboveEnd, 0, joinsAbove);
            x = end;
        }
        aboveBegin = rowStart;
        aboveEnd = runs.size();
    }
}

// The area function of the mask-only labelling, whose blobs have none.
struct NoArea
{
};

// Second pass and blob records. `areaOf(i)` gives the area that pixel i adds
// to its region (NoArea: none); regions whose area is below `minimumArea` are dropped from
// the blobs (pass a negative value to keep all) and `fillHoles` fills
// one-pixel holes in the masks of the others. Returns the number of blobs, or
// -1 after logging: with both outputs untouched when the result cannot be
// represented, with no blobs and the label image untouched when there is no
// memory for the masks.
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

    // runs in row-major order visit every region's pixels in row-major
    // order, so each area sums in that order
    std::vector<Region> regions(std::size_t(regionCount) + 1);
    for (Run &run : pass.runs) {
        run.label = finalOf[std::size_t(run.label)];
        Region &region = regions[std::size_t(run.label)];
        if (region.pixelCount == 0)
            region.firstX = run.first;
        region.lastX = run.last;
        region.pixelCount += run.last - run.first + 1;
        if constexpr (!std::is_same_v<AreaOf, NoArea>) {
            const std::size_t rowStart = std::size_t(run.y) * size.width;
            for (int x = run.first; x <= run.last; ++x)
                region.area += areaOf(rowStart + x);
        }
        region.minX = std::min(region.minX, run.first);
        region.maxX = std::max(region.maxX, run.last);
        region.minY = std::min(region.minY, run.y);
        region.maxY = run.y;
    }

    std::vector<int> kept;
    for (int id = 1; id <= regionCount; ++id) {
        if (!(regions[std::size_t(id)].area < minimumArea))
            kept.push_back(id);
    }
    const std::size_t limit = maxBlobCount(size);
    if (kept.size() > limit) {
        qCWarning(lcHuxCv).nospace()
            << function << ": " << kept.size() << " blobs exceed the limit of " << limit
            << " blob masks of " << size.height << " x " << size.width << " pixels";
        return -1;
    }

    // release the previous blobs first, so that their masks' storage can be
    // reused for the new ones
    blobsOut.clear();
    // a one-pixel hole next to a region's first or last pixel is filled too
    const int reach = fillHoles ? 1 : 0;
    std::vector<detail::WrittenRows> rows(kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const Region &region = regions[std::size_t(kept[k])];
        rows[k] = { region.minY, region.maxY, region.firstX - reach, region.lastX + reach };
    }
    std::vector<cv::Mat> masks;
    std::vector<detail::StaleBytes> stale;
    if (!detail::makeMasksToClear(size, rows, masks, stale))
        return -1; // logged with the system's reason

    std::vector<Blob> blobs(kept.size());
    // per region, its mask and what the mask's storage still holds from
    // earlier masks
    std::vector<uchar *> maskOf(std::size_t(regionCount) + 1, nullptr);
    std::vector<detail::StaleBytes> staleOf(std::size_t(regionCount) + 1);
    for (std::size_t k = 0; k < kept.size(); ++k) {
        const int id = kept[k];
        const Region &region = regions[std::size_t(id)];
        Blob &blob = blobs[k];
        blob.id = id;
        blob.pixelCount = region.pixelCount;
        blob.area = region.area;
        blob.boundingRect = cv::Rect(region.minX, region.minY, region.maxX - region.minX + 1,
                                     region.maxY - region.minY + 1);
        blob.mask = masks[k];
        maskOf[std::size_t(id)] = blob.mask.data;
        staleOf[std::size_t(id)] = stale[k];
    }
    masks.clear();

    // Row by row, each row of the label image and each mask are written
    // right after they are cleared, while they are in the cache: a mask is
    // cleared at its region's first run.
    labelsOut.create(size);
    const std::vector<Run> &runs = pass.runs;
    std::size_t next = 0;
    for (int y = 0; y < size.height; ++y) {
        ushort *labelRow = labelsOut[y];
        std::fill(labelRow, labelRow + size.width, ushort(0));
        for (; next < runs.size() && runs[next].y == y; ++next) {
            const Run &run = runs[next];
            std::fill(labelRow + run.first, labelRow + run.last + 1, ushort(run.label));
            uchar *mask = maskOf[std::size_t(run.label)];
            if (!mask)
                continue;
            staleOf[std::size_t(run.label)].clear();
            uchar *row = mask + std::size_t(y) * size.width;
            std::fill(row + run.first, row + run.last + 1, uchar(1));
        }
    }
    if (fillHoles) {
        for (Blob &blob : blobs) {
            cv::Mat_<uchar> mask = blob.mask;
            const cv::Rect &r = blob.boundingRect;
            fillOnePixelHoles(mask, cv::Range(r.y, r.y + r.height), cv::Range(r.x, r.x + r.width));
        }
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
    const int count =
        finishLabelling(pass, mask.size(), NoArea(), -1.0f, false, labels, blobs, Q_FUNC_INFO);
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
