#include "huxcvAreaGrowth.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

using namespace huxcvTest;

Q_DECLARE_METATYPE(std::vector<float>)

class tst_huxcvAreaGrowth : public QObject
{
    Q_OBJECT

private slots:
    void targetsReachedInTurn();
    void segmentsVisitedFromTheCentre_data();
    void segmentsVisitedFromTheCentre();
    void lastTargetStopsAtWideSegment();
    void targetFractions_data();
    void targetFractions();
    void refusesBadCalls();
    void pixelBudget_data();
    void pixelBudget();
    void areaBudgetExcludesLastPixelFromMask();
};

void tst_huxcvAreaGrowth::targetsReachedInTurn()
{
    // a 20 x 20 region of area 400 (1 per pixel), grown from the bottom
    const cv::Mat_<uchar> mask(20, 20, uchar(1));
    const cv::Mat_<short> depth(20, 20, short(700));
    cv::Mat_<uchar> output = cv::Mat_<uchar>::zeros(20, 20);
    std::vector<huxcv::Blob::SubBlobInfo> results;
    huxcv::floodfillWithTargetSurfaces(mask, depth, flatAreaTable(), cv::Range::all(),
                                       cv::Range::all(), { 100, 250 }, { 3, 4 }, true, output,
                                       results);
    QCOMPARE(int(results.size()), 2);
    QCOMPARE(results[0].pixelCount, 100);
    QCOMPARE(results[0].lastPixelFraction, 1.0f);
    QCOMPARE(results[0].row, 15); // five full rows from the bottom
    QCOMPARE(results[0].boundingRect, cv::Rect(0, 15, 20, 5));
    QCOMPARE(results[1].pixelCount, 250);
    QCOMPARE(results[1].boundingRect, cv::Rect(0, 7, 20, 13));
    QCOMPARE(cv::countNonZero(output == 3), 100); // the pixel reaching a target keeps its label
    QCOMPARE(cv::countNonZero(output == 4), 150);
    QCOMPARE(cv::countNonZero(output), 250);
}

void tst_huxcvAreaGrowth::segmentsVisitedFromTheCentre_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<QVector<int>>("columns");
    QTest::newRow("width 4") << 4 << QVector<int> { 12, 11, 13, 10 };
    QTest::newRow("width 5") << 5 << QVector<int> { 12, 11, 13, 10, 14 };
}

// One target per pixel, so each result names the column at which it was reached.
void tst_huxcvAreaGrowth::segmentsVisitedFromTheCentre()
{
    QFETCH(int, width);
    QFETCH(QVector<int>, columns);
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(1, 20);
    mask.colRange(10, 10 + width).setTo(1);
    const cv::Mat_<short> depth(1, 20, short(700));
    cv::Mat_<uchar> output = cv::Mat_<uchar>::zeros(1, 20);
    std::vector<float> targets;
    std::vector<int> labels;
    for (int i = 1; i <= width; ++i) {
        targets.push_back(float(i));
        labels.push_back(i);
    }
    std::vector<huxcv::Blob::SubBlobInfo> results;
    huxcv::floodfillWithTargetSurfaces(mask, depth, flatAreaTable(), cv::Range::all(),
                                       cv::Range::all(), targets, labels, false, output, results);
    QVector<int> got;
    for (const auto &result : results)
        got << result.col;
    QCOMPARE(got, columns);
}

void tst_huxcvAreaGrowth::lastTargetStopsAtWideSegment()
{
    // a narrow stem (width 2) widening to 6; the first target is reached in the stem
    const cv::Mat_<uchar> mask = art({ "######", "######", "..##..", "..##..", "..##.." });
    const cv::Mat_<short> depth(mask.size(), short(700));
    cv::Mat_<uchar> output = cv::Mat_<uchar>::zeros(mask.size());
    std::vector<huxcv::Blob::SubBlobInfo> results;
    huxcv::floodfillWithTargetSurfaces(mask, depth, flatAreaTable(), cv::Range::all(),
                                       cv::Range::all(), { 3, 100 }, { 1, 2 }, true, output,
                                       results);
    QCOMPARE(results[0].pixelCount, 3);
    QCOMPARE(results[1].pixelCount, 6); // the 6-wide row stopped the fill
    QCOMPARE(results[1].row, -1);
    QCOMPARE(results[1].lastPixelFraction, 1.0f);
    HUXCV_COMPARE_MASKS(output, art({ "......", "......", "..22..", "..21..", "..11.." }));

    // a single target has no last-target phase: the whole region is taken
    output.setTo(0);
    huxcv::floodfillWithTargetSurfaces(mask, depth, flatAreaTable(), cv::Range::all(),
                                       cv::Range::all(), { 100 }, { 1 }, true, output, results);
    QCOMPARE(results[0].pixelCount, 18);
}

void tst_huxcvAreaGrowth::targetFractions_data()
{
    QTest::addColumn<std::vector<float>>("targets");
    QTest::addColumn<short>("lastDepth");
    QTest::addColumn<QVector<float>>("fractions");
    QTest::addColumn<QVector<int>>("counts");
    // four pixels of area 2 each, visited in the column order 2, 1, 3, 0
    QTest::newRow("exactly reached")
        << std::vector<float> { 4 } << short(700) << QVector<float> { 1.0f } << QVector<int> { 2 };
    QTest::newRow("a quarter beyond") << std::vector<float> { 3.5f } << short(700)
                                      << QVector<float> { 0.25f } << QVector<int> { 2 };
    QTest::newRow("second target already covered, reached at the next pixel")
        << std::vector<float> { 4, 3 } << short(700) << QVector<float> { 1.0f, 1.5f }
        << QVector<int> { 2, 3 };
    QTest::newRow("covered target reached on a pixel without valid depth")
        << std::vector<float> { 4, 3 } << short(-5) << QVector<float> { 1.0f, 1.0f }
        << QVector<int> { 2, 3 };
}

