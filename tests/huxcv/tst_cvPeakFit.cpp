#include "cvPeakFit.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <functional>

using Surface = std::function<float(float x, float y)>;
Q_DECLARE_METATYPE(Surface)
using Coefficients = cv::Matx<float, 6, 1>;
Q_DECLARE_METATYPE(Coefficients)

namespace {

cv::Matx<float, 3, 3> neighbourhood(const Surface &z)
{
    cv::Matx<float, 3, 3> v;
    for (int r = -1; r <= 1; ++r) {
        for (int c = -1; c <= 1; ++c)
            v(r + 1, c + 1) = z(float(c), float(r));
    }
    return v;
}

cv::Mat_<cv::Vec3f> samplesOn(const std::vector<cv::Point2f> &points, const Surface &z)
{
    cv::Mat_<cv::Vec3f> samples(int(points.size()), 1);
    for (int i = 0; i < samples.rows; ++i) {
        const cv::Point2f &p = points[std::size_t(i)];
        samples(i, 0) = cv::Vec3f(p.x, p.y, z(p.x, p.y));
    }
    return samples;
}

std::vector<cv::Point2f> grid(int half)
{
    std::vector<cv::Point2f> points;
    for (int y = -half; y <= half; ++y) {
        for (int x = -half; x <= half; ++x)
            points.emplace_back(float(x), float(y));
    }
    return points;
}

} // namespace

class tst_cvPeakFit : public QObject
{
    Q_OBJECT

private slots:
    void ninePoint_data();
    void ninePoint();
    void quadraticThroughSamples();
    void quadraticRefusesBadSamples_data();
    void quadraticRefusesBadSamples();
    void peakPoint_data();
    void peakPoint();
};

void tst_cvPeakFit::ninePoint_data()
{
    QTest::addColumn<Surface>("surface");
    QTest::addColumn<cv::Point2f>("expected");
    QTest::newRow("minimum a quarter to the right")
        << Surface([](float x, float y) { return (x - 0.25f) * (x - 0.25f) + y * y; })
        << cv::Point2f(0.25f, 0);
    QTest::newRow("maximum up and left") << Surface([](float x, float y) {
        return 10 - 2 * (x + 0.5f) * (x + 0.5f) - (y + 0.25f) * (y + 0.25f);
    }) << cv::Point2f(-0.5f, -0.25f);
    QTest::newRow("saddle") << Surface([](float x, float y) { return x * x - y * y; })
                            << cv::Point2f(0, 0);
    QTest::newRow("flat") << Surface([](float, float) { return 3.f; }) << cv::Point2f(0, 0);
    QTest::newRow("extremum 1.5 to the right")
        << Surface([](float x, float y) { return (x - 1.5f) * (x - 1.5f) + y * y; })
        << cv::Point2f(0, 0);
    QTest::newRow("extremum 1.5 down")
        << Surface([](float x, float y) { return x * x + (y - 1.5f) * (y - 1.5f); })
        << cv::Point2f(0, 0);
}

void tst_cvPeakFit::ninePoint()
{
    QFETCH(Surface, surface);
    QFETCH(cv::Point2f, expected);
    const cv::Point2f peak = huxcv::cvPeakFit9Point(neighbourhood(surface));
    QVERIFY2(cv::norm(peak - expected) < 1e-5,
             qPrintable(QString("(%1, %2)").arg(peak.x).arg(peak.y)));
}

void tst_cvPeakFit::quadraticThroughSamples()
{
    const Surface bowl = [](float x, float y) {
        return 2 * x * x + 3 * y * y - 4 * x + 6 * y + 1;
    };
    const cv::Matx<float, 6, 1> c = huxcv::cvPeakFitQuadratic(samplesOn(grid(1), bowl));
    const cv::Matx<float, 6, 1> expected(2, 0, -4, 1, 3, 6);
    QVERIFY2(cv::norm(c - expected) < 1e-4,
             qPrintable(QString("%1 %2 %3 %4 %5 %6")
                            .arg(c(0))
                            .arg(c(1))
                            .arg(c(2))
                            .arg(c(3))
                            .arg(c(4))
                            .arg(c(5))));
    QVERIFY(cv::norm(huxcv::cvPeakPoint(c) - cv::Point2f(1, -1)) < 1e-4);

    // a tilted dome sampled with noise on a wider grid
    const Surface dome = [](float x, float y) {
        return -(x - 0.7f) * (x - 0.7f) - 0.5f * (x - 0.7f) * (y + 0.3f)
            - 2 * (y + 0.3f) * (y + 0.3f);
    };
    cv::Mat_<cv::Vec3f> samples = samplesOn(grid(3), dome);
    cv::RNG rng(123);
    for (int i = 0; i < samples.rows; ++i)
        samples(i, 0)[2] += float(rng.gaussian(0.01));
    const cv::Point2f top = huxcv::cvPeakPoint(huxcv::cvPeakFitQuadratic(samples));
    QVERIFY2(cv::norm(top - cv::Point2f(0.7f, -0.3f)) < 0.02,
             qPrintable(QString("(%1, %2)").arg(top.x).arg(top.y)));
}

void tst_cvPeakFit::quadraticRefusesBadSamples_data()
{
    QTest::addColumn<cv::Mat>("samples");
    QTest::addColumn<QString>("warning");
    QTest::newRow("two columns") << cv::Mat(cv::Mat_<cv::Vec3f>(3, 2, cv::Vec3f(1, 1, 1)))
                                 << "^Bad input size$";
    QTest::newRow("empty") << cv::Mat(cv::Mat_<cv::Vec3f>()) << "^Bad input size$";
    // five equations for six unknowns: OpenCV's solver would throw
    QTest::newRow("five samples") << cv::Mat(samplesOn(
        { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, { 2, 2 } }, [](float x, float) { return x; }))
                                  << "Too few samples for a quadratic fit: 5";
}

void tst_cvPeakFit::quadraticRefusesBadSamples()
{
    QFETCH(cv::Mat, samples);
    QFETCH(QString, warning);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QCOMPARE(huxcv::cvPeakFitQuadratic(samples), (cv::Matx<float, 6, 1>::zeros()));
}

void tst_cvPeakFit::peakPoint_data()
{
    QTest::addColumn<Coefficients>("coefficients");
    QTest::addColumn<cv::Point2f>("expected");
    // the stationary point need not lie near the origin
    QTest::newRow("minimum far out")
        << cv::Matx<float, 6, 1>(1, 0, -20, 0, 1, 8) << cv::Point2f(10, -4);
    QTest::newRow("maximum with a cross term")
        << cv::Matx<float, 6, 1>(-1, 1, 0, 5, -1, 3) << cv::Point2f(1, 2);
    QTest::newRow("saddle") << cv::Matx<float, 6, 1>(1, 0, 2, 0, -1, 3) << cv::Point2f(0, 0);
    QTest::newRow("trough without x^2")
        << cv::Matx<float, 6, 1>(0, 0, 2, 0, 1, 3) << cv::Point2f(0, 0);
}

void tst_cvPeakFit::peakPoint()
{
    QFETCH(Coefficients, coefficients);
    QFETCH(cv::Point2f, expected);
    const cv::Point2f point = huxcv::cvPeakPoint(coefficients);
    QVERIFY2(cv::norm(point - expected) < 1e-5,
             qPrintable(QString("(%1, %2)").arg(point.x).arg(point.y)));
}

QTEST_APPLESS_MAIN(tst_cvPeakFit)
#include "tst_cvPeakFit.moc"
