#include "huxcvMaskShape.h"

#include "huxcvLogging.h"

#include <algorithm>
#include <cmath>

namespace huxcv {

namespace {

struct Position
{
    double x;
    double y;
};

bool inside(const cv::Mat_<uchar> &mask, const Position &p)
{
    return p.x >= 0 && p.x < mask.cols && p.y >= 0 && p.y < mask.rows;
}

bool isSet(const cv::Mat_<uchar> &mask, const Position &p)
{
    return mask(int(p.y), int(p.x)) != 0;
}

Position along(const Position &start, const Position &step, double count)
{
    return Position { start.x + count * step.x, start.y + count * step.y };
}

// Visits the positions start + h * step for h = 0, 1, ... while they lie in
// the image, then for h = -1, -2, ... likewise; stops when `visit` returns true.
template<typename Visit>
void visitLine(const cv::Mat_<uchar> &mask, const Position &start, const Position &step,
               Visit visit)
{
    for (double h = 0;; ++h) {
        const Position q = along(start, step, h);
        if (!inside(mask, q))
            break;
        if (visit(q))
            return;
    }
    for (double h = -1;; --h) {
        const Position q = along(start, step, h);
        if (!inside(mask, q))
            break;
        if (visit(q))
            return;
    }
}

bool lineMeetsMask(const cv::Mat_<uchar> &mask, const Position &start, const Position &step)
{
    bool met = false;
    visitLine(mask, start, step, [&](const Position &q) { return met = isSet(mask, q); });
    return met;
}

cv::Point2f meanOf(const std::vector<cv::Point2f> &points)
{
    double x = 0, y = 0;
    for (const cv::Point2f &p : points) {
        x += p.x;
        y += p.y;
    }
    return cv::Point2f(float(x / double(points.size())), float(y / double(points.size())));
}

// A straight line: y = slope * x + intercept, or x = abscissa when vertical.
struct Line
{
    bool vertical = false;
    float slope = 0;
    float intercept = 0;
    float abscissa = 0;
};

Line lineThrough(const cv::Point2f &p1, const cv::Point2f &p2)
{
    Line line;
    if (p1.y - p2.y == 0) {
        line.intercept = p1.y;
    } else if (p1.x - p2.x != 0) {
        line.slope = (p1.y - p2.y) / (p1.x - p2.x);
        line.intercept = p1.y - line.slope * p1.x;
    } else {
        line.vertical = true;
        line.abscissa = p1.x;
    }
    return line;
}

// (-1, -1) for parallel lines.
cv::Point2f intersection(const Line &a, const Line &b)
{
    if ((a.vertical && b.vertical) || (!a.vertical && !b.vertical && a.slope == b.slope))
        return cv::Point2f(-1, -1);
    if (a.vertical)
        return cv::Point2f(a.abscissa, b.slope * a.abscissa + b.intercept);
    const float x = b.vertical ? b.abscissa : (b.intercept - a.intercept) / (a.slope - b.slope);
    return cv::Point2f(x, a.slope * x + a.intercept);
}

// The side line through a mean extremity, perpendicular to its direction.
Line sideLine(const cv::Point2f &extremity, const cv::Point2f &direction)
{
    return lineThrough(extremity, extremity + 10 * cv::Point2f(-direction.y, direction.x));
}

// One Zhang-Suen sub-iteration: marks (1) the pixels to remove.
cv::Mat_<uchar> thinningIteration(const cv::Mat_<uchar> &image, int iteration)
{
    cv::Mat_<uchar> padded;
    cv::copyMakeBorder(image, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, cv::Scalar(0));
    cv::Mat_<uchar> marker = cv::Mat_<uchar>::zeros(image.size());
    for (int y = 0; y < image.rows; ++y) {
        const uchar *above = padded[y];
        const uchar *here = padded[y + 1];
        const uchar *below = padded[y + 2];
        for (int x = 0; x < image.cols; ++x) {
            if (here[x + 1] == 0)
                continue;
            // north, north-east, east, ... clockwise to north-west
            const int p[8] = { above[x + 1], above[x + 2], here[x + 2], below[x + 2],
                               below[x + 1], below[x],     here[x],     above[x] };
            int b = 0, a = 0;
            for (int i = 0; i < 8; ++i) {
                b += p[i];
                a += int(p[i] == 0 && p[(i + 1) % 8] != 0);
            }
            const int p2 = p[0], p4 = p[2], p6 = p[4], p8 = p[6];
            const bool sideClear = iteration == 0 ? p2 * p4 * p6 == 0 && p4 * p6 * p8 == 0
                                                  : p2 * p4 * p8 == 0 && p2 * p6 * p8 == 0;
            if (b >= 2 && b <= 6 && a == 1 && sideClear)
                marker(y, x) = 1;
        }
    }
    return marker;
}

// Runs one sub-iteration and removes what it marks; false when it marks nothing.
bool thinOnce(cv::Mat_<uchar> &skeleton, int iteration)
{
    const cv::Mat_<uchar> marker = thinningIteration(skeleton, iteration);
    if (cv::countNonZero(marker) == 0)
        return false;
    cv::subtract(skeleton, marker, skeleton);
    return true;
}

} // namespace

cv::Rect boundingRect(const cv::Mat_<uchar> &mask, int threshold)
{
    int top = mask.rows, bottom = 0, left = mask.cols, right = 0;
    bool found = false;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar *row = mask[y];
        for (int x = 0; x < mask.cols; ++x) {
            if (row[x] > threshold) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
                left = std::min(left, x);
                right = std::max(right, x);
                found = true;
            }
        }
    }
    if (!found)
        return cv::Rect(mask.cols, mask.rows, -mask.cols, -mask.rows);
    return cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

