#include "huxcvStatistics.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cfloat>
#include <limits>

using namespace huxcvTest;

class tst_huxcvStatistics : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void meansMatchOpenCV();
    void minimaMatchOpenCV();
    void floatStatisticsSkipNaN_data();
    void floatStatisticsSkipNaN();
    void rowMediansAndWidths();
    void trimmedMean_data();
    void trimmedMean();
    void blockMinMaxMap();
    void barycentreAndWeightedPosition();
    void explicitWindowsAreChecked();

private:
    cv::Mat_<short> m_depth;
    cv::Mat_<uchar> m_mask;
};

void tst_huxcvStatistics::initTestCase()
{
    cv::RNG rng(11);
    m_depth.create(48, 64);
    rng.fill(m_depth, cv::RNG::UNIFORM, 0, 3000);
    m_depth.setTo(0, m_depth < 400); // about one pixel in eight without a measurement
    m_mask.create(48, 64);
    rng.fill(m_mask, cv::RNG::UNIFORM, 0, 256);
}

void tst_huxcvStatistics::meansMatchOpenCV()
{
    QCOMPARE(huxcv::meanNonZero(cv::Mat_<short>(3, 3, short(0))), 0.0f);
    QCOMPARE(huxcv::meanNonZero(depths<short>({ { 0, 4, 8 } })), 6.0f);
    QVERIFY(qAbs(huxcv::meanNonZero(m_depth) - cv::mean(m_depth, m_depth != 0)[0]) < 0.05);

    const cv::Range rows(5, 40), cols(10, 60);
    const int threshold = 100;
    const cv::Mat selected = (m_mask(rows, cols) > threshold) & (m_depth(rows, cols) != 0);
    cv::Scalar mean, deviation;
    cv::meanStdDev(m_depth(rows, cols), mean, deviation, selected);
    QVERIFY(qAbs(huxcv::meanNonZero(m_depth, m_mask, rows, cols, threshold) - mean[0]) < 0.05);
    cv::Mat_<float> floatDepth;
    m_depth.convertTo(floatDepth, CV_32F);
    QVERIFY(qAbs(huxcv::meanNonZero(floatDepth, m_mask, rows, cols, threshold) - mean[0]) < 0.05);

    const auto points = pointsWithDepth(m_depth);
    const cv::Point3f centre = huxcv::meanNonZero(points, m_mask, rows, cols, threshold);
    const cv::Scalar reference = cv::mean(points(rows, cols), selected);
    QVERIFY(qAbs(centre.x - reference[0]) < 0.01 && qAbs(centre.y - reference[1]) < 0.01);
    QVERIFY(qAbs(centre.z - reference[2]) < 0.05);

    // sub-matrix windows outside the matrix are OpenCV's to refuse
    QVERIFY_EXCEPTION_THROWN(
        huxcv::meanNonZero(m_depth, m_mask, cv::Range(0, 49), cv::Range::all(), 0), cv::Exception);
}

void tst_huxcvStatistics::minimaMatchOpenCV()
{
    double min = 0;
    cv::Point at;
    cv::minMaxLoc(m_depth, &min, nullptr, &at, nullptr, m_depth != 0);
    int col = -5, row = -5;
    QCOMPARE(huxcv::minNonZero(m_depth, col, row), short(min));
    QCOMPARE(m_depth(row, col), short(min));

    cv::minMaxLoc(m_depth, &min, nullptr, &at, nullptr, (m_depth != 0) & (m_mask != 0));
    QCOMPARE(huxcv::minNonZero(m_depth, m_mask, col, row), short(min));
    cv::Mat_<float> floatDepth;
    m_depth.convertTo(floatDepth, CV_32F);
    QCOMPARE(huxcv::minNonZero(floatDepth, m_mask, col, row), float(min));

    col = row = -5;
    QCOMPARE(huxcv::minNonZero(cv::Mat_<short>(2, 2, short(0)), col, row), short(32767));
    QCOMPARE(huxcv::minNonZero(cv::Mat_<float>(2, 2, 0.0f), col, row), FLT_MAX);
    QCOMPARE(col, -5);
    QCOMPARE(row, -5);
}

void tst_huxcvStatistics::floatStatisticsSkipNaN_data()
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QTest::addColumn<cv::Mat>("depth");
    QTest::addColumn<float>("minimum");
    QTest::newRow("NaN before the minimum") << cv::Mat(depths<float>({ { 0, nan, 5, 3 } })) << 3.0f;
    QTest::newRow("NaN first") << cv::Mat(depths<float>({ { nan, 4, 2, 6 } })) << 2.0f;
    QTest::newRow("NaN after the minimum") << cv::Mat(depths<float>({ { 7, 1, nan, 3 } })) << 1.0f;
    QTest::newRow("only NaN") << cv::Mat(depths<float>({ { nan, 0, nan, 0 } })) << FLT_MAX;
    QTest::newRow("NaN among row medians")
        << cv::Mat(depths<float>({ { 5, nan, 1, 9 }, { nan, nan, 2, 0 }, { 8, 6, nan, 4 } }))
        << 1.0f;
}

