#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxcv API. It may change without notice.
//

// Convexity defects of a contour against its convex hull: for each hull edge
// the contour point farthest from it. Kept in a header so that the tests and
// the benchmark can set it against OpenCV's structure-based defect function,
// which it reproduces (same defects in the same order, depth as float);
// OpenCV's vector-based one differs (depth in 1/256 steps, and it refuses
// contours that touch themselves).

#include <opencv2/core.hpp>

#include <cmath>
#include <vector>

namespace huxcv {
namespace detail {

struct ConvexityDefect
{
    int start = 0; // contour index of the hull point where the defect begins
    int end = 0; // contour index of the next hull point
    int depthPoint = 0; // contour index of the point farthest from the hull edge
    float depth = 0; // its distance from the hull edge
};

// Fills `defects` (cleared first) for `contour` and the contour indices of
// its hull, as cv::convexHull returns them. The hull is walked in the
// contour's direction, starting with the edge that ends at the first hull
// point, and an edge yields a defect when some contour point between its two
// ends lies off it. Contours of fewer than 4 points and hulls of fewer than
// 3 give none, and so does an edge between two equal points (OpenCV raises
// an exception there); indices must lie inside the contour.
inline void findConvexityDefects(const std::vector<cv::Point> &contour,
                                 const std::vector<int> &hull,
                                 std::vector<ConvexityDefect> &defects)
{
    defects.clear();
    const int pointCount = int(contour.size());
    const int hullCount = int(hull.size());
    if (pointCount < 4 || hullCount < 3)
        return;

    // The hull runs with the contour when two of its first three indices
    // step upward (one wrap-around is allowed); otherwise walk it backward.
    const int ascending = int(hull[1] > hull[0]) + int(hull[2] > hull[1]) + int(hull[0] > hull[2]);
    const bool reversed = ascending != 2;
    int current = reversed ? hull[0] : hull[hullCount - 1];

    for (int i = 0; i < hullCount; ++i) {
        const int next = reversed ? hull[hullCount - 1 - i] : hull[i];
        const cv::Point &from = contour[std::size_t(current)];
        const double dx0 = double(contour[std::size_t(next)].x) - from.x;
        const double dy0 = double(contour[std::size_t(next)].y) - from.y;
        if (dx0 == 0 && dy0 == 0) { // a repeated point has no edge to measure from
            current = next;
            continue;
        }
        const double scale = 1.0 / std::sqrt(dx0 * dx0 + dy0 * dy0);

        ConvexityDefect defect;
        defect.start = current;
        defect.end = next;
        double deepest = 0;
        for (int k = current + 1 == pointCount ? 0 : current + 1; k != next;
             k = k + 1 == pointCount ? 0 : k + 1) {
            const double dx = double(contour[std::size_t(k)].x) - from.x;
            const double dy = double(contour[std::size_t(k)].y) - from.y;
            const double distance = std::fabs(-dy0 * dx + dx0 * dy) * scale;
            if (distance > deepest) {
                deepest = distance;
                defect.depthPoint = k;
            }
        }
        if (deepest > 0) {
            defect.depth = float(deepest);
            defects.push_back(defect);
        }
        current = next;
    }
}

} // namespace detail
} // namespace huxcv
