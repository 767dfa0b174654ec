#include "huxcvAreaGrowth.h"

#include "huxcvInputChecks_p.h"
#include "huxcvLogging.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <deque>

namespace huxcv {

namespace {

using detail::isValidDepth;
using detail::Window;

// A run of mask pixels on one row: columns first to end - 1.
struct RowSegment
{
    int first;
    int end;
    int row;
};

// The growth state of floodfillWithTargetSurfaces.
class TargetSurfaceFill
{
public:
    TargetSurfaceFill(const cv::Mat_<uchar> &mask, const cv::Mat_<short> &depth,
                      const std::vector<float> &areaTable, const Window &window,
                      const std::vector<float> &targets, const std::vector<int> &labels,
                      bool fromBottom, cv::Mat_<uchar> &output,
                      std::vector<Blob::SubBlobInfo> &results)
        : m_mask(mask)
        , m_depth(depth)
        , m_areaTable(areaTable)
        , m_window(window)
        , m_targets(targets)
        , m_labels(labels)
        , m_fromBottom(fromBottom)
        , m_output(output)
        , m_results(results)
        , m_visited(cv::Mat_<uchar>::zeros(mask.size()))
    { }

    void run()
    {
        m_results.resize(m_targets.size());
        if (findStartSegment()) {
            while (!m_segments.empty() && !m_finished) {
                const RowSegment segment = m_segments.front();
                m_segments.pop_front();
                visit(segment);
            }
        }
        // targets still pending get the totals
        for (std::size_t k = m_target; k < m_targets.size(); ++k)
            m_results[k] = result(1.0f, -1, -1);
    }

private:
    bool findStartSegment()
    {
        const Window &w = m_window;
        for (int i = 0; i < w.rows(); ++i) {
            const int y = m_fromBottom ? w.r1 - 1 - i : w.r0 + i;
            for (int x = w.c0; x < w.c1; ++x) {
                if (m_mask(y, x) == 0)
                    continue;
                int end = x;
                while (end < w.c1 && m_mask(y, end) != 0)
                    m_visited(y, end++) = 1;
                m_segments.push_back({ x, end, y });
                return true;
            }
        }
        return false;
    }

    void visit(const RowSegment &segment)
    {
        const int width = segment.end - segment.first;
        if (m_lastTarget && float(width) > 1.25f * float(m_widest)) {
            m_finished = true;
            return;
        }
        // from the centre outward: c, c - 1, c + 1, c - 2, c + 2, ...
        const int centre = segment.first + width / 2;
        for (int step = 0; step <= width; ++step) {
            const int x = step % 2 == 0 ? centre + step / 2 : centre - (step + 1) / 2;
            if (x < segment.first || x >= segment.end)
                continue;
            label(segment.row, x);
            if (m_finished)
                return;
        }
        if (!m_lastTarget)
            m_widest = std::max(m_widest, width);
        for (int x = segment.first; x < segment.end; ++x) {
            if (segment.row - 1 >= m_window.r0)
                queueRunFrom(segment.row - 1, x, !m_fromBottom);
            if (segment.row + 1 < m_window.r1)
                queueRunFrom(segment.row + 1, x, m_fromBottom);
        }
    }

    void label(int y, int x)
    {
        const short z = m_depth(y, x);
        const bool valid = isValidDepth(z);
        if (valid)
            m_area += m_areaTable[std::size_t(z)];
        m_output(y, x) = uchar(m_labels[m_target]);
        ++m_pixelCount;
        m_minX = std::min(m_minX, x);
        m_maxX = std::max(m_maxX, x);
        m_minY = std::min(m_minY, y);
        m_maxY = std::max(m_maxY, y);

        const float target = m_targets[m_target];
        if (!(m_area >= target))
            return;
        // A pixel without a valid depth adds no area; it can reach a target
        // only when the target is not above the area already gathered.
        const float fraction =
            m_area == target || !valid ? 1.0f : (m_area - target) / m_areaTable[std::size_t(z)];
        m_results[m_target] = result(fraction, y, x);
        ++m_target;
        if (m_target == m_targets.size())
            m_finished = true;
        else if (m_target + 1 == m_targets.size())
            m_lastTarget = true;
    }

