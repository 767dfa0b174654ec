#include "huxcvMasks.h"

#include "huxcvInputChecks.h"
#include "huxcvLogging.h"
#include "huxcvRowSpan.h"

#include <algorithm>
#include <climits>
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

// A run of reached pixels on one row, columns first to last, and the run it
// was found from (parentY -1 for seeds).
struct Span
{
    int y;
    int first;
    int last;
    int parentY;
    int parentFirst;
    int parentLast;
};

// The rows a span of row y scans: `from` holds the span (columns first to
// last), `next` (with the rule's data `to`) is row ny above or below it.
template<typename Row> struct SpanRows
{
    Row from;
    Row to;
    uchar *next;
    int y;
    int ny;
    int first;
    int last;
};

// Marks the pixels of columns x0 to x1 of the scanned row that the span
// accepts, each with the pixels after it that its row reaches from there (a
// step from the west neighbour, or one from the span): these make long runs,
// and so few spans, where a pixel here and there is not accepted from the
// span. Every run becomes a new span. Everything is passed by value so that
// the compiler keeps it in registers across the byte stores.
template<int Reach, typename Rule, typename Row>
void scanSpanRow(std::vector<Span> &spans, const Rule rule, const SpanRows<Row> rows, int x0,
                 int x1, int cols, uchar marker)
{
    uchar *const next = rows.next;
    const Row from = rows.from;
    const Row to = rows.to;
    const int first = rows.first;
    const int last = rows.last;
    // true when a neighbour of column x in the span accepts it
    const auto spanAccepts = [=](int x) {
        if constexpr (Reach == 0) {
            return rule(from, x, to, x);
        } else {
            const int from0 = std::max(x - Reach, first);
            const int from1 = std::min(x + Reach, last);
            for (int source = from0; source <= from1; ++source) {
                if (rule(from, source, to, x))
                    return true;
            }
            return false;
        }
    };
    for (int x = detail::firstUnset(next, x0, x1 + 1); x <= x1;
         x = detail::firstUnset(next, x + 1, x1 + 1)) {
        if (!spanAccepts(x))
            continue;
        next[x] = marker;
        int end = x + 1;
        auto west = rule.source(to, x);
        while (end < cols && next[end] == 0) {
            if (!rule.accepts(west, to, end) && !(end <= x1 && spanAccepts(end)))
                break;
            west = rule.source(to, end);
            next[end++] = marker;
        }
        spans.push_back({ rows.ny, x, end - 1, rows.y, first, last });
        x = end;
    }
}

// The growth of grow() when no iteration limit can stop it: a scanline fill.
// Without a limit the region is every pixel reachable from the seeds through
// accepted steps, whatever the visiting order, so the fill can take whole
// runs of a row at a time. Each span's pixels are already marked; a span is
// first widened along its row, then the rows above and below are scanned
// under it (one column further each way with eight neighbours, Reach 1) by
// scanSpanRow(). The span a span was found from is marked throughout, so its
// columns are not scanned again.
//
// Spans are taken in sweeps over the rows, down and up in turn: a sweep
// takes all spans of a row before those of the next, the spans it finds in
// the next row in the same sweep and those it finds behind it in the next
// one. The memory is then walked row after row, and a row is complete
// before the next is scanned from it, which on a surface pitted with
// sensor drop-outs makes far fewer and longer spans than a stack does.
//
// The rule gives the data of a row, `rule.row(y)`, and tests a step as grow()
// does, with the pixel reached from first: `rule(fromRow, fromCol, row, col)`.
// `seeds` are in row-major order; they are consumed.
template<int Reach, typename Rule>
void growBySpans(std::vector<Span> &seeds, cv::Mat &output, uchar marker, const Rule &rule)
{
    using Row = decltype(rule.row(0));
    const int rows = output.rows;
    const int cols = output.cols;
    // the spans of a sweep, in its order of rows
    std::vector<Span> sweep;
    sweep.swap(seeds);
    std::vector<Span> current, ahead, behind;
    int direction = 1;
    while (!sweep.empty()) {
        std::size_t next = 0;
        int y = sweep.front().y;
        ahead.clear();
        behind.clear();
        for (;;) {
            current.swap(ahead);
            ahead.clear();
            while (next < sweep.size() && sweep[next].y == y)
                current.push_back(sweep[next++]);
            if (current.empty()) {
                if (next == sweep.size())
                    break;
                y = sweep[next].y;
                continue;
            }
            uchar *row = output.ptr<uchar>(y);
            const Row from = rule.row(y);
            for (const Span &span : current) {
                int first = span.first;
                int last = span.last;
                while (first > 0 && row[first - 1] == 0 && rule(from, first, from, first - 1))
                    row[--first] = marker;
                while (last + 1 < cols && row[last + 1] == 0 && rule(from, last, from, last + 1))
                    row[++last] = marker;

                for (const int ny : { y - 1, y + 1 }) {
                    if (ny < 0 || ny >= rows)
                        continue;
                    std::vector<Span> &found = ny == y + direction ? ahead : behind;
                    const SpanRows<Row> scanned { from,  rule.row(ny), output.ptr<uchar>(ny), y, ny,
                                                  first, last };
                    const int x0 = std::max(first - Reach, 0);
                    const int x1 = std::min(last + Reach, cols - 1);
                    if (ny == span.parentY) {
                        scanSpanRow<Reach>(found, rule, scanned, x0,
                                           std::min(x1, span.parentFirst - 1), cols, marker);
                        scanSpanRow<Reach>(found, rule, scanned, std::max(x0, span.parentLast + 1),
                                           x1, cols, marker);
                    } else {
                        scanSpanRow<Reach>(found, rule, scanned, x0, x1, cols, marker);
                    }
                }
            }
            current.clear();
            y += direction;
        }
        // found in rows the sweep had passed, in the order of its rows:
        // the next sweep runs the other way
        sweep.assign(behind.rbegin(), behind.rend());
        direction = -direction;
    }
}

