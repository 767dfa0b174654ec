#include "huxcvMasks.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <queue>

using namespace huxcvTest;

class tst_huxcvMasks : public QObject
{
    Q_OBJECT

private slots:
    void rangeMaskIsStrict();
    void floodfillMatchesOpenCV_data();
    void floodfillMatchesOpenCV();
    void floodfillFollowsSlopeButSeedsByFixedDepth();
    void connectGrowsFromSeedsIntoRange_data();
    void connectGrowsFromSeedsIntoRange();
    void growthMatchesPixelQueue_data();
    void growthMatchesPixelQueue();
    void seededFillConsumesQueue();
    void staticSeededFill_data();
    void staticSeededFill();
    void refusesUnsafeCalls_data();
    void refusesUnsafeCalls();
};

void tst_huxcvMasks::rangeMaskIsStrict()
{
    const auto depth = depths<short>({ { 99, 100, 101, 150, 199, 200, 201 } });
    cv::Mat_<uchar> mask = art({ "...3..." });
    huxcv::setMaskWhereDepthIsInRange(depth, mask, 100, 200, 7);
    HUXCV_COMPARE_MASKS(mask, art({ "..777.." }));

    cv::Mat_<float> floatDepth;
    depth.convertTo(floatDepth, CV_32F);
    floatDepth(0, 3) = std::numeric_limits<float>::quiet_NaN();
    cv::Mat_<uchar> floatMask = art({ "......." });
    huxcv::setMaskWhereDepthIsInRange(floatDepth, floatMask, 100, 200, 7);
    HUXCV_COMPARE_MASKS(floatMask, art({ "..7.7.." }));
}

void tst_huxcvMasks::floodfillMatchesOpenCV_data()
{
    QTest::addColumn<int>("seed");
    QTest::addColumn<bool>("eightNeighbours");
    QTest::addColumn<float>("tolerance");
    QTest::addColumn<bool>("holes");
    QTest::addColumn<bool>("walls");
    for (int seed : { 1, 7 }) {
        for (bool eight : { false, true }) {
            QTest::addRow("seed %d, %d neighbours", seed, eight ? 8 : 4)
                << seed << eight << 2.5f << false << false;
            QTest::addRow("seed %d, %d neighbours, mask with holes", seed, eight ? 8 : 4)
                << seed << eight << 3.5f << true << false;
            // long runs, each cut here and there by a pixel out of reach,
            // some of them a few columns apart
            QTest::addRow("seed %d, %d neighbours, smooth with walls", seed, eight ? 8 : 4)
                << seed << eight << 2.5f << false << true;
        }
    }
}

// Our chained-tolerance fill against cv::floodFill with a floating range, on
// random integer depths; half-integer tolerances make OpenCV's inclusive
// bounds and our strict ones agree. Pixels outside our mask are blocked in
// OpenCV's mask.
void tst_huxcvMasks::floodfillMatchesOpenCV()
{
    QFETCH(int, seed);
    QFETCH(bool, eightNeighbours);
    QFETCH(float, tolerance);
    QFETCH(bool, holes);
    QFETCH(bool, walls);

    cv::RNG rng(seed);
    cv::Mat_<short> shortDepth(60, walls ? 200 : 80);
    rng.fill(shortDepth, cv::RNG::UNIFORM, 1000, walls ? 1003 : 1010);
    if (walls) {
        cv::Mat_<uchar> chance(shortDepth.size());
        rng.fill(chance, cv::RNG::UNIFORM, 0, 50);
        shortDepth.setTo(1100, chance == 0);
        shortDepth(30, 40) = 1001; // the start below, never a wall
    }
    cv::Mat_<float> depth;
    shortDepth.convertTo(depth, CV_32F);
    cv::Mat_<uchar> mask(depth.size(), uchar(1));
    if (holes) {
        cv::Mat_<uchar> noise(depth.size());
        rng.fill(noise, cv::RNG::UNIFORM, 0, 4);
        mask.setTo(0, noise == 0);
    }
    const cv::Point start(40, 30);
    mask(start) = 1;

    cv::Mat ours = cv::Mat::zeros(depth.size(), CV_8UC1);
    QVERIFY(huxcv::floodfill(shortDepth, mask, ours, shortDepth(start), tolerance, tolerance, 1, 0,
                             cv::Range(start.y, start.y + 1), cv::Range(start.x, start.x + 1),
                             eightNeighbours));

    cv::Mat blocked;
    cv::copyMakeBorder(mask == 0, blocked, 1, 1, 1, 1, cv::BORDER_CONSTANT, 255);
    blocked = blocked / 255;
    const int flags = (eightNeighbours ? 8 : 4) | cv::FLOODFILL_MASK_ONLY | (2 << 8);
    cv::floodFill(depth, blocked, start, 0, nullptr, tolerance, tolerance, flags);
    const cv::Mat reference = blocked(cv::Rect(1, 1, depth.cols, depth.rows)) == 2;
    HUXCV_COMPARE_MASKS(ours, reference / 255);
    QVERIFY(cv::countNonZero(ours) > 1);
}

