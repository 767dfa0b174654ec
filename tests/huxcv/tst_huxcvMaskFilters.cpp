#include "huxcvMaskFilters.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

using namespace huxcvTest;

class tst_huxcvMaskFilters : public QObject
{
    Q_OBJECT

private slots:
    void fillsOnePixelHoles_data();
    void fillsOnePixelHoles();
    void filterMaskRemovesOutliers();
    void filterMask2TrimsQuantiles_data();
    void filterMask2TrimsQuantiles();
    void extentsMatchOpenCV();
    void refusesWindowOutsideImage();
};

void tst_huxcvMaskFilters::fillsOnePixelHoles_data()
{
    QTest::addColumn<QStringList>("mask");
    QTest::addColumn<cv::Range>("rows");
    QTest::addColumn<cv::Range>("cols");
    QTest::addColumn<QStringList>("expected");
    const cv::Range all = cv::Range::all();
    QTest::newRow("interior takes the value above")
        << QStringList { "#####", "##3##", "#4.##", "#####" } << all << all
        << QStringList { "#####", "##3##", "#43##", "#####" };
    QTest::newRow("a 0 edge neighbour keeps it")
        << QStringList { "#####", "##.##", "#...#", "#####" } << all << all
        << QStringList { "#####", "##.##", "#...#", "#####" };
    QTest::newRow("two side by side stay") << QStringList { "######", "#..###", "######" } << all
                                           << all << QStringList { "######", "#..###", "######" };
    QTest::newRow("3 x 3 window") << QStringList { "###", "#.#", "###" } << all << all
                                  << QStringList { "###", "###", "###" };
    QTest::newRow("2 rows change nothing")
        << QStringList { "#.#", "#.#" } << all << all << QStringList { "#.#", "#.#" };
    QTest::newRow("image corners") << QStringList { ".2#3", "####", "4##.", "#5##" } << all << all
                                   << QStringList { "#2#3", "####", "4###", "#5##" };
    QTest::newRow("window reaching the image corner")
        << QStringList { ".###", "####", "####" } << cv::Range(0, 3) << cv::Range(0, 3)
        << QStringList { "####", "####", "####" };
    QTest::newRow("corner rule only at the image corner")
        << QStringList { "#####", "#.###", "#####", "#####" } << cv::Range(1, 4) << cv::Range(1, 5)
        << QStringList { "#####", "#.###", "#####", "#####" };
    QTest::newRow("window corner inside the image stays")
        << QStringList { "#####", "#.###", "##.##", "#####" } << cv::Range(1, 4) << cv::Range(1, 4)
        << QStringList { "#####", "#.###", "#####", "#####" };
}

void tst_huxcvMaskFilters::fillsOnePixelHoles()
{
    QFETCH(QStringList, mask);
    QFETCH(cv::Range, rows);
    QFETCH(cv::Range, cols);
    QFETCH(QStringList, expected);
    cv::Mat_<uchar> image = art(mask);
    huxcv::fillOnePixelHoles(image, rows, cols);
    HUXCV_COMPARE_MASKS(image, art(expected));
}

void tst_huxcvMaskFilters::filterMaskRemovesOutliers()
{
    // equal depths: only the invalid ones go, in one round
    auto depth = depths<short>({ { 500, 500, 0, 500, 32000, 500 } });
    cv::Mat_<uchar> mask = art({ "######" });
    huxcv::filterMask(pointsWithDepth(depth), mask, 1.0f, cv::Range::all(), cv::Range::all());
    HUXCV_COMPARE_MASKS(mask, art({ "##.#.#" }));

    // a far outlier goes; the tight cluster around 500 stays
    depth = depths<short>({ { 498, 499, 500, 501, 502, 500, 499, 501, 9000, 500 } });
    mask = art({ "##########" });
    huxcv::filterMask(pointsWithDepth(depth), mask, 2.0f, cv::Range::all(), cv::Range::all());
    HUXCV_COMPARE_MASKS(mask, art({ "########.#" }));
}