    // A new run through (y, x) when that pixel is an unvisited mask pixel.
    void queueRunFrom(int y, int x, bool toFront)
    {
        if (m_mask(y, x) == 0 || m_visited(y, x) != 0)
            return;
        int first = x;
        while (first - 1 >= m_window.c0 && m_mask(y, first - 1) != 0
               && m_visited(y, first - 1) == 0)
            --first;
        int end = x + 1;
        while (end < m_window.c1 && m_mask(y, end) != 0 && m_visited(y, end) == 0)
            ++end;
        for (int column = first; column < end; ++column)
            m_visited(y, column) = 1;
        if (toFront)
            m_segments.push_front({ first, end, y });
        else
            m_segments.push_back({ first, end, y });
    }

    Blob::SubBlobInfo result(float fraction, int row, int col) const
    {
        Blob::SubBlobInfo info;
        info.pixelCount = m_pixelCount;
        info.lastPixelFraction = fraction;
        info.row = row;
        info.col = col;
        if (m_pixelCount > 0)
            info.boundingRect = cv::Rect(m_minX, m_minY, m_maxX - m_minX + 1, m_maxY - m_minY + 1);
        return info;
    }

    const cv::Mat_<uchar> &m_mask;
    const cv::Mat_<short> &m_depth;
    const std::vector<float> &m_areaTable;
    const Window m_window;
    const std::vector<float> &m_targets;
    const std::vector<int> &m_labels;
    const bool m_fromBottom;
    cv::Mat_<uchar> &m_output;
    std::vector<Blob::SubBlobInfo> &m_results;
    cv::Mat_<uchar> m_visited;
    std::deque<RowSegment> m_segments;

    std::size_t m_target = 0;
    bool m_lastTarget = false;
    bool m_finished = false;
    int m_widest = 0;
    float m_area = 0;
    int m_pixelCount = 0;
    int m_minX = INT_MAX;
    int m_minY = INT_MAX;
    int m_maxX = INT_MIN;
    int m_maxY = INT_MIN;
};

bool checkSubImageCall(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                       const cv::Mat_<uchar> &output, const cv::Range &rows, const cv::Range &cols,
                       Window &window, const char *function)
{
    return detail::checkSameSize(points, mask.size(), "3-D point image", function)
        && detail::checkMask(output, mask.size(), "output mask", function)
        && detail::resolveWindow(rows, cols, mask.size(), window, function);
}

// Visits the window in scan order from the start edge: from the bottom, rows
// upward and, within a row, columns right to left. `take(y, x)` returns false
// to stop the scan.
template<typename Take> void scanFromEdge(const Window &w, bool fromBottom, Take take)
{
    for (int i = 0; i < w.rows(); ++i) {
        const int y = fromBottom ? w.r1 - 1 - i : w.r0 + i;
        for (int j = 0; j < w.cols(); ++j) {
            const int x = fromBottom ? w.c1 - 1 - j : w.c0 + j;
            if (!take(y, x))
                return;
        }
    }
}

// The extent of the pixels a sub-image scan looked at; the trackers start
// from the window ranges as passed, so an empty scan returns them crossed.
struct ScanExtent
{
    ScanExtent(const cv::Range &rows, const cv::Range &cols)
        : minRow(rows.end)
        , maxRow(rows.start)
        , minCol(cols.end)
        , maxCol(cols.start)
    { }

    void add(int y, int x)
    {
        minRow = std::min(minRow, y);
        maxRow = std::max(maxRow, y);
        minCol = std::min(minCol, x);
        maxCol = std::max(maxCol, x);
    }

    void write(cv::Range &rowExtent, cv::Range &colExtent) const
    {
        rowExtent = cv::Range(minRow, maxRow == INT_MAX ? INT_MAX : maxRow + 1);
        colExtent = cv::Range(minCol, maxCol == INT_MAX ? INT_MAX : maxCol + 1);
    }