void tst_huxcvMasks::floodfillFollowsSlopeButSeedsByFixedDepth()
{
    // a ramp of steps of 4 between walls of 0; tolerance 5 follows it to the end
    const auto depth = depths<float>({ { 0, 100, 104, 108, 112, 116, 120, 124, 0 } });
    const cv::Mat_<uchar> mask = art({ "#########" });
    cv::Mat output = cv::Mat::zeros(depth.size(), CV_8UC1);
    QVERIFY(huxcv::floodfill(depth, mask, output, 100, 5, 5, 3, 0, cv::Range::all(),
                             cv::Range::all(), false));
    HUXCV_COMPARE_MASKS(output, art({ ".3333333." }));

    // a seed depth that no pixel lies strictly within writes nothing
    output.setTo(0);
    QVERIFY(!huxcv::floodfill(depth, mask, output, 95, 5, 0, 3, 0, cv::Range::all(),
                              cv::Range::all(), false));
    QCOMPARE(cv::countNonZero(output), 0);
}

void tst_huxcvMasks::connectGrowsFromSeedsIntoRange_data()
{
    QTest::addColumn<QStringList>("seeds");
    QTest::addColumn<int>("iterationLimit");
    QTest::addColumn<int>("windowFirstRow");
    QTest::addColumn<int>("windowEndRow");
    QTest::addColumn<bool>("seeded");
    QTest::addColumn<QStringList>("expected");
    const QStringList topLeft { "#....", ".....", "....." };
    const QStringList bottomLeft { ".....", ".....", "#...." };
    QTest::newRow("stops at the wall")
        << topLeft << 0 << 0 << 3 << true << QStringList { "#5...", "55...", ".5..." };
    QTest::newRow("iteration limit 1 expands one point")
        << topLeft << 1 << 0 << 3 << true << QStringList { "#5...", "5....", "....." };
    QTest::newRow("window without seeds") << bottomLeft << 0 << 0 << 2 << false << bottomLeft;
    QTest::newRow("growth leaves the window")
        << bottomLeft << 0 << 2 << 3 << true << QStringList { ".5...", "55...", "#5..." };
}

void tst_huxcvMasks::connectGrowsFromSeedsIntoRange()
{
    QFETCH(QStringList, seeds);
    QFETCH(int, iterationLimit);
    QFETCH(int, windowFirstRow);
    QFETCH(int, windowEndRow);
    QFETCH(bool, seeded);
    QFETCH(QStringList, expected);

    // depth 50 (inside the range) with a wall of 900 at column 2; the seeds' own
    // depth is out of range too, and they still spread
    cv::Mat_<short> depth(3, 5, short(50));
    depth.col(2).setTo(900);
    depth(0, 0) = depth(2, 0) = 900;
    cv::Mat mask = art(seeds);
    QCOMPARE(huxcv::connectMaskWhereDepthIsInRange(depth, mask, 10, 100, 5, iterationLimit,
                                                   cv::Range(windowFirstRow, windowEndRow),
                                                   cv::Range::all(), false),
             seeded);
    HUXCV_COMPARE_MASKS(mask, art(expected));
}