// A NaN depth is no measurement: every statistic of a map with NaNs equals
// the one of the same map with 0 in their place, positions included.
void tst_huxcvStatistics::floatStatisticsSkipNaN()
{
    QFETCH(cv::Mat, depth);
    QFETCH(float, minimum);
    const cv::Mat_<float> withNaN = depth;
    cv::Mat_<float> withZero = withNaN.clone();
    withZero.setTo(0, withNaN != withNaN);
    QVERIFY(cv::countNonZero(withNaN != withNaN) > 0);
    cv::Mat_<uchar> mask(withNaN.size(), uchar(1));
    mask(0, 0) = 0;
    const cv::Range all = cv::Range::all();

    for (const cv::Mat_<uchar> &selection : { cv::Mat_<uchar>(withNaN.size(), uchar(1)), mask }) {
        int col = -5, row = -5, expectedCol = -5, expectedRow = -5;
        QCOMPARE(huxcv::minNonZero(withNaN, selection, col, row),
                 huxcv::minNonZero(withZero, selection, expectedCol, expectedRow));
        QCOMPARE(col, expectedCol);
        QCOMPARE(row, expectedRow);
        QCOMPARE(huxcv::meanNonZero(withNaN, selection, all, all, 0),
                 huxcv::meanNonZero(withZero, selection, all, all, 0));
        QCOMPARE(huxcv::meanNonZeroMedianPoints(withNaN, selection, all, all),
                 huxcv::meanNonZeroMedianPoints(withZero, selection, all, all));
    }
    int col = -5, row = -5, expectedCol = -5, expectedRow = -5;
    QCOMPARE(huxcv::minNonZero(withNaN, col, row), minimum);
    QCOMPARE(huxcv::minNonZero(withZero, expectedCol, expectedRow), minimum);
    QCOMPARE(col, expectedCol);
    QCOMPARE(row, expectedRow);
    QCOMPARE(huxcv::meanNonZero(withNaN), huxcv::meanNonZero(withZero));
}

void tst_huxcvStatistics::rowMediansAndWidths()
{
    const auto depth = depths<short>({ { 5, 1, 9, 7, 0 }, { 0, 0, 0, 0, 0 }, { 2, 0, 4, 0, 0 } });
    const cv::Mat_<uchar> mask = art({ "####.", "#####", ".####" });
    // rows: median of 1 5 7 9 is 5; no values; only 4 under the mask
    QCOMPARE(huxcv::meanNonZeroMedianPoints(depth, mask, cv::Range::all(), cv::Range::all()), 4.5f);
    QCOMPARE(huxcv::meanNonZeroMedianPoints(cv::Mat_<float>(depth), mask, cv::Range(0, 1),
                                            cv::Range::all()),
             5.0f);

    const cv::Mat_<uchar> shape = art({ ".#.#.", ".....", "#####" });
    QCOMPARE(huxcv::meanWidthNonZero(shape, cv::Range::all(), cv::Range::all()), 4.0f);
    QCOMPARE(huxcv::meanWidthNonZero(shape, cv::Range(0, 2), cv::Range(2, 5)), 1.0f);
    QCOMPARE(huxcv::meanWidthNonZero(shape, cv::Range(1, 2), cv::Range::all()), 0.0f);
}

void tst_huxcvStatistics::trimmedMean_data()
{
    QTest::addColumn<float>("fraction");
    QTest::addColumn<int>("mode");
    QTest::addColumn<float>("mean");
    // depths 1..8 and two invalid ones (0 and 32000)
    QTest::newRow("mode 1 drops the low end") << 0.25f << 1 << 5.0f;
    QTest::newRow("mode 2 drops the high end") << 0.25f << 2 << 3.5f;
    QTest::newRow("mode 0 drops both") << 0.25f << 0 << 4.5f;
    QTest::newRow("0.8 acts as 0.5") << 0.8f << 0 << 4.5f;
    QTest::newRow("fraction 0 keeps all") << 0.0f << 0 << 4.5f;
}

void tst_huxcvStatistics::trimmedMean()
{
    QFETCH(float, fraction);
    QFETCH(int, mode);
    QFETCH(float, mean);
    const auto depth = depths<short>({ { 3, 1, 0, 8, 2 }, { 7, 32000, 5, 4, 6 } });
    const cv::Mat_<uchar> mask(depth.size(), uchar(1));
    QCOMPARE(huxcv::trimmedNonZeroMean(pointsWithDepth(depth), mask, fraction, mode,
                                       cv::Range::all(), cv::Range::all()),
             mean);
}