void tst_huxcvMaskFilters::filterMask2TrimsQuantiles_data()
{
    QTest::addColumn<float>("fraction");
    QTest::addColumn<QStringList>("expected");
    // depths 10, 20, ..., 100 and an invalid one at the end
    QTest::newRow("0 keeps the valid depths") << 0.f << QStringList { "##########." };
    QTest::newRow("0.25 keeps the third smallest to the third largest")
        << 0.25f << QStringList { "..######..." };
    QTest::newRow("0.5 clears all") << 0.5f << QStringList { "..........." };
    QTest::newRow("-1 acts as 0.1") << -1.f << QStringList { "##########." };
    QTest::newRow("2 acts as 0.1") << 2.f << QStringList { "##########." };
    QTest::newRow("NaN acts as 0.1")
        << std::numeric_limits<float>::quiet_NaN() << QStringList { "##########." };
    QTest::newRow("0.2 keeps the second smallest to the second largest")
        << 0.2f << QStringList { ".########.." };
}

void tst_huxcvMaskFilters::filterMask2TrimsQuantiles()
{
    QFETCH(float, fraction);
    QFETCH(QStringList, expected);
    const auto depth = depths<short>({ { 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, -5 } });
    cv::Mat_<uchar> mask = art({ "###########" });
    huxcv::filterMask2(pointsWithDepth(depth), mask, fraction, cv::Range::all(), cv::Range::all());
    HUXCV_COMPARE_MASKS(mask, art(expected));
}

void tst_huxcvMaskFilters::extentsMatchOpenCV()
{
    cv::RNG rng(5);
    for (int round = 0; round < 20; ++round) {
        cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(30, 40);
        for (int i = 0; i < round % 5; ++i)
            mask(rng.uniform(0, 30), rng.uniform(0, 40)) = 1;
        const cv::Range rows(rng.uniform(0, 10), rng.uniform(20, 31));
        const cv::Range cols(rng.uniform(0, 10), rng.uniform(25, 41));
        std::vector<cv::Point> points;
        cv::findNonZero(mask(rows, cols), points);
        int top = 0, bottom = 0, left = 0, right = 0;
        const bool found = huxcv::findMaskExtents(mask, top, bottom, left, right, rows, cols);
        QCOMPARE(found, !points.empty());
        if (!found) {
            QCOMPARE(cv::Vec4i(top, bottom, left, right), cv::Vec4i(-1, -1, -1, -1));
            continue;
        }
        const cv::Rect box = cv::boundingRect(points) + cv::Point(cols.start, rows.start);
        QCOMPARE(cv::Vec4i(top, bottom, left, right),
                 cv::Vec4i(box.y, box.y + box.height - 1, box.x, box.x + box.width - 1));
    }
}

void tst_huxcvMaskFilters::refusesWindowOutsideImage()
{
    cv::Mat_<uchar> mask = art({ "###", "#.#", "###" });
    const cv::Mat_<uchar> before = mask.clone();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("window .* does not lie inside"));
    huxcv::fillOnePixelHoles(mask, cv::Range(0, 3), cv::Range(-1, 3));
    HUXCV_COMPARE_MASKS(mask, before);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("3-D point image is 2 x 3"));
    huxcv::filterMask2(cv::Mat_<cv::Vec3s>(2, 3), mask, 0.1f, cv::Range::all(), cv::Range::all());
    HUXCV_COMPARE_MASKS(mask, before);

    int top = 0, bottom = 0, left = 0, right = 0;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("window"));
    QVERIFY(
        !huxcv::findMaskExtents(mask, top, bottom, left, right, cv::Range(0, 4), cv::Range::all()));
    QCOMPARE(top, -1);
}

QTEST_APPLESS_MAIN(tst_huxcvMaskFilters)
#include "tst_huxcvMaskFilters.moc"
