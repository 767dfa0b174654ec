#include "cvHandDescriptorTable.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <limits>

using namespace huxcvTest;

namespace {

// Opens the table's steps to the test.
class Table : public cvHandDescriptorTable
{
public:
    Table(int top, int bottom, int left, int right, const cv::Mat_<short> &depth,
          const cv::Mat_<uchar> &mask)
        : cvHandDescriptorTable(top, bottom, left, right, depth, mask)
    { }
    ~Table() override = default;

    using cvHandDescriptorTable::computeExtraFeaturesFromCircleInfo;
    using cvHandDescriptorTable::computeFeatures;
    using cvHandDescriptorTable::computeGlobalValues;
    using cvHandDescriptorTable::computeTable;
    using cvHandDescriptorTable::getAverageLineDistance;
    using cvHandDescriptorTable::getFeatureVector;
    using cvHandDescriptorTable::getIndexOfWidest;
    using cvHandDescriptorTable::getInIndex;
    using cvHandDescriptorTable::getNumberOfSegments;
    using cvHandDescriptorTable::getOutIndex;
    using cvHandDescriptorTable::getTotalSegmentLength;
    using cvHandDescriptorTable::printGlobalValuesVector;
    using cvHandDescriptorTable::printTable;
    using cvHandDescriptorTable::setInIndex;
    using cvHandDescriptorTable::setNumberOfSegments;
    using cvHandDescriptorTable::setOutIndex;

    void computeAll()
    {
        computeTable();
        computeGlobalValues();
        computeFeatures();
    }

    // "in-out in-out ..." of a row
    QString runs(int row) const
    {
        QStringList text;
        for (int k = 0; k < getNumberOfSegments(row); ++k)
            text << QString("%1-%2").arg(getInIndex(k, row)).arg(getOutIndex(k, row));
        return text.join(' ');
    }
};

// Two fingers over a palm: rows 0 to 2 hold two runs, the rest one run
// over all ten columns.
cv::Mat_<uchar> twoFingers()
{
    return art({ "###..#....", "###..##...", "##...###..", "##########", "##########", "##########",
                 "##########", "##########", "##########", "##########" });
}

// Rows 0 to `rows` - 1, row r holding the run [2, 2 + r].
cv::Mat_<uchar> widening(int rows)
{
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(rows, 20);
    for (int r = 0; r < rows; ++r)
        mask.row(r).colRange(2, 3 + r).setTo(1);
    return mask;
}

cv::Mat_<short> flat(const cv::Mat &mask, short depth)
{
    return cv::Mat_<short>(mask.size(), depth);
}

bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

} // namespace

class tst_cvHandDescriptorTable : public QObject
{
    Q_OBJECT

private slots:
    void rowRuns_data();
    void rowRuns();
    void globalValues_data();
    void globalValues();
    void bandFeatures();
    void circleFeatures_data();
    void circleFeatures();
    void refusesBadWindow_data();
    void refusesBadWindow();
    void copiesOwnTheirData();
    void settersGrowRuns();
    void printsTable();
};

void tst_cvHandDescriptorTable::rowRuns_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<int>("widest");
    QTest::addColumn<int>("length");
    QTest::addColumn<double>("averageDepth");
    // depths are 100 * (column + 1)
    QTest::newRow("two runs") << "##.###" << 0 << 5 << "0-1 3-5" << 1 << 5 << 1800.0 / 5;
    QTest::newRow("run closed at the right column is widest")
        << "#..####" << 0 << 6 << "0-0 3-6" << 1 << 5 << 2300.0 / 5;
    QTest::newRow("one-pixel runs keep index 0")
        << "#.#.#" << 0 << 4 << "0-0 2-2 4-4" << 0 << 3 << 900.0 / 3;
    QTest::newRow("first of equal widths") << "##.##" << 0 << 4 << "0-1 3-4" << 0 << 4 << 300.0;
    QTest::newRow("window cuts the run") << "######" << 2 << 4 << "2-4" << 0 << 3 << 400.0;
    QTest::newRow("empty row") << "....." << 0 << 4 << "" << 0 << 0 << 0.0;
}

void tst_cvHandDescriptorTable::rowRuns()
{
    QFETCH(QString, row);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(QString, runs);
    QFETCH(int, widest);
    QFETCH(int, length);
    QFETCH(double, averageDepth);
    const cv::Mat_<uchar> mask = art({ row });
    cv::Mat_<short> depth(mask.size());
    for (int x = 0; x < depth.cols; ++x)
        depth(0, x) = short(100 * (x + 1));
    Table table(0, 0, left, right, depth, mask);
    table.computeTable();
    QCOMPARE(table.runs(0), runs);
    QCOMPARE(int(table.getIndexOfWidest(0)), widest);
    QCOMPARE(int(table.getTotalSegmentLength(0)), length);
    QVERIFY(near(table.getAverageLineDistance(0), averageDepth));
}