// How the iteration limit of a growth compares with the points that the
// pixel queue takes when nothing stops it (the seeds and every pixel
// marked).
enum class Limit { None, TwiceThePoints, ThePoints, OneBelowThePoints, HalfThePoints, One };
Q_DECLARE_METATYPE(Limit)

static int limitOf(Limit limit, int points)
{
    switch (limit) {
    case Limit::None:
        return 0;
    case Limit::TwiceThePoints:
        return 2 * points;
    case Limit::ThePoints:
        return points;
    case Limit::OneBelowThePoints:
        return points - 1;
    case Limit::HalfThePoints:
        return points / 2;
    case Limit::One:
        return 1;
    }
    return 0;
}

void tst_huxcvMasks::growthMatchesPixelQueue_data()
{
    QTest::addColumn<bool>("eightNeighbours");
    QTest::addColumn<float>("toleranceBelow");
    QTest::addColumn<float>("toleranceAbove");
    QTest::addColumn<cv::Rect>("window");
    QTest::addColumn<Limit>("limit");
    QTest::addColumn<cv::Size>("size");
    const int cols = 37;
    const int rows = 23;
    const cv::Size size(cols, rows);
    const std::pair<const char *, Limit> limits[] = {
        { "no limit", Limit::None },
        { "limit twice the points", Limit::TwiceThePoints },
        { "limit of the points", Limit::ThePoints },
        { "limit one below the points", Limit::OneBelowThePoints },
        { "limit half the points", Limit::HalfThePoints },
        { "limit 1", Limit::One },
    };
    for (bool eight : { false, true }) {
        const char *n = eight ? "8" : "4";
        for (const auto &[name, limit] : limits) {
            QTest::addRow("%s neighbours, top-left corner, %s", n, name)
                << eight << 2.5f << 2.5f << cv::Rect(0, 0, 1, 1) << limit << size;
            QTest::addRow("%s neighbours, bottom-right corner, climbs more than it falls, %s", n,
                          name)
                << eight << 1.5f << 3.5f << cv::Rect(cols - 1, rows - 1, 1, 1) << limit << size;
            QTest::addRow("%s neighbours, right column, falls more than it climbs, %s", n, name)
                << eight << 3.5f << 1.5f << cv::Rect(cols - 1, 0, 1, rows) << limit << size;
            QTest::addRow("%s neighbours, bottom row, %s", n, name)
                << eight << 2.5f << 1.5f << cv::Rect(0, rows - 1, cols, 1) << limit << size;
            QTest::addRow("%s neighbours, whole image, %s", n, name)
                << eight << 1.5f << 1.5f << cv::Rect(0, 0, cols, rows) << limit << size;
        }
        // 16-bit depths are compared as whole-number differences where the
        // tolerances allow it, and as floats where they do not
        QTest::addRow("%s neighbours, whole-number tolerances", n)
            << eight << 2.0f << 3.0f << cv::Rect(0, 0, cols, rows) << Limit::None << size;
        QTest::addRow("%s neighbours, tolerances next to whole numbers", n)
            << eight << 2.001f << 2.999f << cv::Rect(0, 0, cols, rows) << Limit::None << size;
        // rows of many eight-pixel lane groups: runs cross from group to
        // group, and the rows' ends cut the last group short
        const cv::Size wide(150, 9);
        QTest::addRow("%s neighbours, wide image, seed at the right edge", n)
            << eight << 2.5f << 1.5f << cv::Rect(wide.width - 1, 4, 1, 1) << Limit::None << wide;
        QTest::addRow("%s neighbours, wide image, seed at the left edge, limit twice the points",
                      n)
            << eight << 1.5f << 2.5f << cv::Rect(0, 4, 1, 1) << Limit::TwiceThePoints << wide;
        QTest::addRow("%s neighbours, wide image, seeds across the middle row", n)
            << eight << 1.5f << 1.5f << cv::Rect(0, 4, wide.width, 1) << Limit::None << wide;
    }
}

