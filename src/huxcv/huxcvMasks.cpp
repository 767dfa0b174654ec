#include "huxcvMasks.h"

#include "huxcvInputChecks_p.h"
#include "huxcvLogging.h"
#include "huxcvRowSpan_p.h"

#include <opencv2/core/hal/intrin.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

namespace huxcv {

namespace {

using detail::Window;

struct Neighbour
{
    int dx;
    int dy;
    bool diagonal;
};

// west, north-west, north, north-east, east, south-east, south, south-west
constexpr Neighbour Neighbours[8] = { { -1, 0, false }, { -1, -1, true }, { 0, -1, false },
                                      { 1, -1, true },  { 1, 0, false },  { 1, 1, true },
                                      { 0, 1, false },  { -1, 1, true } };

// First-in first-out queue of the points of one image on a vector. Every
// pixel is queued at most once (seeds and grown pixels are marked when they
// are queued), so the storage is reserved once for the whole image and never
// moves; it is only touched as far as it is used.
class PointQueue
{
public:
    explicit PointQueue(const cv::Size &size) { m_points.reserve(std::size_t(size.area())); }

    bool empty() const { return m_head == m_points.size(); }
    const cv::Point &front() const { return m_points[m_head]; }
    void pop() { ++m_head; }
    void push(const cv::Point &point) { m_points.push_back(point); }

private:
    std::vector<cv::Point> m_points;
    std::size_t m_head = 0;
};

// Takes points from the queue until it is empty or more than `iterationLimit`
// points were taken (0: no limit). For every neighbour inside the image that
// is still 0 in `output` and that `accepts(from, x, y)`, writes the marker and
// queues the neighbour. Points outside the image (only possible for a
// caller's seeds) are dropped with one warning.
template<typename Queue, typename Accept>
void grow(Queue &queue, cv::Mat &output, uchar marker, int iterationLimit, bool eightNeighbours,
          Accept accepts)
{
    const long long limit = iterationLimit == 0 ? INT_MAX : iterationLimit;
    const int rows = output.rows;
    const int cols = output.cols;
    long long taken = 0;
    bool warnedOutside = false;
    while (!queue.empty()) {
        const cv::Point from = queue.front();
        queue.pop();
        if (++taken > limit)
            break;
        if (from.x < 0 || from.y < 0 || from.x >= cols || from.y >= rows) {
            if (!warnedOutside) {
                qCWarning(lcHuxCv) << "dropping seed points outside the" << rows << "x" << cols
                                   << "image, first" << from.x << from.y;
                warnedOutside = true;
            }
            continue;
        }
        for (const Neighbour &neighbour : Neighbours) {
            if (neighbour.diagonal && !eightNeighbours)
                continue;
            const int x = from.x + neighbour.dx;
            const int y = from.y + neighbour.dy;
            if (x < 0 || y < 0 || x >= cols || y >= rows)
                continue;
            uchar &reached = output.ptr<uchar>(y)[x];
            if (reached == 0 && accepts(from, x, y)) {
                reached = marker;
                queue.push(cv::Point(x, y));
            }
        }
    }
}

// Eight neighbouring pixels of a row tested at once, one bit per pixel
// (bit 0 the leftmost). Depths are compared as floats, exactly as the
// one-pixel tests compare them, so both give the same answers.
constexpr int Lanes = 8;

// The depths of columns x to x + 7 as floats, in two halves.
inline void loadLanes(const short *row, int x, cv::v_float32x4 &low, cv::v_float32x4 &high)
{
    cv::v_int32x4 low32, high32;
    cv::v_expand(cv::v_load(row + x), low32, high32);
    low = cv::v_cvt_f32(low32);
    high = cv::v_cvt_f32(high32);
}

inline void loadLanes(const float *row, int x, cv::v_float32x4 &low, cv::v_float32x4 &high)
{
    low = cv::v_load(row + x);
    high = cv::v_load(row + x + 4);
}

// The lanes where both halves of a float test hold, as one 16-bit lane each.
inline cv::v_uint16x8 laneMask(const cv::v_float32x4 &low, const cv::v_float32x4 &high)
{
    return cv::v_reinterpret_as_u16(
        cv::v_pack(cv::v_reinterpret_as_s32(low), cv::v_reinterpret_as_s32(high)));
}

// The lanes of columns x to x + 7 whose byte is non-zero (`set`) or 0.
inline cv::v_uint16x8 byteLanes(const uchar *row, int x, bool set)
{
    const cv::v_uint16x8 zero = cv::v_load_expand(row + x) == cv::v_setzero_u16();
    return set ? ~zero : zero;
}

inline unsigned laneBits(const cv::v_uint16x8 &lanes)
{
    return unsigned(cv::v_signmask(lanes));
}

// A run of pixels on one row, columns first to last.
struct Span
{
    int y;
    int first;
    int last;
};

// Writes the marker into the first `count` (0 to 8) of the eight bytes at
// `bytes`, leaving the others as they are, without a branch on the count.
inline void markFirstLanes(uchar *bytes, int count, uchar marker)
{
    std::uint64_t word;
    std::memcpy(&word, bytes, sizeof word);
    const std::uint64_t lanes =
        count == Lanes ? ~std::uint64_t(0) : (std::uint64_t(1) << (8 * count)) - 1;
    const std::uint64_t markers = std::uint64_t(marker) * 0x0101010101010101ull;
    word = (word & ~lanes) | (markers & lanes);
    std::memcpy(bytes, &word, sizeof word);
}

// Marks the pixels of a row from column `end` on that the row reaches
// through steps to the east and that are still 0 in `marks`; returns the
// column after them. Everything is passed by value, so that the compiler
// keeps it in registers across the byte stores.
template<typename Rule, typename Row>
int extendRunEast(const Rule rule, const Row row, uchar *marks, int end, const int cols,
                  const uchar marker)
{
    while (end + Lanes <= cols) {
        const unsigned reached =
            rule.steps(row, end - 1, row, end) & laneBits(byteLanes(marks, end, false));
        const int run = __builtin_ctz(~reached);
        markFirstLanes(marks + end, run, marker);
        end += run;
        if (run < Lanes)
            return end;
    }
    while (end < cols && marks[end] == 0 && rule(row, end - 1, row, end))
        marks[end++] = marker;
    return end;
}

// A run waiting on a row of the row sweeps, and the next one on the same
// row (or in the list of free entries).
struct WaitingRun
{
    int first;
    int last;
    int next;
};

// The working storage of the row sweeps, kept from fill to fill on each
// thread: a hand-sized fill takes little more time than allocating it.
struct SweepStorage
{
    // the first run waiting on each row
    std::vector<int> firstRun;
    std::vector<WaitingRun> runs;
    // 1 under the runs of the row being expanded
    std::vector<uchar> sources;
};

// The growth of grow() when no iteration limit can stop it. Without a limit
// the region is every pixel reachable from the seeds through accepted steps,
// whatever the visiting order, so the fill takes whole rows at a time and
// tests eight pixels at once.
//
// Every pixel is marked together with the run of its row that it reaches
// through steps to the west and east, so a row's region is closed along the
// row whenever it is looked at. The runs marked on a row since it was last
// expanded wait in the row's list; expanding the row scans the rows above
// and below under all of them at once and marks what they reach there.
// Rows are expanded in sweeps, down and up in turn: a sweep expands the
// rows it finds runs on in its order, so runs found ahead of it are expanded
// in the same sweep and those found behind it in the next.
//
// The rule gives the data of a row, `rule.row(y)`, and tests a step as grow()
// does, with the pixel reached from first: `rule(fromRow, fromCol, row,
// col)`, and for eight pixels at once: `rule.steps(fromRow, fromCol, row,
// col)`, bit i for the step from fromCol + i to col + i.
template<int Reach, typename Rule> class RowSweepFill
{
public:
    using Row = decltype(std::declval<Rule>().row(0));

    RowSweepFill(cv::Mat &output, uchar marker, const Rule &rule, SweepStorage &storage)
        : m_output(output)
        , m_rule(rule)
        , m_marker(marker)
        , m_rows(output.rows)
        , m_cols(output.cols)
        , m_firstRun(storage.firstRun)
        , m_runs(storage.runs)
        , m_sources(storage.sources)
    {
        m_firstRun.assign(std::size_t(m_rows), NoRun);
        m_runs.clear();
        m_sources.assign(std::size_t(m_cols) + 2 * SourcePadding, 0);
    }

    // Stops the fill once it has marked more than `budget` pixels, and notes
    // in `marked` the runs it marks, so that they can be taken back.
    void setBudget(long long budget, std::vector<Span> *marked)
    {
        m_budget = budget;
        m_marked = marked;
    }

    // Grows from the seed spans, whose pixels hold a non-zero value already.
    // Returns false when the fill stopped at its budget.
    bool fill(const std::vector<Span> &seeds)
    {
        for (const Span &seed : seeds) {
            const Row row = m_rule.row(seed.y);
            uchar *marks = m_output.ptr<uchar>(seed.y);
            const int first = widenWest(row, marks, seed.first);
            const int end = extendRun(row, marks, seed.last + 1);
            noteMarked(seed.y, first, seed.first - 1);
            noteMarked(seed.y, seed.last + 1, end - 1);
            addRun(seed.y, first, end - 1);
        }
        for (int direction = 1; m_pendingRows > 0 && withinBudget(); direction = -direction) {
            for (int y = direction > 0 ? 0 : m_rows - 1;
                 y >= 0 && y < m_rows && m_pendingRows > 0 && withinBudget(); y += direction)
                expandRow(y);
        }
        return withinBudget();
    }

private:
    static constexpr int NoRun = -1;
    // zeros on both sides of the sources of a row, so that lanes next to the
    // image's edges read no source there
    static constexpr int SourcePadding = Lanes;

    // Marks the pixels west of column `first` that the row reaches through
    // steps to the west and that are still 0; returns the westmost marked.
    int widenWest(const Row &row, uchar *marks, int first) const
    {
        while (first > 0 && marks[first - 1] == 0 && m_rule(row, first, row, first - 1))
            marks[--first] = m_marker;
        return first;
    }

    int extendRun(const Row &row, uchar *marks, int end) const
    {
        return extendRunEast(m_rule, row, marks, end, m_cols, m_marker);
    }

    bool withinBudget() const { return m_markedCount <= m_budget; }

    void noteMarked(int y, int first, int last)
    {
        if (first > last)
            return;
        m_markedCount += last - first + 1;
        if (m_marked)
            m_marked->push_back({ y, first, last });
    }

    void addRun(int y, int first, int last)
    {
        int run = m_freeRun;
        if (run != NoRun) {
            m_freeRun = m_runs[std::size_t(run)].next;
            m_runs[std::size_t(run)] = { first, last, m_firstRun[std::size_t(y)] };
        } else {
            run = int(m_runs.size());
            m_runs.push_back({ first, last, m_firstRun[std::size_t(y)] });
        }
        if (m_firstRun[std::size_t(y)] == NoRun)
            ++m_pendingRows;
        m_firstRun[std::size_t(y)] = run;
    }

    // Scans the rows above and below row y under the runs waiting on it.
    void expandRow(int y)
    {
        const int head = m_firstRun[std::size_t(y)];
        if (head == NoRun)
            return;
        m_firstRun[std::size_t(y)] = NoRun;
        --m_pendingRows;
        uchar *const sources = m_sources.data() + SourcePadding;
        int lo = m_cols;
        int hi = -1;
        int run = head;
        for (;;) {
            const WaitingRun &waiting = m_runs[std::size_t(run)];
            std::memset(sources + waiting.first, 1, std::size_t(waiting.last - waiting.first + 1));
            lo = std::min(lo, waiting.first);
            hi = std::max(hi, waiting.last);
            if (waiting.next == NoRun)
                break;
            run = waiting.next;
        }
        // the row's list joins the free entries
        m_runs[std::size_t(run)].next = m_freeRun;
        m_freeRun = head;

        const Row from = m_rule.row(y);
        const int x0 = std::max(lo - Reach, 0);
        const int x1 = std::min(hi + Reach, m_cols - 1);
        if (y > 0)
            scanRow(from, sources, y - 1, x0, x1);
        if (y + 1 < m_rows)
            scanRow(from, sources, y + 1, x0, x1);
        std::memset(sources + lo, 0, std::size_t(hi - lo + 1));
    }

    // Marks in row ny, columns x0 to x1, every pixel still 0 that a source
    // pixel of the row `from` reaches, each with its run.
    void scanRow(const Row &from, const uchar *sources, int ny, int x0, int x1)
    {
        const Row to = m_rule.row(ny);
        uchar *marks = m_output.ptr<uchar>(ny);
        // marked pixels, most of a row that was reached before, are skipped
        // eight at a time
        for (int x = detail::firstUnset(marks, x0, x1 + 1); x <= x1;
             x = detail::firstUnset(marks, x, x1 + 1)) {
            if (x >= Reach && x + Lanes + Reach <= m_cols) {
                x = markReachedLanes(from, sources, to, marks, ny, x);
            } else {
                x = reachedPixel(from, sources, to, x) ? markRun(to, marks, ny, x) : x + 1;
            }
        }
    }

    // Marks the runs of the pixels x to x + 7 of row ny that a source pixel
    // reaches; returns the column after the last run, or x + 8. A run that
    // ends inside the eight leaves the lanes after it as they were tested:
    // those pixels are still 0, so they need no second look.
    int markReachedLanes(const Row &from, const uchar *sources, const Row &to, uchar *marks, int ny,
                         int x)
    {
        unsigned reached = reachedLanes(from, sources, to, marks, x);
        while (reached != 0) {
            const int end = markRun(to, marks, ny, x + __builtin_ctz(reached));
            if (end >= x + Lanes)
                return end;
            reached &= ~0u << (end - x);
        }
        return x + Lanes;
    }

    // Marks column x of row ny and its run; returns the column after the run.
    int markRun(const Row &row, uchar *marks, int ny, int x)
    {
        marks[x] = m_marker;
        const int first = widenWest(row, marks, x);
        const int end = extendRun(row, marks, x + 1);
        noteMarked(ny, first, end - 1);
        addRun(ny, first, end - 1);
        return end;
    }

    // The pixels x to x + 7 of row `to` that are still 0 and that a source
    // pixel reaches.
    unsigned reachedLanes(const Row &from, const uchar *sources, const Row &to, const uchar *marks,
                          int x) const
    {
        unsigned reached = laneBits(byteLanes(sources, x, true)) & m_rule.steps(from, x, to, x);
        if constexpr (Reach == 1) {
            reached |= laneBits(byteLanes(sources, x - 1, true)) & m_rule.steps(from, x - 1, to, x);
            reached |= laneBits(byteLanes(sources, x + 1, true)) & m_rule.steps(from, x + 1, to, x);
        }
        return reached & laneBits(byteLanes(marks, x, false));
    }

    // True when a source pixel reaches pixel x of row `to`.
    bool reachedPixel(const Row &from, const uchar *sources, const Row &to, int x) const
    {
        for (int source = x - Reach; source <= x + Reach; ++source) {
            if (sources[source] != 0 && m_rule(from, source, to, x))
                return true;
        }
        return false;
    }

    cv::Mat &m_output;
    const Rule &m_rule;
    const uchar m_marker;
    const int m_rows;
    const int m_cols;
    // the first run waiting on each row
    std::vector<int> &m_firstRun;
    std::vector<WaitingRun> &m_runs;
    int m_freeRun = NoRun;
    int m_pendingRows = 0;
    // 1 under the runs of the row being expanded
    std::vector<uchar> &m_sources;
    long long m_budget = LLONG_MAX;
    long long m_markedCount = 0;
    std::vector<Span> *m_marked = nullptr;
};

// The fill from the seed spans, with four or eight neighbours; with a
// budget as RowSweepFill::setBudget().
template<typename Rule>
bool growBySpans(const std::vector<Span> &seeds, cv::Mat &output, uchar marker,
                 bool eightNeighbours, const Rule &rule, long long budget = LLONG_MAX,
                 std::vector<Span> *marked = nullptr)
{
    thread_local SweepStorage storage;
    if (eightNeighbours) {
        RowSweepFill<1, Rule> fill(output, marker, rule, storage);
        fill.setBudget(budget, marked);
        return fill.fill(seeds);
    }
    RowSweepFill<0, Rule> fill(output, marker, rule, storage);
    fill.setBudget(budget, marked);
    return fill.fill(seeds);
}

// A rule's test of the step from `from` to pixel (x, y), for grow().
template<typename Rule> bool takesStep(const Rule &rule, const cv::Point &from, int x, int y)
{
    return rule(rule.row(from.y), from.x, rule.row(y), x);
}

// Grows from the seed spans (in row-major order, their pixels non-zero
// already) as grow() does with the seeds queued in that order. Without an
// iteration limit the region is every pixel reachable from the seeds,
// whatever the order, and the row sweeps find it. With one, grow() takes
// every queued point (the seeds and each pixel it marks) once, so a limit
// of at least the seeds plus the pixels of the whole region never stops
// it: the sweeps run with that budget, and only when they exceed it are
// their marks taken back and the queue run, which the limit stops where it
// always did.
template<typename Rule>
void growFromSeeds(const std::vector<Span> &seeds, cv::Mat &output, uchar marker,
                   int iterationLimit, bool eightNeighbours, const Rule &rule)
{
    const long long limit = iterationLimit == 0 ? INT_MAX : iterationLimit;
    long long seedCount = 0;
    for (const Span &seed : seeds)
        seedCount += seed.last - seed.first + 1;
    if (limit >= (long long)output.rows * output.cols) {
        // every pixel is queued at most once: nothing can stop the fill
        growBySpans(seeds, output, marker, eightNeighbours, rule);
        return;
    }
    if (limit >= seedCount) {
        // kept from call to call, so that a fill that the limit does not
        // stop costs no more than one without a limit
        thread_local std::vector<Span> marked;
        marked.clear();
        if (growBySpans(seeds, output, marker, eightNeighbours, rule, limit - seedCount, &marked))
            return;
        for (const Span &span : marked) {
            uchar *row = output.ptr<uchar>(span.y);
            std::fill(row + span.first, row + span.last + 1, uchar(0));
        }
    }
    PointQueue queue(output.size());
    for (const Span &seed : seeds) {
        for (int x = seed.first; x <= seed.last; ++x)
            queue.push(cv::Point(x, seed.y));
    }
    grow(queue, output, marker, iterationLimit, eightNeighbours,
         [&](const cv::Point &from, int x, int y) { return takesStep(rule, from, x, y); });
}

// A step into a pixel whose own depth lies in (lower, upper).
template<typename T> struct InRangeRule
{
    struct Source
    {
    };

    const cv::Mat_<T> &depth;
    float lower;
    float upper;

    const T *row(int y) const { return depth[y]; }
    Source source(const T *, int) const { return {}; }
    bool accepts(Source, const T *row, int x) const
    {
        const float z = float(row[x]);
        return lower < z && z < upper;
    }
    bool operator()(const T *, int, const T *row, int x) const { return accepts({}, row, x); }
    // accepts() for columns x to x + 7
    unsigned steps(const T *, int, const T *row, int x) const
    {
        cv::v_float32x4 low, high;
        loadLanes(row, x, low, high);
        const cv::v_float32x4 lowerBound = cv::v_setall_f32(lower);
        const cv::v_float32x4 upperBound = cv::v_setall_f32(upper);
        return laneBits(
            laneMask(lowerBound < low & low < upperBound, lowerBound < high & high < upperBound));
    }
};

// A step into a mask pixel whose depth lies within the tolerances of the
// depth of the pixel it is reached from.
template<typename T> struct FollowRule
{
    struct Row
    {
        const T *depth;
        const uchar *mask;
    };
    // the bounds that a step from one pixel must keep within
    struct Source
    {
        float low;
        float high;
    };

    const cv::Mat_<T> &depth;
    const cv::Mat_<uchar> &mask;
    float toleranceBelow;
    float toleranceAbove;
    // the tolerances in every lane, made once
    cv::v_float32x4 below = cv::v_setall_f32(toleranceBelow);
    cv::v_float32x4 above = cv::v_setall_f32(toleranceAbove);

    Row row(int y) const { return { depth[y], mask[y] }; }
    Source source(const Row &from, int x) const
    {
        const float z0 = float(from.depth[x]);
        return { z0 - toleranceBelow, z0 + toleranceAbove };
    }
    bool accepts(const Source &from, const Row &to, int x) const
    {
        const float z = float(to.depth[x]);
        return to.mask[x] != 0 && from.low < z && z < from.high;
    }
    bool operator()(const Row &from, int fromX, const Row &to, int x) const
    {
        return accepts(source(from, fromX), to, x);
    }
    // the steps from columns fromX to fromX + 7 into columns x to x + 7
    unsigned steps(const Row &from, int fromX, const Row &to, int x) const
    {
        cv::v_float32x4 low, high, fromLow, fromHigh;
        loadLanes(to.depth, x, low, high);
        loadLanes(from.depth, fromX, fromLow, fromHigh);
        const cv::v_uint16x8 inDepth = laneMask(fromLow - below < low & low < fromLow + above,
                                                fromHigh - below < high & high < fromHigh + above);
        return laneBits(inDepth & byteLanes(to.mask, x, true));
    }
};

// The whole-number bounds of the difference d = z - z0 of two 16-bit depths
// for which z0 - toleranceBelow < z < z0 + toleranceAbove holds, compared in
// float as FollowRule does: lowest <= d <= highest. False when the float
// test can answer otherwise for some pair of depths: the bounds z0 - t are
// rounded to float, which moves them by at most half a unit in the last
// place (2^-9 below 65536), so a tolerance that is a whole number or at
// least 2^-8 away from one cannot move a bound across a whole number.
bool wholeDifferenceBounds(float toleranceBelow, float toleranceAbove, int &lowest, int &highest)
{
    const auto exact = [](float tolerance) {
        if (!(std::abs(tolerance) <= 30000.0f))
            return false; // also NaN
        const float apart = std::abs(tolerance - std::round(tolerance));
        return apart == 0.0f || apart > 1.0f / 256;
    };
    if (!exact(toleranceBelow) || !exact(toleranceAbove))
        return false;
    lowest = int(std::floor(-toleranceBelow)) + 1;
    highest = int(std::ceil(toleranceAbove)) - 1;
    // eight-lane differences saturate at -32768 and 32767
    return lowest >= -32767 && highest <= 32766;
}

// FollowRule over 16-bit depths with the bounds of wholeDifferenceBounds():
// the same answers, tested on eight pixels at once as 16-bit differences
// without converting the depths to float. Rows of many short runs (a hand
// with sensor drop-outs) start a test at every run, where the conversion
// was most of the work.
struct ShortFollowRule
{
    using Row = FollowRule<short>::Row;

