#include "huxcvContours.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <vector>

using Contour = std::vector<cv::Point>;

class tst_huxcvContours : public QObject
{
    Q_OBJECT

private slots:
    void convexHullAppendsHullPoints();
    void barycenter_data();
    void barycenter();
    void mainOrientation();
    void fitsCircleToArc();
    void circleFitLeavesOutputsOnBadInput();
    void smoothContour_data();
    void smoothContour();
    void smoothsLongContourWithLinearMemory();
};

void tst_huxcvContours::convexHullAppendsHullPoints()
{
    const Contour contour { { 0, 0 }, { 5, 2 }, { 10, 0 }, { 10, 10 }, { 5, 7 }, { 0, 10 } };
    Contour expected;
    cv::convexHull(contour, expected, false, true);

    Contour hull { { -1, -1 } };
    huxcv::computeConvexHull({}, hull);
    QCOMPARE(hull, Contour { cv::Point(-1, -1) });

    hull.clear();
    huxcv::computeConvexHull(contour, hull);
    QCOMPARE(hull, expected);
    QCOMPARE(hull.size(), std::size_t(4)); // the two dents are not on the hull
    huxcv::computeConvexHull(contour, hull);
    Contour twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    QCOMPARE(hull, twice);
}

void tst_huxcvContours::barycenter_data()
{
    QTest::addColumn<Contour>("contour");
    QTest::addColumn<bool>("found");
    QTest::addColumn<cv::Point2f>("expected");
    QTest::newRow("empty") << Contour {} << false << cv::Point2f(-1, -1);
    QTest::newRow("collinear") << Contour { { 0, 0 }, { 5, 5 }, { 9, 9 } } << false
                               << cv::Point2f(-1, -1);
    QTest::newRow("square") << Contour { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } << true
                            << cv::Point2f(5, 5);
    QTest::newRow("square, other order")
        << Contour { { 0, 0 }, { 0, 10 }, { 10, 10 }, { 10, 0 } } << true << cv::Point2f(5, 5);
    // an L: 20 x 10 bar on the bottom plus 10 x 10 on its left end:
    // areas 200 at (10, 15) and 100 at (5, 5) -> (25/3, 35/3)
    QTest::newRow("L shape") << Contour { { 0, 0 },   { 10, 0 },  { 10, 10 },
                                          { 20, 10 }, { 20, 20 }, { 0, 20 } }
                             << true << cv::Point2f(25.f / 3, 35.f / 3);
}

void tst_huxcvContours::barycenter()
{
    QFETCH(Contour, contour);
    QFETCH(bool, found);
    QFETCH(cv::Point2f, expected);
    cv::Point2f centroid(7, 7);
    QCOMPARE(huxcv::computeBarycenter(contour, centroid), found);
    QVERIFY2(cv::norm(centroid - expected) < 1e-4,
             qPrintable(QString("(%1, %2)").arg(centroid.x).arg(centroid.y)));
}

void tst_huxcvContours::mainOrientation()
{
    const Contour horizontal { { 0, 5 }, { 3, 5 }, { 6, 5 }, { 9, 5 } };
    QCOMPARE(huxcv::computeObjectMainOrientation(cv::Point2f(-1, 5), horizontal),
             cv::Point2f(0, 0));
    QCOMPARE(huxcv::computeObjectMainOrientation(cv::Point2f(4, 5), {}), cv::Point2f(0, 0));

    cv::Point2f axis = huxcv::computeObjectMainOrientation(cv::Point2f(4, 5), horizontal);
    QVERIFY(std::fabs(std::fabs(axis.x) - 1) < 1e-5 && std::fabs(axis.y) < 1e-5);

    // an elongated cloud along the diagonal (1, 1), spread a little across it;
    // the centre only guards, the mean is the points' own
    Contour diagonal;
    for (int i = 0; i < 20; ++i) {
        diagonal.emplace_back(i + 1, i - 1);
        diagonal.emplace_back(i - 1, i + 1);
    }
    axis = huxcv::computeObjectMainOrientation(cv::Point2f(100, 100), diagonal);
    QVERIFY2(std::fabs(std::fabs(axis.x) - std::sqrt(0.5f)) < 1e-5 && axis.x * axis.y > 0,
             qPrintable(QString("(%1, %2)").arg(axis.x).arg(axis.y)));
}

