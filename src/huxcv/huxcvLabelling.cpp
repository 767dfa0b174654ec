#include "huxcvLabelling.h"

#include "huxcvInputChecks_p.h"
#include "huxcvLabelUnionFind_p.h"
#include "huxcvLogging.h"
#include "huxcvParallel_p.h"
#include "huxcvRowSpan_p.h"
#include "huxcvZeroedMask_p.h"

#include <opencv2/core/utility.hpp>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <type_traits>

namespace huxcv {

namespace {

using detail::LabelUnionFind;

constexpr int MaxLabels = 65535;

// The most blobs a labelling of an image of `size` returns.
std::size_t maxBlobCount(const cv::Size &size)
{
    return detail::mostMasksPerCall(std::size_t(size.width) * std::size_t(size.height));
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

    void clear()
    {
        runs.clear();
        equivalences.clear();
    }
};

// The first pass's storage: the whole image's result and, where bands of
// rows are labelled on several threads, each band's. Each thread keeps its
// own from call to call, emptied, with the storage its largest recent scene
// needed: fresh memory costs a page fault per page, which on some systems
// takes longer than labelling the pixels of that page. Storage far beyond
// what a call used goes back after it.
struct FirstPassStorage
{
    ProvisionalLabels whole;
    std::vector<ProvisionalLabels> bands;

    // This thread's, empty. Labelling does not call itself, so a thread
    // has one call at a time.
    static FirstPassStorage &ofThisThread()
    {
        thread_local FirstPassStorage storage;
        storage.whole.clear();
        for (ProvisionalLabels &band : storage.bands)
            band.clear();
        return storage;
    }

    // Gives back the storage when it is more than four times what this call
    // used and more than a little.
    void trim()
    {
        constexpr std::size_t LeastBytesGivenBack = std::size_t(1) << 20;
        const std::size_t held = whole.runs.capacity() * sizeof(Run);
        if (held > LeastBytesGivenBack && held > 4 * whole.runs.size() * sizeof(Run)) {
            std::vector<Run>().swap(whole.runs);
            LabelUnionFind().swap(whole.equivalences);
            std::vector<ProvisionalLabels>().swap(bands);
        }
    }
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

// The rows of a mask labelled with eight neighbours: every run of set
// pixels is one run, and it joins every run of the row above that it
// touches, diagonally included.
class EightNeighbourRows
{
public:
    explicit EightNeighbourRows(const cv::Mat_<uchar> &mask)
        : m_mask(mask)
    { }

    cv::Size size() const { return m_mask.size(); }

    // how far beyond its ends a run may touch one above
    static constexpr int Reach = 1;

    bool joins(int, const Run &, const Run &) const { return true; }

    // The run from column x of row y (set) on: its end, one past its last
    // column.
    int runEnd(int y, int x) const { return detail::firstUnset(m_mask[y], x, m_mask.cols); }

