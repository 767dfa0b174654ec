#include "huxcvMaskShape.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

#include <opencv2/imgproc.hpp>

#include <cmath>
#include <limits>

using namespace huxcvTest;

class tst_huxcvMaskShape : public QObject
{
    Q_OBJECT

private slots:
    void boundingRectMatchesOpenCV();
    void clampsRegionOfInterest_data();
    void clampsRegionOfInterest();
    void crossingPoints_data();
    void crossingPoints();
    void extremitiesOfBars_data();
    void extremitiesOfBars();
    void extremitiesRefuseDirectionWithoutLength_data();
    void extremitiesRefuseDirectionWithoutLength();
    void orientedBoxOfRectangle_data();
    void orientedBoxOfRectangle();
    void orientedBoxRefusesCentre();
    void skeleton_data();
    void skeleton();
    void skeletonOfRandomBlobsIsThinAndConnected();
};

void tst_huxcvMaskShape::boundingRectMatchesOpenCV()
{
    QCOMPARE(huxcv::boundingRect(cv::Mat_<uchar>::zeros(4, 6), 0), cv::Rect(6, 4, -6, -4));
    QCOMPARE(huxcv::boundingRect(cv::Mat_<uchar>(4, 6, uchar(255)), 255), cv::Rect(6, 4, -6, -4));

    cv::RNG rng(126);
    for (int round = 0; round < 200; ++round) {
        cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(rng.uniform(1, 30), rng.uniform(1, 30));
        for (int i = 0; i < 1 + round % 4; ++i)
            mask(rng.uniform(0, mask.rows), rng.uniform(0, mask.cols)) = uchar(rng.uniform(1, 256));
        const int threshold = rng.uniform(0, 200);
        std::vector<cv::Point> above;
        cv::findNonZero(mask > threshold, above);
        if (above.empty())
            continue;
        QCOMPARE(huxcv::boundingRect(mask, threshold), cv::boundingRect(above));
    }
}

void tst_huxcvMaskShape::clampsRegionOfInterest_data()
{
    QTest::addColumn<cv::Rect>("rectangle");
    QTest::addColumn<bool>("meets");
    QTest::addColumn<cv::Rect>("expected");
    QTest::newRow("left of the area moves in")
        << cv::Rect(-10, 0, 50, 50) << true << cv::Rect(0, 0, 50, 50);
    QTest::newRow("reaching the right edge: one less than the room")
        << cv::Rect(600, 0, 40, 40) << true << cv::Rect(600, 0, 39, 40);
    QTest::newRow("reaching the bottom edge")
        << cv::Rect(10, 470, 20, 30) << true << cv::Rect(10, 470, 20, 9);
    QTest::newRow("inside stays") << cv::Rect(10, 10, 20, 20) << true << cv::Rect(10, 10, 20, 20);
    QTest::newRow("right of the area")
        << cv::Rect(640, 0, 10, 10) << false << cv::Rect(640, 0, 10, 10);
    QTest::newRow("ends at the left edge")
        << cv::Rect(-10, 0, 10, 10) << false << cv::Rect(-10, 0, 10, 10);
    QTest::newRow("empty") << cv::Rect(10, 10, 0, 5) << false << cv::Rect(10, 10, 0, 5);
}

void tst_huxcvMaskShape::clampsRegionOfInterest()
{
    QFETCH(cv::Rect, rectangle);
    QFETCH(bool, meets);
    QFETCH(cv::Rect, expected);
    QCOMPARE(huxcv::checkROIIntegrity(0, 640, 0, 480, rectangle), meets);
    QCOMPARE(rectangle, expected);
}

void tst_huxcvMaskShape::crossingPoints_data()
{
    QTest::addColumn<QStringList>("mask");
    QTest::addColumn<double>("expected");
    QTest::newRow("two runs per row") << QStringList { ".##.#.", ".##.#." } << 4.0;
    QTest::newRow("a set first pixel counts") << QStringList { "##..", "#..." } << 2.0;
    QTest::newRow("rows without crossings do not count")
        << QStringList { "....", ".#..", "....", "#.#." } << 3.0;
}

void tst_huxcvMaskShape::crossingPoints()
{
    QFETCH(QStringList, mask);
    QFETCH(double, expected);
    QCOMPARE(huxcv::crossingPoints(art(mask)), expected);
    QVERIFY(std::isnan(huxcv::crossingPoints(cv::Mat_<uchar>::zeros(3, 3))));
}