bool checkROIIntegrity(int x0, int x1, int y0, int y1, cv::Rect &rectangle)
{
    cv::Rect &r = rectangle;
    if (r.width <= 0 || r.height <= 0 || r.x >= x1 || r.y >= y1 || r.x + r.width <= x0
        || r.y + r.height <= y0)
        return false;
    r.x = std::max(r.x, x0);
    r.y = std::max(r.y, y0);
    if (r.x + r.width >= x1)
        r.width = x1 - r.x - 1;
    if (r.y + r.height >= y1)
        r.height = y1 - r.y - 1;
    return true;
}

double crossingPoints(const cv::Mat_<uchar> &mask)
{
    double crossings = 0, rowsWithCrossings = 0;
    for (int y = 0; y < mask.rows; ++y) {
        const uchar *row = mask[y];
        int count = 0;
        bool set = false;
        for (int x = 0; x < mask.cols; ++x) {
            if ((row[x] != 0) != set) {
                set = !set;
                ++count;
            }
        }
        crossings += count;
        if (count > 0)
            ++rowsWithCrossings;
    }
    return crossings / rowsWithCrossings;
}

std::vector<cv::Point2f> computeExtremitiesAlongDirection(const cv::Mat_<uchar> &mask,
                                                          cv::Point2f origin, cv::Point2f direction)
{
    const double length = std::hypot(double(direction.x), double(direction.y));
    const Position d { direction.x / length, direction.y / length };
    if (!(length > 0) || !std::isfinite(d.x) || !std::isfinite(d.y)) {
        qCWarning(lcHuxCv).nospace() << Q_FUNC_INFO << ": the direction (" << direction.x << ", "
                                     << direction.y << ") has no length";
        return {};
    }
    const Position perpendicular { -d.y, d.x };
    const Position start { origin.x, origin.y };

    // walk while the perpendicular line meets the mask and the walk stays inside
    double steps = 0;
    while (lineMeetsMask(mask, along(start, d, steps), perpendicular)) {
        ++steps;
        if (!inside(mask, along(start, d, steps)))
            break;
    }
    const Position last = along(start, d, steps - 1);

    std::vector<std::vector<cv::Point2f>> runs;
    visitLine(mask, last, perpendicular, [&](const Position &q) {
        if (!isSet(mask, q))
            return false;
        const cv::Point2f point(float(q.x), float(q.y));
        if (runs.empty() || cv::norm(point - runs.back().back()) >= 10)
            runs.emplace_back();
        runs.back().push_back(point);
        return false;
    });
    std::vector<cv::Point2f> extremities;
    extremities.reserve(runs.size());
    for (const std::vector<cv::Point2f> &run : runs)
        extremities.push_back(meanOf(run));
    return extremities;
}

bool computeOrientedBoundingRect(const cv::Mat_<uchar> &mask, const cv::Point2f &centre,
                                 const cv::Point2f &firstDirection,
                                 const cv::Point2f &secondDirection, cv::RotatedRect &box,
                                 cv::Point2f &alongFirst, cv::Point2f &againstFirst,
                                 cv::Point2f &alongSecond, cv::Point2f &againstSecond)
{
    const Position centrePosition { centre.x, centre.y };
    if (!inside(mask, centrePosition)) {
        qCWarning(lcHuxCv).nospace()
            << Q_FUNC_INFO << ": the centre (" << centre.x << ", " << centre.y
            << ") lies outside the " << mask.rows << " x " << mask.cols << " mask";
        return false;
    }
    if (!isSet(mask, centrePosition))
        return false;
    const std::vector<cv::Point2f> lists[4] = {
        computeExtremitiesAlongDirection(mask, centre, firstDirection),
        computeExtremitiesAlongDirection(mask, centre, -firstDirection),
        computeExtremitiesAlongDirection(mask, centre, secondDirection),
        computeExtremitiesAlongDirection(mask, centre, -secondDirection),
    };
    for (const std::vector<cv::Point2f> &list : lists) {
        if (list.empty())
            return false;
    }
    const cv::Point2f e1 = meanOf(lists[0]), e2 = meanOf(lists[1]);
    const cv::Point2f e3 = meanOf(lists[2]), e4 = meanOf(lists[3]);
    const Line line1 = sideLine(e1, firstDirection), line2 = sideLine(e2, firstDirection);
    const Line line3 = sideLine(e3, secondDirection), line4 = sideLine(e4, secondDirection);
    const cv::Point2f c13 = intersection(line1, line3), c14 = intersection(line1, line4);
    const cv::Point2f c23 = intersection(line2, line3), c24 = intersection(line2, line4);

    const cv::Point2f boxCentre = intersection(lineThrough(c13, c24), lineThrough(c14, c23));
    const float width = float(cv::norm(c13 - c14)); // along the second direction
    const float height = float(cv::norm(c13 - c23)); // along the first direction
    double angle = std::acos(double(secondDirection.x)) * 180 / 3.14159265359;
    if (secondDirection.y < 0)
        angle = -angle;

    box = cv::RotatedRect(boxCentre, cv::Size2f(width, height), float(angle));
    alongFirst = e1;
    againstFirst = e2;
    alongSecond = e3;
    againstSecond = e4;
    return true;
}

void skeletonize(const cv::Mat_<uchar> &source, cv::Mat_<uchar> &skeleton)
{
    skeleton = source.clone();
    if (skeleton.empty() || !thinOnce(skeleton, 0))
        return;
    while (thinOnce(skeleton, 1) && thinOnce(skeleton, 0)) { }
}

} // namespace huxcv
