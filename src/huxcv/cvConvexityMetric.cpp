#include "cvConvexityMetric.h"

#include "huxcvContours.h"
#include "huxcvConvexityDefects_p.h"
#include "huxcvInputChecks_p.h"

#include <QtGlobal>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

using huxcv::detail::ConvexityDefect;
using Metrics = cvConvexityMetric::ConvexityMetrics;

constexpr double Epsilon = 0.00001;

// The contour of largest area (the first of equal ones); empty when none
// has a positive area. Pixels on the image border are cleared first, so
// that contours never run along the border.
std::vector<cv::Point> largestContour(const cv::Mat_<uchar> &mask)
{
    cv::Mat_<uchar> copy = mask.clone();
    if (!copy.empty()) {
        copy.row(0).setTo(0);
        copy.row(copy.rows - 1).setTo(0);
        copy.col(0).setTo(0);
        copy.col(copy.cols - 1).setTo(0);
    }
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(copy, contours, cv::RETR_LIST, cv::CHAIN_APPROX_SIMPLE);
    std::size_t best = contours.size();
    double bestArea = 0;
    for (std::size_t i = 0; i < contours.size(); ++i) {
        const double area = cv::contourArea(contours[i]);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    return best < contours.size() ? contours[best] : std::vector<cv::Point>();
}

// The polygon centroid, truncated to whole pixels; the sums are 64-bit so
// that large masks cannot overflow them.
cv::Point integerCentroid(const std::vector<cv::Point> &contour)
{
    const std::size_t n = contour.size();
    double doubleArea = 0;
    std::int64_t sumX = 0, sumY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const cv::Point &p = contour[i];
        const cv::Point &q = contour[(i + 1) % n];
        const std::int64_t cross = std::int64_t(p.x) * q.y - std::int64_t(q.x) * p.y;
        doubleArea += double(cross);
        sumX += cross * (p.x + q.x);
        sumY += cross * (p.y + q.y);
    }
    const double scale = doubleArea * 0.5 * 6;
    return cv::Point(int(double(sumX) / scale), int(double(sumY) / scale));
}

// How far along the hull the neighbour of the topmost point is looked for:
// nearer hands look larger.
int walkingDistance(short depth)
{
    if (depth < 1000)
        return 30;
    if (depth < 1500)
        return 22;
    return 12;
}

int cityBlock(const cv::Point &a, const cv::Point &b)
{
    return std::abs(a.x - b.x) + std::abs(a.y - b.y);
}

// The hull point where a walk from the topmost point stops, on the side
// that lies higher (the backward one on a tie).
cv::Point topNeighbour(const std::vector<cv::Point> &hull, int top, int threshold)
{
    const int n = int(hull.size());
    const auto at = [&](int index) {
        return hull[std::size_t(((index % n) + n) % n)];
    };
    int forward = 1;
    while (forward <= n && cityBlock(hull[std::size_t(top)], at(top + forward)) <= threshold)
        ++forward;
    int backward = 1;
    while (backward <= n && cityBlock(hull[std::size_t(top)], at(top - backward)) <= threshold)
        ++backward;
    const cv::Point ahead = at(top + forward);
    const cv::Point behind = at(top - backward);
    return ahead.y < behind.y ? ahead : behind;
}

void measureTop(const std::vector<cv::Point> &hull, const cv::Point &centroid,
                const cv::Mat_<short> &depth, Metrics &m)
{
    int top = 0, minX = hull[0].x, maxX = hull[0].x;
    for (int i = 1; i < int(hull.size()); ++i) {
        const cv::Point &p = hull[std::size_t(i)];
        if (p.y < hull[std::size_t(top)].y)
            top = i;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
    }
    const cv::Point topPoint = hull[std::size_t(top)];
    const cv::Point neighbour =
        topNeighbour(hull, top, walkingDistance(depth(topPoint.y, topPoint.x)));

    const float dx = float(topPoint.x - neighbour.x);
    const float dy = float(topPoint.y - neighbour.y);
    const float squared = dx * dx + dy * dy;
    m.topNeighbourSlope = squared > 0 ? dy / squared : dy;
    m.topNeighbourDistance = std::fabs(dy) + std::fabs(dx);

    const cv::Point a = topPoint - centroid;
    const cv::Point b = neighbour - centroid;
    m.topAngleCosine = std::fabs(double(a.x) * b.x + double(a.y) * b.y)
        / (std::hypot(double(a.x), double(a.y)) * std::hypot(double(b.x), double(b.y)));

    const int minY = topPoint.y;
    const int halfWidth = std::max(maxX - centroid.x, centroid.x - minX);
    m.halfWidthRatio = centroid.y == minY ? 0.0 : double(halfWidth) / (centroid.y - minY);
}