// The growth takes whole rows at a time, eight pixels at once, whenever the
// iteration limit cannot stop it, and falls back on a pixel queue when it
// does; either way the region must be the one that the pixel queue of the
// seeded fills reaches, seeded in the same row-major order, under the same
// limit. Tolerances differ below and above, so a step is accepted in one
// direction only; the mask has holes, the output pixels marked before the
// call block, and the float depths have gaps without a number.
void tst_huxcvMasks::growthMatchesPixelQueue()
{
    QFETCH(bool, eightNeighbours);
    QFETCH(float, toleranceBelow);
    QFETCH(float, toleranceAbove);
    QFETCH(cv::Rect, window);
    QFETCH(Limit, limit);
    QFETCH(cv::Size, size);

    cv::RNG rng(11);
    cv::Mat_<short> depth(size);
    rng.fill(depth, cv::RNG::UNIFORM, 1000, 1006);
    cv::Mat_<uchar> noise(depth.size());
    rng.fill(noise, cv::RNG::UNIFORM, 0, 8);
    cv::Mat_<uchar> mask(depth.size(), uchar(1));
    mask.setTo(0, noise == 0);
    cv::Mat before = cv::Mat::zeros(depth.size(), CV_8UC1);
    before.setTo(9, noise == 1);
    const short seedDepth = 1003;
    depth(window.tl()) = seedDepth;
    mask(window.tl()) = 1;
    before.at<uchar>(window.tl()) = 0;
    cv::Mat_<float> depthAsFloat;
    depth.convertTo(depthAsFloat, CV_32F);
    cv::Mat_<float> floatDepth = depthAsFloat.clone();
    floatDepth.setTo(std::numeric_limits<float>::quiet_NaN(), noise == 2);
    const cv::Range windowRows(window.y, window.y + window.height);
    const cv::Range windowCols(window.x, window.x + window.width);
    const cv::Mat_<uchar> everywhere(depth.size(), uchar(1));

    // `fill(output, limit)` against `queueFill(output, limit)`; the pixel
    // queue takes `seeds(output)` points besides the pixels it marks 5
    const auto compare = [&](auto fill, auto queueFill, auto seeds) {
        cv::Mat unlimited = before.clone();
        const int seedCount = seeds(unlimited);
        const bool seeded = fill(unlimited, 0);
        QVERIFY(cv::countNonZero(unlimited == 5) > 1);
        const int iterationLimit = limitOf(limit, seedCount + cv::countNonZero(unlimited == 5));
        cv::Mat ours = before.clone();
        cv::Mat queued = before.clone();
        QCOMPARE(fill(ours, iterationLimit), seeded);
        queueFill(queued, iterationLimit);
        HUXCV_COMPARE_MASKS(ours, queued);
    };

    // floodfill's seeds are marked, so the pixels marked 5 count them
    const auto noSeeds = [](const cv::Mat &) {
        return 0;
    };
    const auto seededQueue = [&](const cv::Mat_<float> &z, cv::Mat &output, int iterationLimit) {
        std::queue<cv::Point> queue;
        for (int y = windowRows.start; y < windowRows.end; ++y) {
            for (int x = windowCols.start; x < windowCols.end; ++x) {
                if (mask(y, x) != 0 && seedDepth - toleranceBelow < z(y, x)
                    && z(y, x) < seedDepth + toleranceAbove) {
                    output.at<uchar>(y, x) = 5;
                    queue.push(cv::Point(x, y));
                }
            }
        }
        huxcv::floodfillWithInitialSeeding(z, mask, queue, output, toleranceBelow, toleranceAbove,
                                           5, iterationLimit, cv::Range::all(), cv::Range::all(),
                                           eightNeighbours);
    };
    compare(
        [&](cv::Mat &output, int iterationLimit) {
            return huxcv::floodfill(depth, mask, output, seedDepth, toleranceBelow, toleranceAbove,
                                    5, iterationLimit, windowRows, windowCols, eightNeighbours);
        },
        [&](cv::Mat &output, int iterationLimit) {
            seededQueue(depthAsFloat, output, iterationLimit);
        },
        noSeeds);
    if (QTest::currentTestFailed())
        return;
    compare(
        [&](cv::Mat &output, int iterationLimit) {
            return huxcv::floodfill(floatDepth, mask, output, seedDepth, toleranceBelow,
                                    toleranceAbove, 5, iterationLimit, windowRows, windowCols,
                                    eightNeighbours);
        },
        [&](cv::Mat &output, int iterationLimit) {
            seededQueue(floatDepth, output, iterationLimit);
        },
        noSeeds);
    if (QTest::currentTestFailed())
        return;
    // connecting grows from the output's own set pixels of the window (the
    // blocking ones inside it, too) into a depth range
    before.at<uchar>(window.tl()) = 9;
    const auto windowSeeds = [&](const cv::Mat &output) {
        return cv::countNonZero(output(window));
    };
    compare(
        [&](cv::Mat &output, int iterationLimit) {
            return huxcv::connectMaskWhereDepthIsInRange(depth, output, 1000.5f, 1004.5f, 5,
                                                         iterationLimit, windowRows, windowCols,
                                                         eightNeighbours);
        },
        [&](cv::Mat &output, int iterationLimit) {
            std::queue<cv::Point> queue;
            for (int y = windowRows.start; y < windowRows.end; ++y) {
                for (int x = windowCols.start; x < windowCols.end; ++x) {
                    if (output.at<uchar>(y, x) != 0)
                        queue.push(cv::Point(x, y));
                }
            }
            huxcv::floodfillWithInitialSeedingStatic(depth, everywhere, queue, output, 1000.5f,
                                                     1004.5f, 5, iterationLimit, cv::Range::all(),
                                                     cv::Range::all(), eightNeighbours);
        },
        windowSeeds);
}