void tst_cvHandDescriptorTable::globalValues_data()
{
    QTest::addColumn<cv::Mat>("mask");
    QTest::addColumn<QString>("values");
    // a regular expression of the printed values G0 G1 G2 G3 G4 G5 G6 G7 G8 G9; the bottom band of
    // 10 rows is rows 9 to 6: widths 9 8 7 6, ends 11 10 9 8, upper medians 8 and 10; the top third
    // is rows 0 to 3
    QTest::newRow("ten rows") << cv::Mat(widening(10)) << "2 11 10 2 5 8 2 10 55 700 ";
    // five rows: the band is rows 4 and 3 only, too few for the medians
    QTest::newRow("five rows") << cv::Mat(widening(5)) << "2 6 5 2 3 0 0 0 15 700 ";
    QTest::newRow("empty") << cv::Mat(cv::Mat_<uchar>::zeros(6, 6))
                           << "1e\\+08 0 6 1e\\+09 0 0 0 0 0 -?nan ";
}

void tst_cvHandDescriptorTable::globalValues()
{
    QFETCH(cv::Mat, mask);
    QFETCH(QString, values);
    Table table(0, mask.rows - 1, 0, mask.cols - 1, flat(mask, 700), mask);
    table.computeTable();
    table.computeGlobalValues();
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^" + values + "$"));
    table.printGlobalValuesVector();
}

void tst_cvHandDescriptorTable::bandFeatures()
{
    const cv::Mat_<uchar> mask = twoFingers();
    cvHandDescriptorTable::PartialHandDescriptorMetrics out;
    cvHandDescriptorTable::extractHandDescriptors(0, 9, 0, 9, flat(mask, 1000), mask, out);
    QCOMPARE(out.features.size(), 24);
    const QVector<double> &f = out.features;
    QVERIFY(near(f[0], 10 * 1000 / 1000.0)); // widest span 10 at depth 1000
    // top 30 %, rows 0 to 3: width changes |0 - 2| + |1 - 2| + |2 - 1|,
    // 7 runs on 4 rows, last ends 5 6 7 9, first starts 0, 24 pixels
    QVERIFY(near(f[1], 4));
    QVERIFY(near(f[2], 7 / 4.0));
    QVERIFY(near(f[3], 6.75 / 9));
    QVERIFY(near(f[4], 0));
    QVERIFY(near(f[5], 6));
    // top 20 %, rows 0 to 2: row 2 has widths 1 and 2, row 1 2 and 1; row 0
    // has a second run of width 0 and does not count
    QVERIFY(near(f[6], 0.5));
    QVERIFY(near(f[7], (0.5 + 2) / 3));
    QVERIFY(near(f[18], 1000)); // the mean depth

    // no two runs side by side: 0 / (0 + 1)
    const cv::Mat_<uchar> full(10, 10, uchar(1));
    cvHandDescriptorTable::extractHandDescriptors(0, 9, 0, 9, flat(full, 1000), full, out);
    QCOMPARE(out.features.size(), 24);
    QCOMPARE(out.features[6], 0.0);
    QCOMPARE(out.features[7], 0.0);
}

void tst_cvHandDescriptorTable::circleFeatures_data()
{
    QTest::addColumn<float>("circleY");
    QTest::addColumn<float>("radius");
    QTest::addColumn<double>("f24");
    QTest::addColumn<double>("f25");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    QTest::newRow("circle top at the top row") << 4.f << 4.f << 0.0 << 0.0;
    QTest::newRow("circle top half a row lower") << 4.5f << 4.f << 0.0 << 0.0;
    // rows 0 to 5 hold 4 + 5 + 5 + 10 + 10 + 10 pixels
    QTest::newRow("circle top one row lower") << 5.f << 4.f << 44.0 / 24 << 1 / (4 + 0.00001);
    QTest::newRow("circle reaching below the window")
        << 30.f << 4.f << 84.0 / 40 << 26 / (4 + 0.00001);
    QTest::newRow("no circle") << nan << nan << 0.0 << 0.0;
}

