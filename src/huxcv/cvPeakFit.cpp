#include "cvPeakFit.h"

#include "huxcvLogging.h"

namespace huxcv {

namespace {

constexpr int CoefficientCount = 6;

bool sameStrictSign(double a, double b)
{
    return (a > 0 && b > 0) || (a < 0 && b < 0);
}

} // namespace

cv::Point2f cvPeakFit9Point(const cv::Matx<float, 3, 3> &v)
{
    double dxx = 0, dyy = 0, dx = 0, dy = 0;
    for (int i = 0; i < 3; ++i) {
        dxx += double(v(i, 0)) - 2.0 * v(i, 1) + v(i, 2);
        dyy += double(v(0, i)) - 2.0 * v(1, i) + v(2, i);
        dx += double(v(i, 2)) - v(i, 0);
        dy += double(v(2, i)) - v(0, i);
    }
    if (!sameStrictSign(dxx, dyy))
        return cv::Point2f(0, 0);
    const double dxy = double(v(0, 0)) + v(2, 2) - v(0, 2) - v(2, 0);
    const double den = 16 * dyy * dxx - 9 * dxy * dxy;
    const double x = (6 * dxy * dy - 8 * dyy * dx) / den;
    if (!(x > -1 && x < 1))
        return cv::Point2f(0, 0);
    const double y = (6 * dxy * dx - 8 * dxx * dy) / den;
    if (!(y > -1 && y < 1))
        return cv::Point2f(0, 0);
    return cv::Point2f(float(x), float(y));
}

cv::Matx<float, 6, 1> cvPeakFitQuadratic(const cv::Mat_<cv::Vec3f> &samples)
{
    if (samples.cols != 1) {
        qCWarning(lcHuxCv) << "Bad input size";
        return cv::Matx<float, 6, 1>::zeros();
    }
    // fewer equations than unknowns: OpenCV's solver refuses them with an exception
    if (samples.rows < CoefficientCount) {
        qCWarning(lcHuxCv).nospace() << "Too few samples for a quadratic fit: " << samples.rows
                                     << ", at least " << CoefficientCount << " are needed";
        return cv::Matx<float, 6, 1>::zeros();
    }
    cv::Mat_<float> a(samples.rows, CoefficientCount);
    cv::Mat_<float> b(samples.rows, 1);
    for (int i = 0; i < samples.rows; ++i) {
        const float x = samples(i, 0)[0], y = samples(i, 0)[1];
        float *row = a[i];
        row[0] = x * x;
        row[1] = x * y;
        row[2] = x;
        row[3] = 1;
        row[4] = y * y;
        row[5] = y;
        b(i, 0) = samples(i, 0)[2];
    }
    cv::Mat_<float> c;
    if (!cv::solve(a, b, c, cv::DECOMP_SVD)) {
        qCWarning(lcHuxCv) << " Bad result from LMS";
        return cv::Matx<float, 6, 1>::zeros();
    }
    return cv::Matx<float, 6, 1>(c[0]);
}

cv::Point2f cvPeakPoint(const cv::Matx<float, 6, 1> &c)
{
    const double c0 = c(0), c1 = c(1), c2 = c(2), c4 = c(4), c5 = c(5);
    if (!sameStrictSign(c0, c4))
        return cv::Point2f(0, 0);
    const double den = 4 * c4 * c0 - c1 * c1;
    return cv::Point2f(float((c5 * c1 - 2 * c4 * c2) / den), float((c2 * c1 - 2 * c0 * c5) / den));
}

} // namespace huxcv
