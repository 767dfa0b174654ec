#include "huxcvMasks.h"

#include "huxcvInputChecks.h"
#include "huxcvLogging.h"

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
         [&](const cv::Point &, int x, int y) {
             const float z = float(depth(y, x));
             return lower < z && z < upper;
         });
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
    PointQueue queue(depth.size());
    for (int y = window.r0; y < window.r1; ++y) {
        const uchar *maskRow = mask[y];
        const T *depthRow = depth[y];
        uchar *outputRow = output.ptr<uchar>(y);
        for (int x = window.c0; x < window.c1; ++x) {
            const float z = float(depthRow[x]);
            if (maskRow[x] != 0 && seedLow < z && z < seedHigh) {
                queue.push(cv::Point(x, y));
                outputRow[x] = marker;
            }
        }
    }
    if (queue.empty())
        return false;

    grow(queue, output, marker, iterationLimit, eightNeighbours,
         [&](const cv::Point &from, int x, int y) {
             const float z0 = float(depth(from.y, from.x));
             const float z = float(depth(y, x));
             return mask(y, x) != 0 && z0 - toleranceBelow < z && z < z0 + toleranceAbove;
         });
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