    const uchar *maskRow(int y) const { return m_mask[y]; }

private:
    const cv::Mat_<uchar> &m_mask;
};

// The rows of a mask labelled with four neighbours and depths: a set pixel
// joins a set west or north neighbour only when its depth lies strictly
// within the tolerances of the neighbour's depth. A run ends where a pixel
// does not join its west neighbour, and it joins a run above when one of
// its pixels joins the pixel above it.
template<typename T> class DepthRows
{
public:
    DepthRows(const cv::Mat_<T> &depth, const cv::Mat_<uchar> &mask, float toleranceBelow,
              float toleranceAbove)
        : m_depth(depth)
        , m_mask(mask)
        , m_toleranceBelow(toleranceBelow)
        , m_toleranceAbove(toleranceAbove)
    { }

    cv::Size size() const { return m_mask.size(); }

    static constexpr int Reach = 0;

    // whether `run` of row y joins `above`, of row y - 1
    bool joins(int y, const Run &above, const Run &run) const
    {
        const T *depthRow = m_depth[y];
        const T *depthAbove = m_depth[y - 1];
        const int from = std::max(above.first, run.first);
        const int to = std::min(above.last, run.last);
        for (int x = from; x <= to; ++x) {
            if (fits(depthRow[x], depthAbove[x]))
                return true;
        }
        return false;
    }

    int runEnd(int y, int x) const
    {
        const uchar *row = m_mask[y];
        const T *depthRow = m_depth[y];
        int end = x + 1;
        while (end < m_mask.cols && row[end] != 0 && fits(depthRow[end], depthRow[end - 1]))
            ++end;
        return end;
    }

    const uchar *maskRow(int y) const { return m_mask[y]; }

private:
    bool fits(T value, T neighbour) const
    {
        const float z = float(value);
        const float zn = float(neighbour);
        return zn - m_toleranceBelow < z && z < zn + m_toleranceAbove;
    }

    const cv::Mat_<T> &m_depth;
    const cv::Mat_<uchar> &m_mask;
    const float m_toleranceBelow;
    const float m_toleranceAbove;
};

// First pass over rows first to end - 1 of `rows` into `pass`, as if the
// image began at row `first`.
template<typename Rows>
void labelRows(const Rows &rows, int first, int end, ProvisionalLabels &pass)
{
    const int cols = rows.size().width;
    std::vector<Run> &runs = pass.runs;
    std::size_t aboveBegin = runs.size();
    std::size_t aboveEnd = runs.size();
    for (int y = first; y < end; ++y) {
        const uchar *row = rows.maskRow(y);
        const std::size_t rowStart = runs.size();
        const auto joinsAbove = [&](const Run &above, const Run &run) {
            return rows.joins(y, above, run);
        };
        for (int x = detail::firstSet(row, 0, cols); x < cols; x = detail::firstSet(row, x, cols)) {
            const int runEnd = rows.runEnd(y, x);
            runs.push_back({ y, x, runEnd - 1, 0 });
            labelRun(pass, runs.size() - 1, aboveBegin, aboveEnd, Rows::Reach, joinsAbove);
            x = runEnd;
        }
        aboveBegin = rowStart;
        aboveEnd = runs.size();
    }
}

// The first pass over the whole image into `storage.whole`. A large image is
// cut into bands of rows, labelled on OpenCV's threads each on its own; the
// bands' labels then follow each other in band order (which keeps the
// row-major order of the labels that start regions) and the runs on either
// side of each cut that join are united.
template<typename Rows> void firstPass(const Rows &rows, FirstPassStorage &storage)
{
    ProvisionalLabels &pass = storage.whole;
    const cv::Size size = rows.size();
    // below this, handing bands to other threads costs more than it saves
    constexpr int LeastPixelsPerBand = 32768;
    const int threads = cv::getNumThreads();
    const int bandCount = std::min(threads, int(size.area() / LeastPixelsPerBand));
    if (threads <= 1 || bandCount < 2 || size.height < 2 * bandCount) {
        labelRows(rows, 0, size.height, pass);
        return;
    }
    const auto bandStart = [&](int band) {
        return int(std::int64_t(size.height) * band / bandCount);
    };
    std::vector<ProvisionalLabels> &bands = storage.bands;
    if (int(bands.size()) < bandCount)
        bands.resize(std::size_t(bandCount));
    cv::parallel_for_(
        cv::Range(0, bandCount),
        [&](const cv::Range &part) {
            for (int band = part.start; band < part.end; ++band)
                labelRows(rows, bandStart(band), bandStart(band + 1), bands[std::size_t(band)]);
        },
        bandCount);

    // Each band's runs and labels follow those of the bands before it; each
    // band copies its own, on the thread whose cache holds them.
    std::vector<std::size_t> runStart(std::size_t(bandCount) + 1, 0);
    std::vector<int> labelStart(std::size_t(bandCount) + 1, 0);
    for (std::size_t band = 0; band < std::size_t(bandCount); ++band) {
        runStart[band + 1] = runStart[band] + bands[band].runs.size();
        labelStart[band + 1] = labelStart[band] + bands[band].equivalences.labelCount();
    }
    pass.runs.resize(runStart.back());
    LabelUnionFind &uf = pass.equivalences;
    uf.resize(labelStart.back());
    cv::parallel_for_(
        cv::Range(0, bandCount),
        [&](const cv::Range &part) {
            for (int band = part.start; band < part.end; ++band) {
                const ProvisionalLabels &labels = bands[std::size_t(band)];
                const int offset = labelStart[std::size_t(band)];
                Run *out = pass.runs.data() + runStart[std::size_t(band)];
                for (const Run &run : labels.runs)
                    *out++ = { run.y, run.first, run.last, run.label + offset };
                uf.copyShifted(labels.equivalences, offset);
            }
        },
        bandCount);

    // the runs of each band's first row against those of the row above it
    for (std::size_t band = 1; band < std::size_t(bandCount); ++band) {
        const int y = bandStart(int(band));
        const std::size_t aboveEnd = runStart[band];
        std::size_t from = aboveEnd;
        while (from > runStart[band - 1] && pass.runs[from - 1].y == y - 1)
            --from;
        for (std::size_t i = runStart[band]; i < runStart[band + 1] && pass.runs[i].y == y; ++i) {
            const Run &run = pass.runs[i];
            while (from < aboveEnd && pass.runs[from].last < run.first - Rows::Reach)
                ++from;
            for (std::size_t k = from; k < aboveEnd && pass.runs[k].first <= run.last + Rows::Reach;
                 ++k) {
                const Run &above = pass.runs[k];
                if (uf.root(above.label) != uf.root(run.label) && rows.joins(y, above, run))
                    uf.unite(std::min(above.label, run.label), std::max(above.label, run.label));
            }
        }
    }
}

// The runs of each row and of each region, as indices into the runs (which
// are in row-major order).
class RunIndex
{
public:
    RunIndex(const std::vector<Run> &runs, int regionCount, int rows)
        : m_rowStart(std::size_t(rows) + 1, 0)
        , m_regionStart(std::size_t(regionCount) + 2, 0)
        , m_byRegion(runs.size())
    {
        for (const Run &run : runs) {
            ++m_rowStart[std::size_t(run.y) + 1];
            ++m_regionStart[std::size_t(run.label) + 1];
        }
        std::partial_sum(m_rowStart.begin(), m_rowStart.end(), m_rowStart.begin());
        std::partial_sum(m_regionStart.begin(), m_regionStart.end(), m_regionStart.begin());
        std::vector<std::uint32_t> next(m_regionStart.begin(), m_regionStart.end() - 1);
        for (std::size_t i = 0; i < runs.size(); ++i)
            m_byRegion[next[std::size_t(runs[i].label)]++] = std::uint32_t(i);
    }