void tst_huxcvMaskShape::extremitiesOfBars_data()
{
    QTest::addColumn<int>("barWidth");
    QTest::addColumn<cv::Point2f>("direction");
    QTest::addColumn<std::vector<cv::Point2f>>("expected");
    // a vertical bar over columns 20 to 20 + width - 1 and rows 10 to 49,
    // walked from (20 + width / 2, 30)
    QTest::newRow("narrow bar, up")
        << 8 << cv::Point2f(0, -1) << std::vector<cv::Point2f> { { 23.5f, 10 } };
    QTest::newRow("narrow bar, up, unnormalised")
        << 8 << cv::Point2f(0, -5) << std::vector<cv::Point2f> { { 23.5f, 10 } };
    // the perpendicular of (0, 1) is (-1, 0): the positive half runs left
    QTest::newRow("narrow bar, down")
        << 8 << cv::Point2f(0, 1) << std::vector<cv::Point2f> { { 23.5f, 49 } };
    // the positive half ends 20 pixels from where the negative half starts
    QTest::newRow("wide bar: one point per half")
        << 40 << cv::Point2f(0, -1) << std::vector<cv::Point2f> { { 49.5f, 10 }, { 29.5f, 10 } };
    // across the bar the walk leaves the image on the right; on the last
    // column the positive half runs down 20 pixels from the origin row and
    // the negative half starts 20 pixels from its end
    QTest::newRow("narrow bar, right to the image edge")
        << 8 << cv::Point2f(1, 0) << std::vector<cv::Point2f> { { 27, 39.5f }, { 27, 19.5f } };
}

void tst_huxcvMaskShape::extremitiesOfBars()
{
    QFETCH(int, barWidth);
    QFETCH(cv::Point2f, direction);
    QFETCH(std::vector<cv::Point2f>, expected);
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(60, 20 + barWidth);
    mask(cv::Rect(20, 10, barWidth, 40)).setTo(1);
    const cv::Point2f origin(float(20 + barWidth / 2), 30);
    const std::vector<cv::Point2f> points =
        huxcv::computeExtremitiesAlongDirection(mask, origin, direction);
    QString text;
    for (const cv::Point2f &p : points)
        text += QString(" (%1, %2)").arg(p.x).arg(p.y);
    QVERIFY2(points.size() == expected.size(), qPrintable(text));
    for (std::size_t i = 0; i < points.size(); ++i)
        QVERIFY2(cv::norm(points[i] - expected[i]) < 1e-4, qPrintable(text));
}

void tst_huxcvMaskShape::extremitiesRefuseDirectionWithoutLength_data()
{
    QTest::addColumn<cv::Point2f>("direction");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    QTest::newRow("zero") << cv::Point2f(0, 0);
    QTest::newRow("not a number") << cv::Point2f(nan, 1);
    QTest::newRow("infinite") << cv::Point2f(infinity, 0);
}

void tst_huxcvMaskShape::extremitiesRefuseDirectionWithoutLength()
{
    QFETCH(cv::Point2f, direction);
    const cv::Mat_<uchar> mask(10, 10, uchar(1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no length"));
    QVERIFY(huxcv::computeExtremitiesAlongDirection(mask, cv::Point2f(5, 5), direction).empty());

    cv::RotatedRect box(cv::Point2f(1, 2), cv::Size2f(3, 4), 5);
    cv::Point2f e1(-1, -1), e2 = e1, e3 = e1, e4 = e1;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no length"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no length"));
    QVERIFY(!huxcv::computeOrientedBoundingRect(mask, cv::Point2f(5, 5), direction,
                                                cv::Point2f(1, 0), box, e1, e2, e3, e4));
    QCOMPARE(box.center, cv::Point2f(1, 2));
    QCOMPARE(e1, cv::Point2f(-1, -1));
}

void tst_huxcvMaskShape::orientedBoxOfRectangle_data()
{
    QTest::addColumn<cv::Point2f>("first");
    QTest::addColumn<cv::Point2f>("second");
    QTest::addColumn<float>("angle");
    QTest::addColumn<cv::Size2f>("size");
    // the rectangle spans columns 10 to 49 and rows 20 to 39
    QTest::newRow("down, right") << cv::Point2f(0, 1) << cv::Point2f(1, 0) << 0.f
                                 << cv::Size2f(39, 19);
    QTest::newRow("right, up") << cv::Point2f(1, 0) << cv::Point2f(0, -1) << -90.f
                               << cv::Size2f(19, 39);
}

void tst_huxcvMaskShape::orientedBoxOfRectangle()
{
    QFETCH(cv::Point2f, first);
    QFETCH(cv::Point2f, second);
    QFETCH(float, angle);
    QFETCH(cv::Size2f, size);
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(60, 70);
    mask(cv::Rect(10, 20, 40, 20)).setTo(1);
    cv::RotatedRect box;
    cv::Point2f e1, e2, e3, e4;
    QVERIFY(huxcv::computeOrientedBoundingRect(mask, cv::Point2f(30, 30), first, second, box, e1,
                                               e2, e3, e4));
    const QByteArray text = QString("centre (%1, %2) size %3 x %4 angle %5")
                                .arg(box.center.x)
                                .arg(box.center.y)
                                .arg(box.size.width)
                                .arg(box.size.height)
                                .arg(box.angle)
                                .toUtf8();
    QVERIFY2(std::fabs(box.angle - angle) < 1e-3, text.constData());
    // the sides run through the extreme rows and columns
    QVERIFY2(std::fabs(box.size.width - size.width) < 1e-3
                 && std::fabs(box.size.height - size.height) < 1e-3,
             text.constData());
    QVERIFY2(cv::norm(box.center - cv::Point2f(29.5f, 29.5f)) < 1e-3, text.constData());
    cv::Point2f corners[4];
    box.points(corners);
    for (const cv::Point2f &corner : corners) {
        QVERIFY2((std::fabs(corner.x - 10) < 1e-3 || std::fabs(corner.x - 49) < 1e-3)
                     && (std::fabs(corner.y - 20) < 1e-3 || std::fabs(corner.y - 39) < 1e-3),
                 text.constData());
    }
    // each mean extremity lies on its side of the rectangle
    QCOMPARE(first.y != 0 ? e1.y : e1.x, first.y != 0 ? 39.f : 49.f);
    QCOMPARE(first.y != 0 ? e2.y : e2.x, first.y != 0 ? 20.f : 10.f);
}