    int minRow;
    int maxRow;
    int minCol;
    int maxCol;
};

} // namespace

void floodfillWithTargetSurfaces(const cv::Mat_<uchar> &mask, const cv::Mat_<short> &depth,
                                 const std::vector<float> &areaTable, const cv::Range &rows,
                                 const cv::Range &cols, const std::vector<float> &targetAreas,
                                 const std::vector<int> &labels, bool fromBottom,
                                 cv::Mat_<uchar> &output, std::vector<Blob::SubBlobInfo> &results)
{
    if (targetAreas.empty())
        return;
    if (labels.size() != targetAreas.size()) {
        qCWarning(lcHuxCv) << "number of labels don't match number of desired surfaces";
        return;
    }
    Window window;
    if (!detail::checkSameSize(depth, mask.size(), "depth map", Q_FUNC_INFO)
        || !detail::checkMask(output, mask.size(), "output mask", Q_FUNC_INFO)
        || !detail::checkAreaTable(areaTable, Q_FUNC_INFO)
        || !detail::resolveWindow(rows, cols, mask.size(), window, Q_FUNC_INFO))
        return;
    TargetSurfaceFill(mask, depth, areaTable, window, targetAreas, labels, fromBottom, output,
                      results)
        .run();
}

void extractSubBinImage2(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                         const std::vector<float> &areaTable, cv::Mat_<uchar> &output,
                         float areaBudget, bool fromBottom, const cv::Range &rows,
                         const cv::Range &cols, cv::Range &rowExtent, cv::Range &colExtent,
                         int &pixelCount, float &lastPixelFraction)
{
    Window window;
    if (!checkSubImageCall(points, mask, output, rows, cols, window, Q_FUNC_INFO)
        || !detail::checkAreaTable(areaTable, Q_FUNC_INFO))
        return;
    pixelCount = 0;
    lastPixelFraction = -1;
    ScanExtent extent(rows, cols);
    float area = 0;
    float lastEntry = 0;
    bool reached = false;
    scanFromEdge(window, fromBottom, [&](int y, int x) {
        const short z = points(y, x)[2];
        if (mask(y, x) == 0 || !isValidDepth(z))
            return true;
        extent.add(y, x);
        lastEntry = areaTable[std::size_t(z)];
        area += lastEntry;
        if (area >= areaBudget) {
            reached = true;
            return false;
        }
        output(y, x) = 1;
        ++pixelCount;
        return true;
    });
    extent.write(rowExtent, colExtent);
    if (reached && lastEntry > 0)
        lastPixelFraction = area == areaBudget ? 1.0f : (area - areaBudget) / lastEntry;
    if (lastPixelFraction == -1)
        lastPixelFraction = 1.0f;
}

void extractSubBinImage(const cv::Mat_<cv::Vec3s> &points, const cv::Mat_<uchar> &mask,
                        cv::Mat_<uchar> &output, float pixelBudget, bool fromBottom,
                        const cv::Range &rows, const cv::Range &cols, cv::Range &rowExtent,
                        cv::Range &colExtent, int &pixelCount, float &lastPixelFraction)
{
    Window window;
    if (!checkSubImageCall(points, mask, output, rows, cols, window, Q_FUNC_INFO))
        return;
    pixelCount = 0;
    // compared as double, so that a huge or NaN budget needs no integer conversion
    const double budget = std::ceil(double(pixelBudget));
    ScanExtent extent(rows, cols);
    int qualifying = 0;
    bool stopped = false;
    scanFromEdge(window, fromBottom, [&](int y, int x) {
        if (mask(y, x) == 0 || !isValidDepth(points(y, x)[2]))
            return true;
        extent.add(y, x);
        if (double(++qualifying) > budget) {
            stopped = true;
            return false;
        }
        output(y, x) = 1;
        ++pixelCount;
        return true;
    });
    extent.write(rowExtent, colExtent);
    lastPixelFraction = stopped ? std::abs(pixelBudget - float(pixelCount) + 1.0f) : 1.0f;
}

} // namespace huxcv