void tst_huxcvAreaGrowth::targetFractions()
{
    QFETCH(std::vector<float>, targets);
    QFETCH(short, lastDepth);
    QFETCH(QVector<float>, fractions);
    QFETCH(QVector<int>, counts);
    const cv::Mat_<uchar> mask = art({ "####" });
    auto depth = depths<short>({ { 700, 700, 700, 700 } });
    depth(0, 3) = lastDepth;
    cv::Mat_<uchar> output = cv::Mat_<uchar>::zeros(mask.size());
    std::vector<huxcv::Blob::SubBlobInfo> results;
    std::vector<int> labels(targets.size(), 1);
    huxcv::floodfillWithTargetSurfaces(mask, depth, flatAreaTable(2), cv::Range::all(),
                                       cv::Range::all(), targets, labels, false, output, results);
    for (int i = 0; i < fractions.size(); ++i) {
        QCOMPARE(results[std::size_t(i)].lastPixelFraction, fractions[i]);
        QCOMPARE(results[std::size_t(i)].pixelCount, counts[i]);
    }
}

void tst_huxcvAreaGrowth::refusesBadCalls()
{
    const cv::Mat_<uchar> mask = art({ "####" });
    const cv::Mat_<short> depth(mask.size(), short(700));
    cv::Mat_<uchar> output = cv::Mat_<uchar>::zeros(mask.size());
    std::vector<huxcv::Blob::SubBlobInfo> results;
    QTest::ignoreMessage(QtWarningMsg, "number of labels don't match number of desired surfaces");
    huxcv::floodfillWithTargetSurfaces(mask, depth, flatAreaTable(), cv::Range::all(),
                                       cv::Range::all(), { 1, 2, 3 }, { 1, 2 }, false, output,
                                       results);
    QVERIFY(results.empty());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("pixel-area table has 10 entries"));
    huxcv::floodfillWithTargetSurfaces(mask, depth, std::vector<float>(10, 1.f), cv::Range::all(),
                                       cv::Range::all(), { 1 }, { 1 }, false, output, results);
    QVERIFY(results.empty());
    QCOMPARE(cv::countNonZero(output), 0);
}

void tst_huxcvAreaGrowth::pixelBudget_data()
{
    QTest::addColumn<float>("budget");
    QTest::addColumn<int>("written");
    QTest::addColumn<float>("fraction");
    QTest::newRow("10.3") << 10.3f << 11 << 0.3f;
    QTest::newRow("10") << 10.f << 10 << 1.0f;
    QTest::newRow("more than the window holds") << 30.f << 16 << 1.0f;
}

void tst_huxcvAreaGrowth::pixelBudget()
{
    QFETCH(float, budget);
    QFETCH(int, written);
    QFETCH(float, fraction);
    const cv::Mat_<uchar> mask(4, 4, uchar(1));
    const auto points = pointsWithDepth(cv::Mat_<short>(4, 4, short(700)));
    cv::Mat_<uchar> output = cv::Mat_<uchar>::zeros(mask.size());
    cv::Range rowExtent, colExtent;
    int count = -1;
    float lastFraction = 0;
    huxcv::extractSubBinImage(points, mask, output, budget, true, cv::Range::all(),
                              cv::Range::all(), rowExtent, colExtent, count, lastFraction);
    QCOMPARE(count, written);
    QCOMPARE(cv::countNonZero(output), written);
    QVERIFY(qAbs(lastFraction - fraction) < 1e-5f);
    // from the bottom edge, right to left: rows 3 and 2 first, then row 1 from its right end
    QCOMPARE(output(3, 0), uchar(1));
    QCOMPARE(output(1, 3), uchar(1));
    QCOMPARE(output(1, 0), uchar(written == 16 ? 1 : 0));
}

void tst_huxcvAreaGrowth::areaBudgetExcludesLastPixelFromMask()
{
    const cv::Mat_<uchar> mask = art({ "....", ".##.", ".##." });
    const auto points = pointsWithDepth(cv::Mat_<short>(3, 4, short(700)));
    cv::Mat_<uchar> output = cv::Mat_<uchar>::zeros(mask.size());
    cv::Range rowExtent, colExtent;
    int count = 0;
    float fraction = 0;
    huxcv::extractSubBinImage2(points, mask, flatAreaTable(4), output, 10, false, cv::Range::all(),
                               cv::Range::all(), rowExtent, colExtent, count, fraction);
    // 4 + 4 < 10, the third pixel reaches 12: not written, but inside the extents
    QCOMPARE(count, 2);
    HUXCV_COMPARE_MASKS(output, art({ "....", ".##.", "...." }));
    QCOMPARE(rowExtent, cv::Range(1, 3));
    QCOMPARE(colExtent, cv::Range(1, 3));
    QCOMPARE(fraction, 0.5f);

    // nothing qualifies: the extents come back crossed, as the trackers started
    huxcv::extractSubBinImage2(points, cv::Mat_<uchar>::zeros(3, 4), flatAreaTable(4), output, 10,
                               false, cv::Range(0, 2), cv::Range(1, 3), rowExtent, colExtent, count,
                               fraction);
    QCOMPARE(rowExtent, cv::Range(2, 1));
    QCOMPARE(colExtent, cv::Range(3, 2));
    QCOMPARE(count, 0);
    QCOMPARE(fraction, 1.0f);
}

QTEST_APPLESS_MAIN(tst_huxcvAreaGrowth)
#include "tst_huxcvAreaGrowth.moc"
