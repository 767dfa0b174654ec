#include "huxcvContours.h"

#include "huxcvLogging.h"

#include <opencv2/imgproc.hpp>

#include <cmath>

namespace huxcv {

void computeConvexHull(const std::vector<cv::Point> &contour, std::vector<cv::Point> &hull)
{
    if (contour.empty())
        return;
    std::vector<int> indices;
    cv::convexHull(contour, indices, false);
    hull.reserve(hull.size() + indices.size());
    for (int index : indices)
        hull.push_back(contour[std::size_t(index)]);
}

bool computeBarycenter(const std::vector<cv::Point> &contour, cv::Point2f &centroid)
{
    centroid = cv::Point2f(-1, -1);
    const std::size_t n = contour.size();
    if (n == 0)
        return false;
    double doubleArea = 0, sumX = 0, sumY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const cv::Point &p = contour[i];
        const cv::Point &q = contour[(i + 1) % n];
        const double cross = double(std::int64_t(p.x) * q.y - std::int64_t(q.x) * p.y);
        doubleArea += cross;
        sumX += double(p.x + q.x) * cross;
        sumY += double(p.y + q.y) * cross;
    }
    if (doubleArea == 0)
        return false;
    const double scale = doubleArea * 0.5 * 6;
    centroid = cv::Point2f(float(sumX / scale), float(sumY / scale));
    return true;
}

cv::Point2f computeObjectMainOrientation(const cv::Point2f &centre,
                                         const std::vector<cv::Point> &points)
{
    if (centre.x < 0 || centre.y < 0 || points.empty())
        return cv::Point2f(0, 0);
    cv::Mat_<float> samples(2, int(points.size()));
    for (int i = 0; i < samples.cols; ++i) {
        samples(0, i) = float(points[std::size_t(i)].x) - centre.x;
        samples(1, i) = float(points[std::size_t(i)].y) - centre.y;
    }
    const cv::PCA pca(samples, cv::noArray(), cv::PCA::DATA_AS_COL, 2);
    const cv::Mat_<float> axes = pca.eigenvectors;
    return cv::Point2f(axes(0, 0), axes(0, 1));
}

void fitCircle(const std::vector<cv::Point> &points, std::vector<double> weights,
               cv::Point2f &centre, float &radius)
{
    const std::size_t n = points.size();
    if (n < 3)
        return;
    const bool weighted = !weights.empty();
    if (weighted && weights.size() != n) {
        qCWarning(lcHuxCv).nospace()
            << Q_FUNC_INFO << ": " << weights.size() << " weights for " << n << " points";
        return;
    }
    const auto weight = [&](std::size_t i) {
        return weighted ? weights[i] : 1.0;
    };

    double meanX = 0, meanY = 0;
    for (std::size_t i = 0; i < n; ++i) {
        meanX += weight(i) * points[i].x;
        meanY += weight(i) * points[i].y;
    }
    if (!weighted) {
        meanX /= double(n);
        meanY /= double(n);
    }
    double suu = 0, suv = 0, svv = 0, suuu = 0, svvv = 0, suvv = 0, suuv = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double w = weight(i);
        const double u = points[i].x - meanX;
        const double v = points[i].y - meanY;
        suu += w * u * u;
        suv += w * u * v;
        svv += w * v * v;
        suuu += w * u * u * u;
        svvv += w * v * v * v;
        suvv += w * u * v * v;
        suuv += w * u * u * v;
    }
    const double determinant = suu * svv - suv * suv;
    const double right1 = (suuu + suvv) / 2;
    const double right2 = (svvv + suuv) / 2;
    const double uc = (right1 * svv - suv * right2) / determinant;
    const double vc = (suu * right2 - suv * right1) / determinant;
    const double spread = weighted ? suu + svv : (suu + svv) / double(n);
    centre = cv::Point2f(float(meanX + uc), float(meanY + vc));
    radius = float(std::sqrt(uc * uc + vc * vc + spread));
}

void smoothContour(const std::vector<cv::Point> &input, std::vector<cv::Point> &output,
                   int halfWindow, double sigma)
{
    const int n = int(input.size());
    if (halfWindow < 0 || n < 2 * halfWindow + 1) {
        output = input;
        return;
    }
    const std::vector<cv::Point> points = input; // the output may be the input
    // step[t]: the distance from point t - 1 to point t, cyclically
    std::vector<float> step(std::size_t(n), 0.0f);
    for (int t = 0; t < n; ++t) {
        const cv::Point d = points[std::size_t(t)] - points[std::size_t((t + n - 1) % n)];
        step[std::size_t(t)] = std::sqrt(float(d.x) * float(d.x) + float(d.y) * float(d.y));
    }
    const double twoSigmaSquared = 2 * sigma * sigma;
    const auto gaussian = [&](float s) {
        return float(std::exp(-double(s) * s / twoSigmaSquared));
    };

    output.clear();
    output.reserve(std::size_t(n));
    for (int p = 0; p < n; ++p) {
        float sx = float(points[std::size_t(p)].x), sy = float(points[std::size_t(p)].y);
        float weightSum = 1;
        float s = 0;
        for (int k = 1; k <= halfWindow; ++k) {
            const int t = (p + k) % n;
            s += step[std::size_t(t)];
            const float w = gaussian(s);
            sx += float(points[std::size_t(t)].x) * w;
            sy += float(points[std::size_t(t)].y) * w;
            weightSum += w;
        }
        s = 0;
        for (int k = 1; k <= halfWindow; ++k) {
            const int t = ((p - k) % n + n) % n;
            s += step[std::size_t((t + 1) % n)];
            const float w = gaussian(s);
            sx += float(points[std::size_t(t)].x) * w;
            sy += float(points[std::size_t(t)].y) * w;
            weightSum += w;
        }
        output.emplace_back(int(sx / weightSum), int(sy / weightSum));
    }
}

} // namespace huxcv