void tst_huxcvContours::fitsCircleToArc()
{
    // nearest integer points of the circle centred (100, 50), radius 30,
    // every 10 degrees from -30 to 120 degrees
    Contour arc;
    for (int degrees = -30; degrees <= 120; degrees += 10) {
        const double a = degrees * CV_PI / 180;
        arc.emplace_back(cvRound(100 + 30 * std::cos(a)), cvRound(50 + 30 * std::sin(a)));
    }
    QCOMPARE(arc.size(), std::size_t(16));

    cv::Point2f centre;
    float radius = 0;
    huxcv::fitCircle(arc, {}, centre, radius);
    QVERIFY2(cv::norm(centre - cv::Point2f(100, 50)) < 0.1 && std::fabs(radius - 30) < 0.1,
             qPrintable(QString("(%1, %2) r %3").arg(centre.x).arg(centre.y).arg(radius)));

    cv::Point2f weightedCentre;
    float weightedRadius = 0;
    huxcv::fitCircle(arc, std::vector<double>(16, 1.0 / 16), weightedCentre, weightedRadius);
    QVERIFY(cv::norm(weightedCentre - centre) < 1e-3);
    QVERIFY(std::fabs(weightedRadius - radius) < 1e-3);

    // weights pull the fit: the points of one half weigh nothing
    Contour halfCircle;
    std::vector<double> weights;
    for (int degrees = 0; degrees < 360; degrees += 30) {
        const double a = degrees * CV_PI / 180;
        const bool onSmall = degrees < 180;
        halfCircle.emplace_back(cvRound((onSmall ? 0 : 500) + 40 * std::cos(a)),
                                cvRound(40 * std::sin(a)));
        weights.push_back(onSmall ? 1.0 / 6 : 0.0);
    }
    huxcv::fitCircle(halfCircle, weights, centre, radius);
    QVERIFY2(cv::norm(centre) < 1 && std::fabs(radius - 40) < 1,
             qPrintable(QString("(%1, %2) r %3").arg(centre.x).arg(centre.y).arg(radius)));
}

void tst_huxcvContours::circleFitLeavesOutputsOnBadInput()
{
    cv::Point2f centre(-7, -7);
    float radius = -7;
    huxcv::fitCircle({ { 0, 0 }, { 10, 0 } }, {}, centre, radius);
    QCOMPARE(centre, cv::Point2f(-7, -7));
    QCOMPARE(radius, -7.f);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("2 weights for 3 points"));
    huxcv::fitCircle({ { 0, 0 }, { 10, 0 }, { 0, 10 } }, { 0.5, 0.5 }, centre, radius);
    QCOMPARE(centre, cv::Point2f(-7, -7));
    QCOMPARE(radius, -7.f);
}

void tst_huxcvContours::smoothContour_data()
{
    QTest::addColumn<Contour>("input");
    QTest::addColumn<int>("halfWindow");
    QTest::addColumn<double>("sigma");
    QTest::addColumn<Contour>("expected");
    const Contour four { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } };
    QTest::newRow("shorter than the window") << four << 2 << 5.0 << four;
    QTest::newRow("no window") << four << 0 << 5.0 << four;
    // each corner with both neighbours at arc length 10, weight
    // w = exp(-100 / 200) = 0.6065: 10 w / (1 + 2 w) = 2.74 -> 2 and
    // (10 + 10 w) / (1 + 2 w) = 7.26 -> 7
    QTest::newRow("square shrinks evenly")
        << four << 1 << 10.0 << Contour { { 2, 2 }, { 7, 2 }, { 7, 7 }, { 2, 7 } };
    // uneven steps 3, 4, 5, 8 and 20 back to the start: each neighbour weighs
    // by the arc length between it and the point, e.g. for x = 12,
    // (12 + 20 exp(-64 / 18) + 7 exp(-25 / 18)) / (1 + ...) = 11.2
    QTest::newRow("uneven steps") << Contour { { 0, 0 }, { 3, 0 }, { 7, 0 }, { 12, 0 }, { 20, 0 } }
                                  << 1 << 3.0
                                  << Contour { { 1, 0 }, { 2, 0 }, { 6, 0 }, { 11, 0 }, { 19, 0 } };
}

void tst_huxcvContours::smoothContour()
{
    QFETCH(Contour, input);
    QFETCH(int, halfWindow);
    QFETCH(double, sigma);
    QFETCH(Contour, expected);
    Contour output { { 99, 99 } };
    huxcv::smoothContour(input, output, halfWindow, sigma);
    QCOMPARE(output, expected);
    // the output may be the input itself
    huxcv::smoothContour(input, input, halfWindow, sigma);
    QCOMPARE(input, expected);
}

void tst_huxcvContours::smoothsLongContourWithLinearMemory()
{
    // 200,000 points: a distance table of n x n floats would need 160 GB
    Contour circle;
    for (int i = 0; i < 200000; ++i) {
        const double a = 2 * CV_PI * i / 200000;
        circle.emplace_back(cvRound(30000 * std::cos(a)), cvRound(30000 * std::sin(a)));
    }
    Contour output;
    huxcv::smoothContour(circle, output, 3, 2.0);
    QCOMPARE(output.size(), circle.size());
    for (std::size_t i = 0; i < circle.size(); i += 997)
        QVERIFY(cv::norm(output[i] - circle[i]) <= 2);
}

QTEST_APPLESS_MAIN(tst_huxcvContours)
#include "tst_huxcvContours.moc"