void tst_huxcvMasks::seededFillConsumesQueue()
{
    const cv::Mat_<float> depth(1, 6, 10.0f);
    const cv::Mat_<uchar> mask = art({ "##.###" });
    cv::Mat output = cv::Mat::zeros(depth.size(), CV_8UC1);

    // a seed outside the mask (column 2) still expands; seeds are not marked
    std::queue<cv::Point> seeds;
    seeds.push(cv::Point(2, 0));
    huxcv::floodfillWithInitialSeeding(depth, mask, seeds, output, 1, 1, 4, 0, cv::Range::all(),
                                       cv::Range::all(), false);
    QVERIFY(seeds.empty());
    HUXCV_COMPARE_MASKS(output, art({ "44.444" }));

    // the iteration limit drops the point over it and leaves the rest queued
    output.setTo(0);
    for (int x : { 0, 3, 5 })
        seeds.push(cv::Point(x, 0));
    huxcv::floodfillWithInitialSeeding(depth, mask, seeds, output, 1, 1, 4, 1, cv::Range::all(),
                                       cv::Range::all(), false);
    QCOMPARE(int(seeds.size()), 2); // (5, 0) and the neighbour (1, 0) that (0, 0) queued
    QCOMPARE(seeds.front(), cv::Point(5, 0));
    HUXCV_COMPARE_MASKS(output, art({ ".4...." }));
}