void tst_cvHandDescriptorTable::circleFeatures()
{
    QFETCH(float, circleY);
    QFETCH(float, radius);
    QFETCH(double, f24);
    QFETCH(double, f25);
    const cv::Mat_<uchar> mask = twoFingers();
    cvHandDescriptorTable::FullHandDescriptorMetrics out;
    cvHandDescriptorTable::extractHandDescriptors(0, 9, 0, 9, flat(mask, 1000), mask, 3.f, circleY,
                                                  radius, out);
    QCOMPARE(out.features.size(), 26);
    QVERIFY2(near(out.features[24], f24) && near(out.features[25], f25),
             qPrintable(QString("%1 %2").arg(out.features[24]).arg(out.features[25])));
}

void tst_cvHandDescriptorTable::refusesBadWindow_data()
{
    QTest::addColumn<int>("top");
    QTest::addColumn<int>("bottom");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::addColumn<int>("maskRows");
    QTest::addColumn<QString>("warning");
    QTest::newRow("bottom below the image") << 0 << 10 << 0 << 9 << 10 << "does not lie inside";
    QTest::newRow("right of the image") << 0 << 9 << 0 << 10 << 10 << "does not lie inside";
    QTest::newRow("negative top") << -1 << 9 << 0 << 9 << 10 << "does not lie inside";
    QTest::newRow("top below bottom") << 5 << 4 << 0 << 9 << 10 << "empty window";
    QTest::newRow("left right of right") << 0 << 9 << 6 << 5 << 10 << "empty window";
    QTest::newRow("mask of another size") << 0 << 5 << 0 << 5 << 9 << "mask is 9 x 10";
}

void tst_cvHandDescriptorTable::refusesBadWindow()
{
    QFETCH(int, top);
    QFETCH(int, bottom);
    QFETCH(int, left);
    QFETCH(int, right);
    QFETCH(int, maskRows);
    QFETCH(QString, warning);
    const cv::Mat_<uchar> mask(maskRows, 10, uchar(1));
    const cv::Mat_<short> depth(10, 10, short(800));
    cvHandDescriptorTable::PartialHandDescriptorMetrics partial;
    partial.features = { 7 };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    cvHandDescriptorTable::extractHandDescriptors(top, bottom, left, right, depth, mask, partial);
    QCOMPARE(partial.features, QVector<double> { 7 });

    cvHandDescriptorTable::FullHandDescriptorMetrics full;
    full.features = { 7 };
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    cvHandDescriptorTable::extractHandDescriptors(top, bottom, left, right, depth, mask, 5, 5, 2,
                                                  full);
    QCOMPARE(full.features, QVector<double> { 7 });
}

void tst_cvHandDescriptorTable::copiesOwnTheirData()
{
    const cv::Mat_<uchar> mask = twoFingers();
    const cv::Mat_<short> depth = flat(mask, 1000);
    Table original(0, 9, 0, 9, depth, mask);
    original.computeAll();
    {
        Table copy(original);
        QCOMPARE(copy.getFeatureVector(), original.getFeatureVector());
        copy.setNumberOfSegments(0, 0);
        QCOMPARE(original.getNumberOfSegments(0), 2);

        Table assigned(0, 0, 0, 0, depth, mask);
        assigned = original;
        QCOMPARE(assigned.runs(2), QString("0-1 5-7"));
        assigned.setInIndex(0, 2, 1);
        QCOMPARE(original.runs(2), QString("0-1 5-7"));
    } // both copies free their own data (the sanitizer build would report otherwise)
    QCOMPARE(original.getFeatureVector().size(), std::size_t(24));
}

void tst_cvHandDescriptorTable::settersGrowRuns()
{
    const cv::Mat_<uchar> mask = widening(3);
    Table table(0, 2, 0, 19, flat(mask, 500), mask);
    QCOMPARE(table.getNumberOfSegments(1), 0);
    table.setOutIndex(2, 1, 9);
    QCOMPARE(table.getNumberOfSegments(1), 3);
    table.setInIndex(2, 1, 4);
    QCOMPARE(table.runs(1), QString("0-0 0-0 4-9"));
    table.setNumberOfSegments(1, 1);
    QCOMPARE(table.runs(1), QString("0-0"));
}

void tst_cvHandDescriptorTable::printsTable()
{
    const cv::Mat_<uchar> mask = art({ "##.###", "......" });
    Table table(0, 1, 0, 5, flat(mask, 500), mask);
    table.computeTable();
    QTest::ignoreMessage(QtDebugMsg, "tableHeight = 2\n0 1 3 5 2 1 5\n0 0 0\n");
    table.printTable();
}

QTEST_APPLESS_MAIN(tst_cvHandDescriptorTable)
#include "tst_cvHandDescriptorTable.moc"
