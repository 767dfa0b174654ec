#include "cvConvexityMetric.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

using Metrics = cvConvexityMetric::ConvexityMetrics;

namespace {

bool near(double actual, double expected, double tolerance = 1e-6)
{
    return std::fabs(actual - expected) <= tolerance * std::max(1.0, std::fabs(expected));
}

#define COMPARE_NEAR(actual, expected)                                                             \
    QVERIFY2(near(actual, expected),                                                               \
             qPrintable(QString("%1 = %2, expected %3").arg(#actual).arg(actual).arg(expected)))

bool sameMetrics(const Metrics &a, const Metrics &b)
{
    return std::memcmp(&a, &b, sizeof(Metrics)) == 0;
}

cv::Mat_<short> flatDepth(const cv::Mat &mask, short depth)
{
    return cv::Mat_<short>(mask.size(), depth);
}

// A hand seen from the front: a palm, four fingers up and a thumb to the side.
cv::Mat_<uchar> handMask()
{
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(240, 200);
    cv::circle(mask, cv::Point(100, 150), 40, cv::Scalar(1), cv::FILLED);
    for (int finger = 0; finger < 4; ++finger) {
        const int left = 66 + finger * 19;
        const int top = finger == 0 || finger == 3 ? 70 : 55;
        cv::rectangle(mask, cv::Rect(left, top, 12, 80), cv::Scalar(1), cv::FILLED);
    }
    cv::ellipse(mask, cv::Point(150, 150), cv::Size(30, 8), -40, 0, 360, cv::Scalar(1), cv::FILLED);
    return mask;
}

} // namespace

class tst_cvConvexityMetric : public QObject
{
    Q_OBJECT

private slots:
    void leavesMetricsWithoutContour();
    void rectangle_data();
    void rectangle();
    void topNeighbourWalk_data();
    void topNeighbourWalk();
    void syntheticHand();
};

void tst_cvConvexityMetric::leavesMetricsWithoutContour()
{
    Metrics metrics;
    QCOMPARE(metrics.circleRadius, -1.0);
    const Metrics untouched = metrics;

    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(20, 20);
    cvConvexityMetric::extractConvexityMetric(mask, metrics, flatDepth(mask, 800));
    QVERIFY(sameMetrics(metrics, untouched));

    // a line has no area; a shape on the image border does not count
    cv::line(mask, cv::Point(3, 3), cv::Point(15, 3), cv::Scalar(1));
    cv::rectangle(mask, cv::Rect(0, 10, 20, 10), cv::Scalar(1), cv::FILLED);
    cv::Mat_<uchar> borderOnly = cv::Mat_<uchar>::zeros(20, 20);
    borderOnly.row(0).setTo(1);
    borderOnly.col(19).setTo(1);
    cvConvexityMetric::extractConvexityMetric(borderOnly, metrics, flatDepth(mask, 800));
    QVERIFY(sameMetrics(metrics, untouched));

    // a depth map of another size
    mask = cv::Mat_<uchar>::zeros(20, 20);
    cv::rectangle(mask, cv::Rect(5, 5, 10, 10), cv::Scalar(1), cv::FILLED);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("depth map is 19 x 20, expected 20 x 20"));
    cvConvexityMetric::extractConvexityMetric(mask, metrics, cv::Mat_<short>(19, 20, short(800)));
    QVERIFY(sameMetrics(metrics, untouched));
}

void tst_cvConvexityMetric::rectangle_data()
{
    QTest::addColumn<cv::Size>("imageSize");
    QTest::addColumn<cv::Rect>("rectangle");
    QTest::newRow("small") << cv::Size(50, 40) << cv::Rect(5, 4, 21, 31);
    // 32-bit centroid sums would overflow on this one
    QTest::newRow("large") << cv::Size(2030, 3040) << cv::Rect(10, 20, 2001, 3001);
}

void tst_cvConvexityMetric::rectangle()
{
    QFETCH(cv::Size, imageSize);
    QFETCH(cv::Rect, rectangle);
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(imageSize);
    mask(rectangle).setTo(1);
    Metrics m;
    cvConvexityMetric::extractConvexityMetric(mask, m, flatDepth(mask, 2000));

    // the contour runs through the outer pixel centres: w x h
    const double w = rectangle.width - 1, h = rectangle.height - 1;
    COMPARE_NEAR(m.contourPerimeter, 2 * (w + h));
    COMPARE_NEAR(m.contourArea, w * h);
    COMPARE_NEAR(m.hullPerimeter, 2 * (w + h));
    COMPARE_NEAR(m.hullArea, w * h);
    // no defects: the circle runs through the four corners
    COMPARE_NEAR(m.circleCenterX, rectangle.x + w / 2);
    COMPARE_NEAR(m.circleCenterY, rectangle.y + h / 2);
    QVERIFY(near(m.circleRadius, std::hypot(w, h) / 2, 1e-5));
    for (double value : { m.deepDefectCount, m.sideDefectDepth, m.upperDefectDepth,
                          m.lowerDefectDepth, m.columnDefectDepth, m.outerDefectDepth,
                          m.outermostDefectSlope, m.outermostDefectHeight })
        QCOMPARE(value, 0.0);
    // at depth 2000 a walk reaches 12: it stops at both corners next to the
    // top one, and the other top corner lies higher
    COMPARE_NEAR(m.topNeighbourSlope, 0);
    COMPARE_NEAR(m.topNeighbourDistance, w);
    // the two top corners seen from the centre
    COMPARE_NEAR(m.topAngleCosine, std::fabs(h * h - w * w) / (h * h + w * w));
    COMPARE_NEAR(m.halfWidthRatio, w / h);
}

void tst_cvConvexityMetric::topNeighbourWalk_data()
{
    // a house: roof apex (50, 10), roof corners (40, 20) and (60, 20), walls
    // down to `wallBottom`. From the apex the roof corners are 20 away (city
    // block), the foot corners 10 + (wallBottom - 10).
    QTest::addColumn<int>("wallBottom");
    QTest::addColumn<short>("depth");
    QTest::addColumn<double>("distance");
    QTest::addColumn<double>("slope");
    // every hull point within 30: both walks go round and stop just past the apex
    QTest::newRow("999: 30 reaches all") << 25 << short(999) << 20.0 << -10.0 / 200;
    QTest::newRow("1000: 22 stops at the feet 25 away") << 25 << short(1000) << 25.0 << -15.0 / 325;
    QTest::newRow("1499: 22 stops at the feet 37 away") << 37 << short(1499) << 37.0 << -27.0 / 829;
    QTest::newRow("1500: 12 stops at the roof corners") << 37 << short(1500) << 20.0 << -10.0 / 200;
}

void tst_cvConvexityMetric::topNeighbourWalk()
{
    QFETCH(int, wallBottom);
    QFETCH(short, depth);
    QFETCH(double, distance);
    QFETCH(double, slope);
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(60, 100);
    const std::vector<cv::Point> house {
        { 50, 10 }, { 60, 20 }, { 60, wallBottom }, { 40, wallBottom }, { 40, 20 }
    };
    cv::fillPoly(mask, std::vector<std::vector<cv::Point>> { house }, cv::Scalar(1));
    Metrics m;
    cvConvexityMetric::extractConvexityMetric(mask, m, flatDepth(mask, depth));
    COMPARE_NEAR(m.topNeighbourDistance, distance);
    QVERIFY2(near(m.topNeighbourSlope, slope, 1e-6),
             qPrintable(QString("slope %1, expected %2").arg(m.topNeighbourSlope).arg(slope)));
}

void tst_cvConvexityMetric::syntheticHand()
{
    const cv::Mat_<uchar> mask = handMask();
    Metrics m;
    cvConvexityMetric::extractConvexityMetric(mask, m, flatDepth(mask, 900));
    const QByteArray summary =
        QString("deep %1 side %2 upper %3 lower %4 column %5 outer %6 circle (%7, %8) r %9")
            .arg(m.deepDefectCount)
            .arg(m.sideDefectDepth)
            .arg(m.upperDefectDepth)
            .arg(m.lowerDefectDepth)
            .arg(m.columnDefectDepth)
            .arg(m.outerDefectDepth)
            .arg(m.circleCenterX)
            .arg(m.circleCenterY)
            .arg(m.circleRadius)
            .toUtf8();

    // three gaps between the fingers and one beside the thumb
    QVERIFY2(m.deepDefectCount == 4, summary.constData());
    // the circle through the finger roots sits on the palm
    QVERIFY2(std::hypot(m.circleCenterX - 100, m.circleCenterY - 150) < 5
                 && std::fabs(m.circleRadius - 40) < 5,
             summary.constData());
    // the finger gaps lie above the centre, the thumb gap beside it
    QVERIFY2(m.upperDefectDepth > 2 && m.sideDefectDepth > 0.5
                 && m.lowerDefectDepth < m.sideDefectDepth && m.outerDefectDepth > 0.5,
             summary.constData());
    QVERIFY(m.contourArea < m.hullArea && m.hullPerimeter < m.contourPerimeter);
    QVERIFY(m.outermostDefectHeight < 0); // the thumb gap starts above the centre

    // the left hand: the same defects, mirrored (up to which of two equally
    // deep points a defect takes, as the contour now runs the other way)
    cv::Mat_<uchar> mirrored;
    cv::flip(mask, mirrored, 1);
    Metrics left;
    cvConvexityMetric::extractConvexityMetric(mirrored, left, flatDepth(mask, 900));
    QCOMPARE(left.deepDefectCount, m.deepDefectCount);
    QVERIFY(std::fabs(left.circleCenterX - (mask.cols - 1 - m.circleCenterX)) < 0.5);
    QVERIFY(std::fabs(left.circleCenterY - m.circleCenterY) < 0.5);
    QVERIFY(std::fabs(left.circleRadius - m.circleRadius) < 0.5);
    QVERIFY(near(left.upperDefectDepth, m.upperDefectDepth, 0.01));
    QVERIFY(near(left.sideDefectDepth, m.sideDefectDepth, 0.01));
    QVERIFY(near(left.contourArea, m.contourArea));
}

QTEST_APPLESS_MAIN(tst_cvConvexityMetric)
#include "tst_cvConvexityMetric.moc"