    // runs [first, last) of row y
    std::size_t rowBegin(int y) const { return m_rowStart[std::size_t(y)]; }
    std::size_t rowEnd(int y) const { return m_rowStart[std::size_t(y) + 1]; }

    // the indices of the runs of region `label`, in row-major order
    const std::uint32_t *regionBegin(int label) const
    {
        return m_byRegion.data() + m_regionStart[std::size_t(label)];
    }
    const std::uint32_t *regionEnd(int label) const
    {
        return m_byRegion.data() + m_regionStart[std::size_t(label) + 1];
    }

private:
    std::vector<std::size_t> m_rowStart;
    std::vector<std::size_t> m_regionStart;
    std::vector<std::uint32_t> m_byRegion;
};

// Writing memory: below this per thread, handing parts to other threads
// costs more than it saves.
constexpr double LeastBytesPerPart = 256 * 1024;

// Writes the label image: 0 on the background, each run's label on its
// pixels.
void writeLabelImage(const std::vector<Run> &runs, const RunIndex &index, const cv::Size &size,
                     cv::Mat_<ushort> &labels)
{
    labels.create(size);
    const std::size_t bytes = std::size_t(size.area()) * sizeof(ushort);
    detail::forEachPart(cv::Range(0, size.height), double(bytes), LeastBytesPerPart,
                        [&](const cv::Range &rows) {
                            for (int y = rows.start; y < rows.end; ++y) {
                                ushort *labelRow = labels[y];
                                std::fill(labelRow, labelRow + size.width, ushort(0));
                                for (std::size_t i = index.rowBegin(y); i < index.rowEnd(y); ++i)
                                    std::fill(labelRow + runs[i].first, labelRow + runs[i].last + 1,
                                              ushort(runs[i].label));
                            }
                        });
}

// Fills the one-pixel holes of a region's mask, whose region pixels are set
// to 1, as fillOnePixelHoles() does over the region's bounding box: a 0
// pixel of the box is filled when all its edge neighbours inside the box are
// set (at a corner of the box only where it is a corner of the image). A
// filled pixel's neighbours were set before, so no fill enables another and
// the holes are found from the runs: a gap of one pixel between two runs of
// a row, or one pixel between a row's first (last) run and the box's left
// (right) edge. `runs` are the region's runs in row-major order. Mask bytes
// before the region's first pixel and after its last are 0 and are not read:
// they may lie on pages the mask has not touched.
void fillRegionHoles(const std::vector<Run> &runs, const std::uint32_t *begin,
                     const std::uint32_t *end, const cv::Rect &box, cv::Mat &mask)
{
    if (box.width < 3 || box.height < 3)
        return;
    const int top = box.y;
    const int bottom = box.y + box.height - 1;
    const int left = box.x;
    const int right = box.x + box.width - 1;
    const bool imageTop = top == 0;
    const bool imageBottom = bottom == mask.rows - 1;
    const bool imageLeft = left == 0;
    const bool imageRight = right == mask.cols - 1;
    const Run &firstRun = runs[*begin];
    const Run &lastRun = runs[*(end - 1)];
    const auto isSet = [&](int y, int x) {
        if (y < firstRun.y || (y == firstRun.y && x < firstRun.first))
            return false;
        if (y > lastRun.y || (y == lastRun.y && x > lastRun.last))
            return false;
        return mask.ptr<uchar>(y)[x] != 0;
    };
    // (y, x) is 0, and its neighbours in the row are set or outside the box
    const auto fillIfColumnSet = [&](int y, int x) {
        if ((y == top || isSet(y - 1, x)) && (y == bottom || isSet(y + 1, x)))
            mask.ptr<uchar>(y)[x] = 1;
    };
    // at the box's left or right edge: only where the edge's row is not the
    // box's top or bottom, or where that corner is the image's
    const auto edgeRowFills = [&](int y, bool imageSide) {
        return (y != top && y != bottom) || (imageSide && (y == top ? imageTop : imageBottom));
    };
    for (const std::uint32_t *i = begin; i != end; ++i) {
        const Run &run = runs[*i];
        const bool firstOfRow = i == begin || runs[*(i - 1)].y != run.y;
        const bool lastOfRow = i + 1 == end || runs[*(i + 1)].y != run.y;
        if (firstOfRow) {
            if (run.first == left + 1 && edgeRowFills(run.y, imageLeft))
                fillIfColumnSet(run.y, left);
        } else if (run.first == runs[*(i - 1)].last + 2) {
            fillIfColumnSet(run.y, run.first - 1);
        }
        if (lastOfRow && run.last == right - 1 && edgeRowFills(run.y, imageRight))
            fillIfColumnSet(run.y, right);
    }
}

// Writes each blob's region into its mask, right after clearing what the
// mask's storage held from earlier masks (while those bytes are in the
// processor's cache), and fills one-pixel holes with `fillHoles`.
void writeMasks(const std::vector<Run> &runs, const RunIndex &index, bool fillHoles,
                std::vector<Blob> &blobs, std::vector<detail::StaleBytes> &stale)
{
    // the work: the pages each mask spans, cleared where its storage held
    // earlier masks, taken into memory where it did not (a page's first
    // write costs more than clearing it)
    constexpr std::size_t PageBytes = 4096;
    std::size_t bytes = 0;
    for (std::size_t k = 0; k < blobs.size(); ++k) {
        const std::size_t span =
            std::size_t(blobs[k].boundingRect.height) * std::size_t(blobs[k].mask.cols);
        bytes += std::max(stale[k].bytes, (span + PageBytes - 1) / PageBytes * PageBytes);
    }
    detail::forEachPart(cv::Range(0, int(blobs.size())), double(bytes), LeastBytesPerPart,
                        [&](const cv::Range &part) {
                            for (int k = part.start; k < part.end; ++k) {
                                Blob &blob = blobs[std::size_t(k)];
                                stale[std::size_t(k)].clear();
                                const std::uint32_t *begin = index.regionBegin(blob.id);
                                const std::uint32_t *end = index.regionEnd(blob.id);
                                for (const std::uint32_t *i = begin; i != end; ++i) {
                                    const Run &run = runs[*i];
                                    uchar *row = blob.mask.ptr<uchar>(run.y);
                                    std::fill(row + run.first, row + run.last + 1, uchar(1));
                                }
                                if (fillHoles)
                                    fillRegionHoles(runs, begin, end, blob.boundingRect, blob.mask);
                            }
                        });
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
    }
    masks.clear();