void tst_huxcvStatistics::blockMinMaxMap()
{
    cv::Mat_<ushort> depth = cv::Mat_<ushort>::zeros(7, 9);
    depth(1, 1) = 300;
    depth(2, 3) = 200;
    depth(6, 8) = 5; // in the partial blocks, ignored
    cv::Mat_<ushort> minimum, maximum;
    huxcv::minMaxMap(depth, minimum, maximum);
    QCOMPARE(minimum.size(), cv::Size(2, 1));
    QCOMPARE(minimum(0, 0), ushort(200));
    QCOMPARE(maximum(0, 0), ushort(300));
    QCOMPARE(minimum(0, 1), ushort(0));
    QCOMPARE(maximum(0, 1), ushort(0));
}

void tst_huxcvStatistics::barycentreAndWeightedPosition()
{
    const auto points = pointsWithDepth(m_depth);
    const cv::Range rows(4, 44), cols(8, 56);
    const cv::Scalar reference = cv::mean(points(rows, cols), m_mask(rows, cols) > 50);
    const cv::Point3f centre = huxcv::computeBarycenter(points, m_mask, 50, rows, cols);
    QVERIFY(qAbs(centre.x - reference[0]) < 0.01 && qAbs(centre.z - reference[2]) < 0.05);
    QCOMPARE(huxcv::computeBarycenter(points, cv::Mat_<uchar>::zeros(m_mask.size()), 0, rows, cols),
             cv::Point3f(-1, -1, -1));

    // uniform weights: the mean of the valid points, image position the mean pixel
    const cv::Mat_<float> weights(m_depth.size(), 1.0f);
    QVector3D world;
    QPointF image;
    QVERIFY(huxcv::computeWorldAndImageCoordinates(points, weights, m_mask, rows, cols, 1.0f, 0, 0,
                                                   1.0f, world, image, 50));
    const cv::Mat selected = (m_mask(rows, cols) > 50) & (m_depth(rows, cols) > 0);
    const cv::Scalar valid = cv::mean(points(rows, cols), selected);
    QVERIFY(qAbs(world.x() - valid[0]) < 0.01 && qAbs(world.z() - valid[2]) < 0.05);
    QVERIFY(qAbs(image.x() - valid[0]) < 0.01 && qAbs(image.y() - valid[1]) < 0.01);

    // keeping the middle half of the depths moves the depth, not the position
    QVector3D trimmed;
    QVERIFY(huxcv::computeWorldAndImageCoordinates(points, weights, m_mask, rows, cols, 1.0f, 0, 0,
                                                   0.5f, trimmed, image, 50));
    QCOMPARE(trimmed.x(), world.x());
    QVERIFY(qAbs(trimmed.z() - world.z()) > 1);

    const QVector3D untouched(1, 2, 3);
    world = untouched;
    QVERIFY(!huxcv::computeWorldAndImageCoordinates(points, cv::Mat_<float>::zeros(weights.size()),
                                                    m_mask, rows, cols, 1.0f, 0, 0, 1.0f, world,
                                                    image, 50));
    QCOMPARE(world, untouched);
}

void tst_huxcvStatistics::explicitWindowsAreChecked()
{
    const auto points = pointsWithDepth(m_depth);
    const cv::Range outside(40, 60);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not lie inside"));
    QCOMPARE(huxcv::meanWidthNonZero(m_mask, outside, cv::Range::all()), 0.0f);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not lie inside"));
    QCOMPARE(
        huxcv::trimmedNonZeroMean(points, m_mask, 0.1f, 0, cv::Range::all(), cv::Range(60, 70)),
        0.0f);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not lie inside"));
    QCOMPARE(huxcv::computeBarycenter(points, m_mask, 0, outside, cv::Range::all()),
             cv::Point3f(-1, -1, -1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not lie inside"));
    QCOMPARE(huxcv::meanNonZeroMedianPoints(m_depth, m_mask, cv::Range(-1, 3), cv::Range::all()),
             0.0f);
    // this one takes explicit ranges only: cv::Range::all() lies outside too
    QVector3D world;
    QPointF image;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("does not lie inside"));
    QVERIFY(!huxcv::computeWorldAndImageCoordinates(points, cv::Mat_<float>(m_depth.size(), 1.f),
                                                    m_mask, cv::Range::all(), cv::Range::all(), 1,
                                                    0, 0, 1, world, image, 0));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("mask is 2 x 2"));
    QCOMPARE(huxcv::computeBarycenter(points, cv::Mat_<uchar>(2, 2), 0, cv::Range::all(),
                                      cv::Range::all()),
             cv::Point3f(-1, -1, -1));
}

QTEST_APPLESS_MAIN(tst_huxcvStatistics)
#include "tst_huxcvStatistics.moc"