// The fill from the seed spans, with four or eight neighbours.
template<typename Rule>
void growBySpans(std::vector<Span> &spans, cv::Mat &output, uchar marker, bool eightNeighbours,
                 const Rule &rule)
{
    if (eightNeighbours)
        growBySpans<1>(spans, output, marker, rule);
    else
        growBySpans<0>(spans, output, marker, rule);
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
};

// A rule's test of the step from `from` to pixel (x, y), for grow().
template<typename Rule> bool takesStep(const Rule &rule, const cv::Point &from, int x, int y)
{
    return rule(rule.row(from.y), from.x, rule.row(y), x);
}

// True when an iteration limit cannot stop a growth over `size`: every
// pixel is queued at most once, so no growth takes more points than the
// image has.
bool limitCannotStop(int iterationLimit, const cv::Size &size)
{
    const long long limit = iterationLimit == 0 ? INT_MAX : iterationLimit;
    return limit >= (long long)size.width * size.height;
}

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
            spans.push_back({ y, runStart, x - 1, -1, 0, -1 });
            runStart = -1;
        }
    }
    if (runStart >= 0)
        spans.push_back({ y, runStart, window.c1 - 1, -1, 0, -1 });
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
    if (limitCannotStop(iterationLimit, depth.size())) {
        std::vector<Span> spans;
        for (int y = window.r0; y < window.r1; ++y) {
            const uchar *maskRow = mask.ptr<uchar>(y);
            addSeedSpans(spans, y, window, [maskRow](int x) { return maskRow[x] != 0; });
        }
        if (spans.empty())
            return false;
        growBySpans(spans, mask, marker, eightNeighbours, inRange);
        return true;
    }

    PointQueue queue(depth.size());
    for (int y = window.r0; y < window.r1; ++y) {
        const uchar *maskRow = mask.ptr<uchar>(y);
        for (int x = window.c0; x < window.c1; ++x) {
            if (maskRow[x] != 0)
                queue.push(cv::Point(x, y));
        }
    }
    if (queue.empty())
        return false;

    grow(queue, mask, marker, iterationLimit, eightNeighbours,
         [&](const cv::Point &from, int x, int y) { return takesStep(inRange, from, x, y); });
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
    if (limitCannotStop(iterationLimit, depth.size())) {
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
        growBySpans(spans, output, marker, eightNeighbours, follows);
        return true;
    }

    PointQueue queue(depth.size());
    for (int y = window.r0; y < window.r1; ++y) {
        const uchar *maskRow = mask[y];
        const T *depthRow = depth[y];
        uchar *outputRow = output.ptr<uchar>(y);
        for (int x = window.c0; x < window.c1; ++x) {
            if (isSeed(depthRow, maskRow, x)) {
                queue.push(cv::Point(x, y));
                outputRow[x] = marker;
            }
        }
    }
    if (queue.empty())
        return false;

    grow(queue, output, marker, iterationLimit, eightNeighbours,
         [&](const cv::Point &from, int x, int y) { return takesStep(follows, from, x, y); });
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