void fitDefectCircle(const std::vector<cv::Point> &contour,
                     const std::vector<ConvexityDefect> &defects, Metrics &m)
{
    cv::Point2f centre(-1, -1);
    float radius = -1;
    if (defects.size() >= 3) {
        std::vector<cv::Point> depthPoints;
        std::vector<double> weights;
        double depthSum = 0;
        for (const ConvexityDefect &defect : defects) {
            depthPoints.push_back(contour[std::size_t(defect.depthPoint)]);
            weights.push_back(defect.depth);
            depthSum += defect.depth;
        }
        for (double &weight : weights)
            weight /= depthSum;
        huxcv::fitCircle(depthPoints, weights, centre, radius);
    } else {
        huxcv::fitCircle(contour, {}, centre, radius);
    }
    m.circleCenterX = centre.x;
    m.circleCenterY = centre.y;
    m.circleRadius = radius;
}

// How the defect depth lies around the circle, and the horizontally
// outermost defect.
void measureDefects(const std::vector<cv::Point> &contour,
                    const std::vector<ConvexityDefect> &defects, Metrics &m)
{
    const double cx = m.circleCenterX, cy = m.circleCenterY, r = m.circleRadius;
    double deep = 0, side = 0, upper = 0, lower = 0, column = 0, outer = 0;
    const ConvexityDefect *outermost = nullptr;
    double outermostDistance = 0;
    for (const ConvexityDefect &defect : defects) {
        const cv::Point &start = contour[std::size_t(defect.start)];
        const cv::Point &end = contour[std::size_t(defect.end)];
        const cv::Point &deepest = contour[std::size_t(defect.depthPoint)];
        const double depth = defect.depth;
        if (depth > 0.5 * r)
            ++deep;
        const cv::Point2f mid = (cv::Point2f(start) + cv::Point2f(end)) / 2;
        const cv::Point2f between = (cv::Point2f(deepest) + mid) / 2;
        const double dyc = cy - between.y;
        const double dxc = cx - between.x;
        if (dyc > 0 && dyc > std::fabs(dxc))
            upper += depth;
        else if (std::fabs(dxc) > std::fabs(dyc))
            side += depth;
        else
            lower += depth;
        if (r > std::fabs(dxc) && dyc > 0)
            column += depth;
        else if (std::fabs(dxc) > r)
            outer += depth;
        const double distance = std::fabs(cx - start.x);
        if (distance > outermostDistance) {
            outermostDistance = distance;
            outermost = &defect;
        }
    }
    const double scaledRadius = r + Epsilon;
    m.deepDefectCount = deep;
    m.sideDefectDepth = side / scaledRadius;
    m.upperDefectDepth = upper / scaledRadius;
    m.lowerDefectDepth = lower / scaledRadius;
    m.columnDefectDepth = column / scaledRadius;
    m.outerDefectDepth = outer / scaledRadius;
    m.outermostDefectSlope = 0;
    m.outermostDefectHeight = 0;
    if (outermost) {
        const cv::Point &start = contour[std::size_t(outermost->start)];
        const cv::Point &deepest = contour[std::size_t(outermost->depthPoint)];
        m.outermostDefectSlope = (start.y - deepest.y) / ((start.x - deepest.x) + Epsilon);
        m.outermostDefectHeight = (start.y - cy) / scaledRadius;
    }
}

} // namespace

cvConvexityMetric::~cvConvexityMetric() = default;

void cvConvexityMetric::extractConvexityMetric(const cv::Mat_<uchar> &mask,
                                               ConvexityMetrics &metrics,
                                               const cv::Mat_<short> &depth)
{
    if (!huxcv::detail::checkSameSize(depth, mask.size(), "depth map", Q_FUNC_INFO))
        return;
    const std::vector<cv::Point> contour = largestContour(mask);
    if (contour.empty())
        return;

    Metrics m;
    const cv::Point centroid = integerCentroid(contour);
    m.contourPerimeter = cv::arcLength(contour, true);
    m.contourArea = cv::contourArea(contour);

    std::vector<int> hullIndices;
    cv::convexHull(contour, hullIndices, false);
    std::vector<cv::Point> hull;
    hull.reserve(hullIndices.size());
    for (int index : hullIndices)
        hull.push_back(contour[std::size_t(index)]);
    measureTop(hull, centroid, depth, m);
    m.hullArea = cv::contourArea(hull);
    m.hullPerimeter = cv::arcLength(hull, true);

    std::vector<ConvexityDefect> defects;
    huxcv::detail::findConvexityDefects(contour, hullIndices, defects);
    fitDefectCircle(contour, defects, m);
    measureDefects(contour, defects, m);
    metrics = m;
}