void tst_huxcvMasks::staticSeededFill_data()
{
    QTest::addColumn<float>("lower");
    QTest::addColumn<float>("upper");
    QTest::addColumn<bool>("eightNeighbours");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("4 neighbours") << 0.f << 100.f << false
                                  << QStringList { "#22.", "22..", "...." };
    QTest::newRow("8 neighbours join the corner")
        << 0.f << 100.f << true << QStringList { "#22.", "22..", "..22" };
    QTest::newRow("bound equal to the depth")
        << 50.f << 100.f << true << QStringList { "#...", "....", "...." };
    QTest::newRow("lower above upper")
        << 100.f << 0.f << true << QStringList { "#...", "....", "...." };
}

void tst_huxcvMasks::staticSeededFill()
{
    QFETCH(float, lower);
    QFETCH(float, upper);
    QFETCH(bool, eightNeighbours);
    QFETCH(QStringList, expected);
    const cv::Mat_<short> depth(3, 4, short(50));
    const cv::Mat_<uchar> mask = art({ "###.", "##..", "..##" });
    cv::Mat output = art({ "#...", "....", "...." }); // the caller marks its seed
    std::queue<cv::Point> seeds;
    seeds.push(cv::Point(0, 0));
    huxcv::floodfillWithInitialSeedingStatic(depth, mask, seeds, output, lower, upper, 2, 0,
                                             cv::Range::all(), cv::Range::all(), eightNeighbours);
    HUXCV_COMPARE_MASKS(output, art(expected));
}

void tst_huxcvMasks::refusesUnsafeCalls_data()
{
    QTest::addColumn<int>("call");
    QTest::newRow("marker 0 (would never end)") << 0;
    QTest::newRow("mask of another size") << 1;
    QTest::newRow("window outside the image") << 2;
    QTest::newRow("output mask not 8-bit") << 3;
    QTest::newRow("caller seed outside the image") << 4;
}

void tst_huxcvMasks::refusesUnsafeCalls()
{
    QFETCH(int, call);
    const cv::Mat_<short> depth(4, 4, short(50));
    cv::Mat_<uchar> mask(4, 4, uchar(1));
    cv::Mat output = cv::Mat::zeros(4, 4, CV_8UC1);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("marker|is 3 x 4|window|8-bit|outside"));
    switch (call) {
    case 0:
        QVERIFY(!huxcv::floodfill(depth, mask, output, 50, 5, 5, 0, 0, cv::Range::all(),
                                  cv::Range::all(), true));
        QVERIFY(!huxcv::connectMaskWhereDepthIsInRange(depth, output, 0, 100, 0, 0,
                                                       cv::Range::all(), cv::Range::all(), true));
        break;
    case 1: {
        cv::Mat smaller = cv::Mat::zeros(3, 4, CV_8UC1);
        QVERIFY(!huxcv::floodfill(depth, mask, smaller, 50, 5, 5, 1, 0, cv::Range::all(),
                                  cv::Range::all(), true));
        break;
    }
    case 2:
        QVERIFY(!huxcv::floodfill(depth, mask, output, 50, 5, 5, 1, 0, cv::Range(2, 6),
                                  cv::Range::all(), true));
        break;
    case 3: {
        cv::Mat wide = cv::Mat::zeros(4, 4, CV_16UC1);
        QVERIFY(!huxcv::floodfill(depth, mask, wide, 50, 5, 5, 1, 0, cv::Range::all(),
                                  cv::Range::all(), true));
        break;
    }
    case 4: {
        std::queue<cv::Point> seeds;
        seeds.push(cv::Point(9, 1));
        seeds.push(cv::Point(0, 0));
        huxcv::floodfillWithInitialSeedingStatic(depth, mask, seeds, output, 0, 100, 1, 0,
                                                 cv::Range::all(), cv::Range::all(), false);
        QCOMPARE(cv::countNonZero(output), 16); // the seed inside still fills
        return;
    }
    }
    QCOMPARE(cv::countNonZero(output), 0);
}

QTEST_APPLESS_MAIN(tst_huxcvMasks)
#include "tst_huxcvMasks.moc"