    const cv::Mat_<short> &depth;
    const cv::Mat_<uchar> &mask;
    int lowest;
    int highest;
    // the bounds in every lane, made once
    cv::v_int16x8 lowestLanes = cv::v_setall_s16(short(lowest));
    cv::v_int16x8 highestLanes = cv::v_setall_s16(short(highest));

    Row row(int y) const { return { depth[y], mask[y] }; }
    bool operator()(const Row &from, int fromX, const Row &to, int x) const
    {
        const int difference = int(to.depth[x]) - int(from.depth[fromX]);
        return to.mask[x] != 0 && lowest <= difference && difference <= highest;
    }
    // the steps from columns fromX to fromX + 7 into columns x to x + 7
    unsigned steps(const Row &from, int fromX, const Row &to, int x) const
    {
        // saturating: a difference beyond 16 bits stays beyond the bounds
        const cv::v_int16x8 difference = cv::v_load(to.depth + x) - cv::v_load(from.depth + fromX);
        const cv::v_int16x8 inDepth = (difference >= lowestLanes) & (difference <= highestLanes);
        return laneBits(cv::v_reinterpret_as_u16(inDepth) & byteLanes(to.mask, x, true));
    }
};

// Adds the runs of consecutive seeds that `isSeed(x)` finds in the window's
// columns of row y.
template<typename IsSeed>
void addSeedSpans(std::vector<Span> &spans, int y, const Window &window, IsSeed isSeed)
{
    int runStart = -1;
    for (int x = window.c0; x < window.c1; ++x) {
        if (isSeed(x)) {
            if (runStart < 0)
                runStart = x;
        } else if (runStart >= 0) {
            spans.push_back({ y, runStart, x - 1 });
            runStart = -1;
        }
    }
    if (runStart >= 0)
        spans.push_back({ y, runStart, window.c1 - 1 });
}

template<typename T>
void setMaskInRange(const cv::Mat_<T> &depth, cv::Mat_<uchar> &mask, float lower, float upper,
                    uchar marker, const char *function)
{
    if (!detail::checkMask(mask, depth.size(), "mask", function))
        return;
    for (int y = 0; y < depth.rows; ++y) {
        const T *depthRow = depth[y];
        uchar *maskRow = mask[y];
        for (int x = 0; x < depth.cols; ++x) {
            const float z = float(depthRow[x]);
            if (lower < z && z < upper)
                maskRow[x] = marker;
        }
    }
}

template<typename T>
bool connectInRange(const cv::Mat_<T> &depth, cv::Mat &mask, float lower, float upper, uchar marker,
                    int iterationLimit, const cv::Range &rows, const cv::Range &cols,
                    bool eightNeighbours, const char *function)
{
    Window window;
    if (!detail::checkMask(mask, depth.size(), "mask", function)
        || !detail::resolveWindow(rows, cols, depth.size(), window, function)
        || !detail::checkMarker(marker, function))
        return false;

    const InRangeRule<T> inRange { depth, lower, upper };
    std::vector<Span> spans;
    for (int y = window.r0; y < window.r1; ++y) {
        const uchar *maskRow = mask.ptr<uchar>(y);
        addSeedSpans(spans, y, window, [maskRow](int x) { return maskRow[x] != 0; });
    }
    if (spans.empty())
        return false;
    growFromSeeds(spans, mask, marker, iterationLimit, eightNeighbours, inRange);
    return true;
}

template<typename T>
bool floodfillFromSeedDepth(const cv::Mat_<T> &depth, const cv::Mat_<uchar> &mask, cv::Mat &output,
                            short seedDepth, float toleranceBelow, float toleranceAbove,
                            uchar marker, int iterationLimit, const cv::Range &rows,
                            const cv::Range &cols, bool eightNeighbours, const char *function)
{
    Window window;
    if (!detail::checkMask(mask, depth.size(), "mask", function)
        || !detail::checkMask(output, depth.size(), "output mask", function)
        || !detail::resolveWindow(rows, cols, depth.size(), window, function)
        || !detail::checkMarker(marker, function))
        return false;

    const float seedLow = float(seedDepth) - toleranceBelow;
    const float seedHigh = float(seedDepth) + toleranceAbove;
    const auto isSeed = [&](const T *depthRow, const uchar *maskRow, int x) {
        const float z = float(depthRow[x]);
        return maskRow[x] != 0 && seedLow < z && z < seedHigh;
    };
    const FollowRule<T> follows { depth, mask, toleranceBelow, toleranceAbove };
    std::vector<Span> spans;
    for (int y = window.r0; y < window.r1; ++y) {
        const uchar *maskRow = mask[y];
        const T *depthRow = depth[y];
        uchar *outputRow = output.ptr<uchar>(y);
        addSeedSpans(spans, y, window, [&](int x) {
            if (!isSeed(depthRow, maskRow, x))
                return false;
            outputRow[x] = marker;
            return true;
        });
    }
    if (spans.empty())
        return false;
    if constexpr (std::is_same_v<T, short>) {
        int lowest = 0;
        int highest = 0;
        if (wholeDifferenceBounds(toleranceBelow, toleranceAbove, lowest, highest)) {
            const ShortFollowRule wholeSteps { depth, mask, lowest, highest };
            growFromSeeds(spans, output, marker, iterationLimit, eightNeighbours, wholeSteps);
            return true;
        }
    }
    growFromSeeds(spans, output, marker, iterationLimit, eightNeighbours, follows);
    return true;
}

// The checks of the two functions that grow from a caller's queue; their
// windows are not used and so not checked.
bool checkSeededCall(const cv::Mat &depth, const cv::Mat &mask, const cv::Mat &output, uchar marker,
                     const char *function)
{
    return detail::checkMask(mask, depth.size(), "mask", function)
        && detail::checkMask(output, depth.size(), "output mask", function)
        && detail::checkMarker(marker, function);
}

} // namespace

void setMaskWhereDepthIsInRange(const cv::Mat_<short> &depth, cv::Mat_<uchar> &mask, float lower,
                                float upper, uchar marker)
{
    setMaskInRange(depth, mask, lower, upper, marker, Q_FUNC_INFO);
}

void setMaskWhereDepthIsInRange(const cv::Mat_<float> &depth, cv::Mat_<uchar> &mask, float lower,
                                float upper, uchar marker)
{
    setMaskInRange(depth, mask, lower, upper, marker, Q_FUNC_INFO);
}

bool connectMaskWhereDepthIsInRange(const cv::Mat_<short> &depth, cv::Mat &mask, float lower,
                                    float upper, uchar marker, int iterationLimit, cv::Range rows,
                                    cv::Range cols, bool eightNeighbours)
{
    return connectInRange(depth, mask, lower, upper, marker, iterationLimit, rows, cols,
                          eightNeighbours, Q_FUNC_INFO);
}

bool connectMaskWhereDepthIsInRange(const cv::Mat_<float> &depth, cv::Mat &mask, float lower,
                                    float upper, uchar marker, int iterationLimit, cv::Range rows,
                                    cv::Range cols, bool eightNeighbours)
{
    return connectInRange(depth, mask, lower, upper, marker, iterationLimit, rows, cols,
                          eightNeighbours, Q_FUNC_INFO);
}

bool floodfill(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask, cv::Mat &output,
               short seedDepth, float toleranceBelow, float toleranceAbove, uchar marker,
               int iterationLimit, cv::Range rows, cv::Range cols, bool eightNeighbours)
{
    return floodfillFromSeedDepth(depth, mask, output, seedDepth, toleranceBelow, toleranceAbove,
                                  marker, iterationLimit, rows, cols, eightNeighbours, Q_FUNC_INFO);
}

bool floodfill(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask, cv::Mat &output,
               short seedDepth, float toleranceBelow, float toleranceAbove, uchar marker,
               int iterationLimit, cv::Range rows, cv::Range cols, bool eightNeighbours)
{
    return floodfillFromSeedDepth(depth, mask, output, seedDepth, toleranceBelow, toleranceAbove,
                                  marker, iterationLimit, rows, cols, eightNeighbours, Q_FUNC_INFO);
}

void floodfillWithInitialSeeding(const cv::Mat_<float> &depth, const cv::Mat_<uchar> &mask,
                                 std::queue<cv::Point> &seeds, cv::Mat &output,
                                 float toleranceBelow, float toleranceAbove, uchar marker,
                                 int iterationLimit, cv::Range, cv::Range, bool eightNeighbours)
{
    if (!checkSeededCall(depth, mask, output, marker, Q_FUNC_INFO))
        return;
    grow(seeds, output, marker, iterationLimit, eightNeighbours,
         [&](const cv::Point &from, int x, int y) {
             const float z0 = depth(from.y, from.x);
             const float z = depth(y, x);
             return mask(y, x) != 0 && z0 - toleranceBelow < z && z < z0 + toleranceAbove;
         });
}

void floodfillWithInitialSeedingStatic(const cv::Mat_<short> &depth, const cv::Mat_<uchar> &mask,
                                       std::queue<cv::Point> &seeds, cv::Mat &output, float lower,
                                       float upper, uchar marker, int iterationLimit, cv::Range,
                                       cv::Range, bool eightNeighbours)
{
    if (!checkSeededCall(depth, mask, output, marker, Q_FUNC_INFO))
        return;
    grow(seeds, output, marker, iterationLimit, eightNeighbours,
         [&](const cv::Point &, int x, int y) {
             const float z = float(depth(y, x));
             return mask(y, x) != 0 && lower < z && z < upper;
         });
}

} // namespace huxcv