void tst_huxcvMaskShape::orientedBoxRefusesCentre()
{
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(20, 20);
    mask(cv::Rect(5, 5, 10, 10)).setTo(1);
    cv::RotatedRect box(cv::Point2f(1, 2), cv::Size2f(3, 4), 5);
    cv::Point2f e(-1, -1), e2 = e, e3 = e, e4 = e;
    const cv::Point2f down(0, 1), right(1, 0);
    // a background pixel: refused without a word
    QVERIFY(!huxcv::computeOrientedBoundingRect(mask, cv::Point2f(2, 2), down, right, box, e, e2,
                                                e3, e4));
    for (const cv::Point2f &outside :
         { cv::Point2f(20, 5), cv::Point2f(5, -0.5f),
           cv::Point2f(std::numeric_limits<float>::quiet_NaN(), 5), cv::Point2f(-1e30f, 1e30f) }) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("lies outside the 20 x 20 mask"));
        QVERIFY(
            !huxcv::computeOrientedBoundingRect(mask, outside, down, right, box, e, e2, e3, e4));
    }
    QCOMPARE(box.center, cv::Point2f(1, 2));
    QCOMPARE(e, cv::Point2f(-1, -1));
}

void tst_huxcvMaskShape::skeleton_data()
{
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("single pixel stays")
        << QStringList { "...", ".#.", "..." } << QStringList { "...", ".#.", "..." };
    QTest::newRow("three-row bar becomes a line")
        << QStringList { ".........", ".#######.", ".#######.", ".#######.", "........." }
        << QStringList { ".........", ".........", "..####...", ".........", "........." };
    // worked by hand: the first pass takes the corners, the right column and
    // the bottom row, the second the top row and the ends of the middle row
    QTest::newRow("border pixels are thinned too")
        << QStringList { "#####", "#####", "#####" } << QStringList { ".....", ".##..", "....." };
}

void tst_huxcvMaskShape::skeleton()
{
    QFETCH(QStringList, source);
    QFETCH(QStringList, expected);
    cv::Mat_<uchar> skeleton;
    huxcv::skeletonize(art(source), skeleton);
    HUXCV_COMPARE_MASKS(skeleton, art(expected));
}

void tst_huxcvMaskShape::skeletonOfRandomBlobsIsThinAndConnected()
{
    cv::RNG rng(9);
    for (int round = 0; round < 40; ++round) {
        cv::Mat_<uchar> blob = cv::Mat_<uchar>::zeros(48, 48);
        for (int i = 0; i < 3; ++i) {
            cv::ellipse(blob, cv::Point(rng.uniform(12, 36), rng.uniform(12, 36)),
                        cv::Size(rng.uniform(3, 14), rng.uniform(3, 10)), rng.uniform(0, 180), 0,
                        360, cv::Scalar(1), cv::FILLED);
        }
        cv::Mat_<uchar> skeleton;
        huxcv::skeletonize(blob, skeleton);
        const QByteArray drawing = drawn(skeleton);
        // inside the blob, still 0/1
        QVERIFY2(cv::countNonZero(skeleton & ~blob) == 0, drawing.constData());
        QVERIFY(cv::countNonZero(skeleton > 1) == 0);
        // as many pieces (eight neighbours) as the blob
        cv::Mat labels;
        QVERIFY2(cv::connectedComponents(skeleton, labels, 8)
                     == cv::connectedComponents(blob, labels, 8),
                 drawing.constData());
        // no 2 x 2 block left
        cv::Mat_<uchar> blocks;
        cv::erode(skeleton, blocks, cv::Mat::ones(2, 2, CV_8U), cv::Point(0, 0), 1,
                  cv::BORDER_CONSTANT, cv::Scalar(0));
        QVERIFY2(cv::countNonZero(blocks) == 0, drawing.constData());
        // thinning again removes nothing
        cv::Mat_<uchar> again;
        huxcv::skeletonize(skeleton, again);
        HUXCV_COMPARE_MASKS(again, skeleton);
    }
}

QTEST_APPLESS_MAIN(tst_huxcvMaskShape)
#include "tst_huxcvMaskShape.moc"