    const RunIndex index(pass.runs, regionCount, size.height);
    writeLabelImage(pass.runs, index, size, labelsOut);
    writeMasks(pass.runs, index, fillHoles, blobs, stale);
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

    FirstPassStorage &storage = FirstPassStorage::ofThisThread();
    firstPass(DepthRows<T>(depth, mask, toleranceBelow, toleranceAbove), storage);
    ProvisionalLabels &pass = storage.whole;
    const T *d = depth.template ptr<T>(0);
    const auto areaOf = [&](std::size_t i) {
        const T z = d[i];
        return detail::isValidDepth(z) ? areaTable[std::size_t(z)] : 0.0f;
    };
    const int count =
        finishLabelling(pass, depth.size(), areaOf, minimumArea, true, labels, blobs, function);
    storage.trim();
    return std::max(count, 0);
}

} // namespace

int labelConnectedComponent(const cv::Mat_<uchar> &mask, cv::Mat_<ushort> &labels,
                            std::vector<Blob> &blobs)
{
    if (!checkNotDegenerate(mask, Q_FUNC_INFO) || !checkContinuous(mask, Q_FUNC_INFO))
        return 0;
    FirstPassStorage &storage = FirstPassStorage::ofThisThread();
    firstPass(EightNeighbourRows(mask), storage);
    ProvisionalLabels &pass = storage.whole;
    const int count =
        finishLabelling(pass, mask.size(), NoArea(), -1.0f, false, labels, blobs, Q_FUNC_INFO);
    storage.trim();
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
