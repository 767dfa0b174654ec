#include "huxcvLabelling.h"
#include "huxcvMaskFilters.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>

#include <sys/mman.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <utility>

using namespace huxcvTest;

class tst_huxcvLabelling : public QObject
{
    Q_OBJECT

private slots:
    void maskOnlyMatchesOpenCV_data();
    void maskOnlyMatchesOpenCV();
    void depthAwareWithWideToleranceMatchesOpenCV();
    void depthAwareSplitsAndDrops_data();
    void depthAwareSplitsAndDrops();
    void depthOverloadsAgree();
    void bandsOnThreadsLabelAsOneThread_data();
    void bandsOnThreadsLabelAsOneThread();
    void areaSkipsInvalidDepthsAndHolesFillOnlyInDepthAware();
    void depthAwareMasksFillHolesAsTheFilter_data();
    void depthAwareMasksFillHolesAsTheFilter();
    void refusesAndLeavesOutputs_data();
    void refusesAndLeavesOutputs();
    void manyBlobsTakeMemoryForTheirRows_data();
    void manyBlobsTakeMemoryForTheirRows();
    void releasedMasksGiveTheirMemoryBack();
    void blobMaskOutlivesTheOthers_data();
    void blobMaskOutlivesTheOthers();
    void blobMasksFilterLikeTheirCopies_data();
    void blobMasksFilterLikeTheirCopies();

private:
    static void compareWithOpenCV(const cv::Mat_<uchar> &mask, const cv::Mat_<ushort> &labels,
                                  const std::vector<huxcv::Blob> &blobs, int connectivity);
};

// Same partition as cv::connectedComponentsWithStats (one to one between the
// labels), same pixel counts and boxes, our labels numbered in the row-major
// order of each region's first pixel, and blob masks equal to their labels.
void tst_huxcvLabelling::compareWithOpenCV(const cv::Mat_<uchar> &mask,
                                           const cv::Mat_<ushort> &labels,
                                           const std::vector<huxcv::Blob> &blobs, int connectivity)
{
    cv::Mat reference, stats, centroids;
    const int count =
        cv::connectedComponentsWithStats(mask, reference, stats, centroids, connectivity, CV_32S);
    QCOMPARE(int(blobs.size()), count - 1);
    std::map<int, int> oursToTheirs;
    int nextFirst = 1;
    for (int y = 0; y < mask.rows; ++y) {
        for (int x = 0; x < mask.cols; ++x) {
            const int ours = labels(y, x);
            const int theirs = reference.at<int>(y, x);
            QCOMPARE(ours == 0, theirs == 0);
            if (ours == 0)
                continue;
            const auto known = oursToTheirs.find(ours);
            if (known == oursToTheirs.end()) {
                QCOMPARE(ours, nextFirst++);
                oursToTheirs[ours] = theirs;
            } else {
                QCOMPARE(known->second, theirs);
            }
        }
    }
    for (const huxcv::Blob &blob : blobs) {
        const int theirs = oursToTheirs.at(blob.id);
        QCOMPARE(blob.pixelCount, stats.at<int>(theirs, cv::CC_STAT_AREA));
        QCOMPARE(blob.boundingRect,
                 cv::Rect(stats.at<int>(theirs, cv::CC_STAT_LEFT),
                          stats.at<int>(theirs, cv::CC_STAT_TOP),
                          stats.at<int>(theirs, cv::CC_STAT_WIDTH),
                          stats.at<int>(theirs, cv::CC_STAT_HEIGHT)));
        QVERIFY(sameMatrix(blob.mask, (reference == theirs) / 255));
    }
}

void tst_huxcvLabelling::maskOnlyMatchesOpenCV_data()
{
    QTest::addColumn<cv::Mat>("mask");
    QTest::newRow("corner touch is one region") << cv::Mat(art({ "#...", ".#..", "....", "..##" }));
    QTest::newRow("U shape, arms with different provisional labels")
        << cv::Mat(art({ "#...#.#", "#...#.#", "#####.#", "......#", "#######" }));
    QTest::newRow("a region starting lower but further left numbers higher")
        << cv::Mat(art({ "....##", "#.....", "#....." }));
    for (int density : { 2, 5, 8 }) {
        cv::Mat_<uchar> noise(120, 160);
        cv::RNG(density).fill(noise, cv::RNG::UNIFORM, 0, 10);
        QTest::addRow("random, %d in 10 set", density) << cv::Mat((noise < density) / 255);
    }
}

void tst_huxcvLabelling::maskOnlyMatchesOpenCV()
{
    QFETCH(cv::Mat, mask);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs(2); // cleared by the call
    const int count = huxcv::labelConnectedComponent(mask, labels, blobs);
    QCOMPARE(count, int(blobs.size()));
    compareWithOpenCV(mask, labels, blobs, 8);
}

void tst_huxcvLabelling::depthAwareWithWideToleranceMatchesOpenCV()
{
    cv::Mat_<uchar> noise(120, 160);
    cv::RNG(3).fill(noise, cv::RNG::UNIFORM, 0, 10);
    const cv::Mat_<uchar> mask = (noise < 6) / 255;
    cv::Mat_<short> depth(mask.size());
    cv::RNG(4).fill(depth, cv::RNG::UNIFORM, 100, 200);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    huxcv::labelConnectedComponent(depth, mask, labels, blobs, 1000, 1000, flatAreaTable(), 0);
    // hole filling changes blob masks, so compare against holes-free labels only
    cv::Mat reference;
    QCOMPARE(cv::connectedComponents(mask, reference, 4, CV_32S) - 1, int(blobs.size()));
    std::map<int, int> oursToTheirs;
    for (int y = 0; y < mask.rows; ++y) {
        for (int x = 0; x < mask.cols; ++x) {
            if (labels(y, x) == 0)
                continue;
            const auto inserted = oursToTheirs.emplace(labels(y, x), reference.at<int>(y, x));
            QCOMPARE(inserted.first->second, reference.at<int>(y, x));
        }
    }
    QCOMPARE(int(oursToTheirs.size()), int(blobs.size()));
}

void tst_huxcvLabelling::depthAwareSplitsAndDrops_data()
{
    QTest::addColumn<QStringList>("mask");
    QTest::addColumn<cv::Mat>("depth");
    QTest::addColumn<float>("below");
    QTest::addColumn<float>("above");
    QTest::addColumn<float>("minimumArea");
    QTest::addColumn<QVector<int>>("ids");

    const cv::Mat flat(2, 4, CV_16S, cv::Scalar(100));
    QTest::newRow("corner touch is two regions")
        << QStringList { "#...", ".#.." } << flat << 5.f << 5.f << 0.f << QVector<int> { 1, 2 };
    QTest::newRow("depth step splits")
        << QStringList { "####", "####" }
        << cv::Mat(depths<short>({ { 100, 101, 120, 121 }, { 100, 101, 120, 121 } })) << 5.f << 5.f
        << 0.f << QVector<int> { 1, 2 };
    QTest::newRow("tolerances 0: every pixel alone")
        << QStringList { "##..", "##.." } << flat << 0.f << 0.f << 0.f
        << QVector<int> { 1, 2, 3, 4 };
    // below 5, above 0: joins a neighbour only when 5 below it < depth < its depth
    QTest::newRow("asymmetric tolerance")
        << QStringList { "####", "...." }
        << cv::Mat(depths<short>({ { 100, 97, 98, 94 }, { 0, 0, 0, 0 } })) << 5.f << 0.f << 0.f
        << QVector<int> { 1, 2 };
    QTest::newRow("area equal to the minimum stays")
        << QStringList { "##.#", "...." } << flat << 5.f << 5.f << 2.f << QVector<int> { 1 };
    QTest::newRow("small middle region dropped, ids kept")
        << QStringList { "##.#.##", "......." } << cv::Mat(2, 7, CV_16S, cv::Scalar(100)) << 5.f
        << 5.f << 2.f << QVector<int> { 1, 3 };
}

void tst_huxcvLabelling::depthAwareSplitsAndDrops()
{
    QFETCH(QStringList, mask);
    QFETCH(cv::Mat, depth);
    QFETCH(float, below);
    QFETCH(float, above);
    QFETCH(float, minimumArea);
    QFETCH(QVector<int>, ids);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    const int count =
        huxcv::labelConnectedComponent(cv::Mat_<short>(depth), art(mask), labels, blobs, below,
                                       above, flatAreaTable(), minimumArea);
    QCOMPARE(count, ids.size());
    QVector<int> got;
    for (const huxcv::Blob &blob : blobs)
        got << blob.id;
    QCOMPARE(got, ids);
}

void tst_huxcvLabelling::depthOverloadsAgree()
{
    cv::Mat_<short> depth(40, 50);
    cv::RNG(9).fill(depth, cv::RNG::UNIFORM, 1, 60);
    const cv::Mat_<uchar> mask(depth.size(), uchar(1));
    cv::Mat_<ushort> shortLabels, ushortLabels, floatLabels;
    std::vector<huxcv::Blob> shortBlobs, ushortBlobs, floatBlobs;
    std::vector<float> table(32000);
    for (std::size_t z = 0; z < table.size(); ++z)
        table[z] = float(z) / 100;
    const int count =
        huxcv::labelConnectedComponent(depth, mask, shortLabels, shortBlobs, 20, 20, table, 1.0f);
    QVERIFY(count > 1);
    QCOMPARE(huxcv::labelConnectedComponent(cv::Mat_<ushort>(depth), mask, ushortLabels,
                                            ushortBlobs, 20, 20, table, 1.0f),
             count);
    QCOMPARE(huxcv::labelConnectedComponent(cv::Mat_<float>(depth), mask, floatLabels, floatBlobs,
                                            20, 20, table, 1.0f),
             count);
    QVERIFY(sameMatrix(shortLabels, ushortLabels));
    QVERIFY(sameMatrix(shortLabels, floatLabels));
    for (int i = 0; i < count; ++i) {
        QCOMPARE(ushortBlobs[i].area, shortBlobs[i].area);
        QCOMPARE(floatBlobs[i].area, shortBlobs[i].area);
    }
}

void tst_huxcvLabelling::bandsOnThreadsLabelAsOneThread_data()
{
    QTest::addColumn<cv::Mat>("mask");
    // four bands; tiles of 50 rows: cuts at a tile's edge and inside tiles
    const cv::Size size(320, 500);
    cv::Mat_<uchar> columns = cv::Mat_<uchar>::zeros(size);
    for (int x = 0; x < size.width; x += 3)
        columns.col(x).setTo(1);
    QTest::newRow("columns across every cut") << cv::Mat(columns);
    // pixels that touch only corner to corner, so that rows on either side
    // of a cut join diagonally (each pixel is a region of its own for the
    // depth-aware labelling, which drops them as too small)
    cv::Mat_<uchar> staircases = cv::Mat_<uchar>::zeros(size);
    for (int y = 0; y < size.height; ++y) {
        for (int x = y % 40; x < size.width; x += 40)
            staircases(y, x) = 1;
    }
    QTest::newRow("staircases joined at corners") << cv::Mat(staircases);
    for (int density : { 5, 7 }) {
        cv::Mat_<uchar> noise(size);
        cv::RNG(density).fill(noise, cv::RNG::UNIFORM, 0, 10);
        QTest::addRow("random, %d in 10 set", density) << cv::Mat((noise < density) / 255);
    }
}

// Large images are labelled in bands of rows on several threads: the labels,
// blobs and masks are the ones a single thread makes, for both kinds of
// labelling. The depths step by more than the tolerance between tiles of 50
// pixels, so that some runs on either side of a cut join and some do not.
void tst_huxcvLabelling::bandsOnThreadsLabelAsOneThread()
{
    QFETCH(cv::Mat, mask);
    cv::Mat_<short> depth(mask.size());
    cv::RNG(11).fill(depth, cv::RNG::UNIFORM, 500, 505);
    for (int y = 0; y < depth.rows; ++y) {
        for (int x = 0; x < depth.cols; ++x)
            depth(y, x) += short((x / 50 + y / 50) % 2 * 40);
    }
    const auto label = [&](int threads) {
        const int before = cv::getNumThreads();
        cv::setNumThreads(threads);
        std::pair<cv::Mat_<ushort>, std::vector<huxcv::Blob>> maskOnly, byDepth;
        huxcv::labelConnectedComponent(mask, maskOnly.first, maskOnly.second);
        huxcv::labelConnectedComponent(depth, mask, byDepth.first, byDepth.second, 20, 20,
                                       flatAreaTable(), 2);
        cv::setNumThreads(before);
        return std::make_pair(maskOnly, byDepth);
    };
    const auto one = label(1);
    const auto several = label(6);
    compareWithOpenCV(mask, several.first.first, several.first.second, 8);
    for (const auto &[ours, theirs] :
         { std::make_pair(several.first, one.first), std::make_pair(several.second, one.second) }) {
        QVERIFY(sameMatrix(ours.first, theirs.first));
        QCOMPARE(ours.second.size(), theirs.second.size());
        for (std::size_t i = 0; i < ours.second.size(); ++i) {
            const huxcv::Blob &blob = ours.second[i];
            QCOMPARE(blob.id, theirs.second[i].id);
            QCOMPARE(blob.pixelCount, theirs.second[i].pixelCount);
            QCOMPARE(blob.area, theirs.second[i].area);
            QCOMPARE(blob.boundingRect, theirs.second[i].boundingRect);
            QVERIFY(sameMatrix(blob.mask, theirs.second[i].mask));
        }
    }
    QVERIFY(several.first.second.size() > 1);
}

void tst_huxcvLabelling::areaSkipsInvalidDepthsAndHolesFillOnlyInDepthAware()
{
    const cv::Mat_<uchar> mask = art({ "###", "#.#", "###" });
    const auto depth = depths<short>({ { 0, 100, 100 }, { 100, 100, 100 }, { 100, 100, 32000 } });
    std::vector<float> table = flatAreaTable(0.5f);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    // the invalid depths 0 and 32000 fit by tolerance (wide) but add no area
    QCOMPARE(huxcv::labelConnectedComponent(depth, mask, labels, blobs, 40000, 40000, table, 0), 1);
    QCOMPARE(blobs[0].pixelCount, 8);
    QCOMPARE(blobs[0].area, 3.0f);
    HUXCV_COMPARE_MASKS(blobs[0].mask, art({ "###", "###", "###" }));
    QCOMPARE(labels(1, 1), ushort(0)); // the hole stays background in the label image

    QCOMPARE(huxcv::labelConnectedComponent(mask, labels, blobs), 1);
    HUXCV_COMPARE_MASKS(blobs[0].mask, mask);
    QCOMPARE(blobs[0].area, 0.0f);
}

void tst_huxcvLabelling::depthAwareMasksFillHolesAsTheFilter_data()
{
    QTest::addColumn<cv::Mat>("mask");
    QTest::addColumn<int>("threads");
    // pixels filled, -1: some
    QTest::addColumn<int>("filled");
    QTest::newRow("gaps in the top and bottom rows")
        << cv::Mat(art({ "#.#.#", "#####", "#####", "##.##" })) << 1 << 3;
    QTest::newRow("left and right edges") << cv::Mat(art({ "####", ".##.", "####" })) << 1 << 2;
    QTest::newRow("image corners") << cv::Mat(art({ ".#.", "###", ".#." })) << 1 << 4;
    QTest::newRow("box corners inside the image")
        << cv::Mat(art({ ".....", "..##.", ".###.", ".##..", "....." })) << 1 << 0;
    QTest::newRow("box of two rows or columns")
        << cv::Mat(art({ "#.#..", "###..", ".....", "##...", ".#...", "##..." })) << 1 << 0;
    for (int density : { 6, 7, 8 }) {
        cv::Mat_<uchar> noise(30, 40);
        cv::RNG(density).fill(noise, cv::RNG::UNIFORM, 0, 10);
        QTest::addRow("random, %d in 10 set", density)
            << cv::Mat((noise < density) / 255) << 1 << -1;
    }
    cv::Mat_<uchar> noise(480, 640);
    cv::RNG(17).fill(noise, cv::RNG::UNIFORM, 0, 10);
    QTest::newRow("random in bands on threads") << cv::Mat((noise < 8) / 255) << 6 << -1;
}

// The depth-aware labelling fills each blob's one-pixel holes itself: its
// mask is the region's pixels with the holes that fillOnePixelHoles() fills
// over the region's bounding box, at the box's edges and the image's corners
// too.
void tst_huxcvLabelling::depthAwareMasksFillHolesAsTheFilter()
{
    QFETCH(cv::Mat, mask);
    QFETCH(int, threads);
    QFETCH(int, filled);
    const cv::Mat_<short> depth(mask.size(), short(100));
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    const int before = cv::getNumThreads();
    cv::setNumThreads(threads);
    huxcv::labelConnectedComponent(depth, mask, labels, blobs, 5, 5, flatAreaTable(), 0);
    cv::setNumThreads(before);
    QVERIFY(!blobs.empty());
    int filledPixels = 0;
    for (const huxcv::Blob &blob : blobs) {
        cv::Mat_<uchar> expected = (labels == blob.id) / 255;
        const cv::Rect &box = blob.boundingRect;
        huxcv::fillOnePixelHoles(expected, cv::Range(box.y, box.y + box.height),
                                 cv::Range(box.x, box.x + box.width));
        QVERIFY2(sameMatrix(blob.mask, expected), qPrintable(QString("blob %1").arg(blob.id)));
        filledPixels += cv::countNonZero(expected) - blob.pixelCount;
    }
    if (filled < 0)
        QVERIFY(filledPixels > 0);
    else
        QCOMPARE(filledPixels, filled);
}

void tst_huxcvLabelling::refusesAndLeavesOutputs_data()
{
    QTest::addColumn<int>("call");
    QTest::addColumn<QString>("warning");
    QTest::newRow("non-contiguous mask") << 0 << "does not support non-contiguous matrices";
    QTest::newRow("degenerate mask") << 1 << "cannot label degenerate matrix";
    QTest::newRow("short area table") << 2 << "pixel-area table has 100 entries";
    QTest::newRow("mask of another size") << 3 << "mask is 3 x 4";
    QTest::newRow("more than 65535 regions") << 4 << "do not fit the 16-bit label image";
    QTest::newRow("more blobs than the limit")
        << 5 << "4097 blobs exceed the limit of 4096 blob masks of 2000 x 2000 pixels";
}

void tst_huxcvLabelling::refusesAndLeavesOutputs()
{
    QFETCH(int, call);
    QFETCH(QString, warning);
    cv::Mat_<ushort> labels(1, 1, ushort(7));
    std::vector<huxcv::Blob> blobs(1);
    blobs[0].id = 42;
    const cv::Mat_<short> depth(4, 4, short(100));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(warning)));
    int count = -1;
    switch (call) {
    case 0: {
        const cv::Mat_<uchar> wide(4, 8, uchar(1));
        count = huxcv::labelConnectedComponent(wide.colRange(0, 4), labels, blobs);
        break;
    }
    case 1:
        count = huxcv::labelConnectedComponent(cv::Mat_<uchar>(0, 4), labels, blobs);
        break;
    case 2:
        count = huxcv::labelConnectedComponent(depth, cv::Mat_<uchar>(4, 4, uchar(1)), labels,
                                               blobs, 5, 5, std::vector<float>(100, 1.f), 0);
        break;
    case 3:
        count = huxcv::labelConnectedComponent(depth, cv::Mat_<uchar>(3, 4, uchar(1)), labels,
                                               blobs, 5, 5, flatAreaTable(), 0);
        break;
    case 4: {
        // isolated pixels on every other row and column: 300 x 300 regions
        cv::Mat_<uchar> dots = cv::Mat_<uchar>::zeros(600, 600);
        for (int y = 0; y < dots.rows; y += 2) {
            for (int x = 0; x < dots.cols; x += 2)
                dots(y, x) = 1;
        }
        count = huxcv::labelConnectedComponent(dots, labels, blobs);
        break;
    }
    case 5: {
        // one region more than 4096 (whose full-size masks would take 16 GB)
        cv::Mat_<uchar> dots = cv::Mat_<uchar>::zeros(2000, 2000);
        for (int i = 0; i < 4097; ++i)
            dots(i / 1000 * 2, i % 1000 * 2) = 1;
        count = huxcv::labelConnectedComponent(dots, labels, blobs);
        break;
    }
    }
    QCOMPARE(count, 0);
    QCOMPARE(labels.size(), cv::Size(1, 1));
    QCOMPARE(labels(0, 0), ushort(7));
    QCOMPARE(int(blobs.size()), 1);
    QCOMPARE(blobs[0].id, 42);
}

void tst_huxcvLabelling::manyBlobsTakeMemoryForTheirRows_data()
{
    QTest::addColumn<cv::Size>("size");
    QTest::addColumn<int>("specks");
    QTest::newRow("640 x 480, 1000 specks") << cv::Size(640, 480) << 1000;
    QTest::newRow("1920 x 1080, 300 specks") << cv::Size(1920, 1080) << 300;
    QTest::newRow("1920 x 1080, 4095 specks and a bar: the limit") << cv::Size(1920, 1080) << 4095;
}

// A mask full of specks (a sensor's outliers) and a bar: every blob's mask
// is whole and its own, and takes memory only on the pages of the rows its
// region spans (full-size masks would take gigabytes), call after call, with
// the caller writing into the masks in between.
void tst_huxcvLabelling::manyBlobsTakeMemoryForTheirRows()
{
    QFETCH(cv::Size, size);
    QFETCH(int, specks);
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(size);
    mask(cv::Rect(10, size.height / 2, size.width / 2, 40)).setTo(1);
    cv::RNG rng(3);
    for (int placed = 0; placed < specks;) {
        const int x = rng.uniform(0, size.width / 2) * 2;
        const int y = rng.uniform(0, size.height / 2) * 2;
        const cv::Rect around = cv::Rect(x - 1, y - 1, 3, 3) & cv::Rect(cv::Point(), size);
        if (cv::countNonZero(mask(around)) == 0) {
            mask(y, x) = 1;
            ++placed;
        }
    }
    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    for (int round = 0; round < 3; ++round) {
        QCOMPARE(huxcv::labelConnectedComponent(mask, labels, blobs), specks + 1);
        std::size_t residentPages = 0;
        std::size_t rowPages = 0;
        for (const huxcv::Blob &blob : blobs) {
            // counted before the checks below read every page of the mask
            const std::uintptr_t first = std::uintptr_t(blob.mask.datastart) / page * page;
            const std::size_t length = std::uintptr_t(blob.mask.dataend) - first;
            std::vector<unsigned char> resident((length + page - 1) / page);
            QCOMPARE(mincore(reinterpret_cast<void *>(first), length, resident.data()), 0);
            for (unsigned char flags : resident)
                residentPages += flags & 1;
            // the rows' bytes, on at most one page more than they fill
            rowPages += std::size_t(blob.boundingRect.height) * std::size_t(size.width) / page + 2;
        }
        for (std::size_t i = 0; i < blobs.size(); ++i) {
            const huxcv::Blob &blob = blobs[i];
            QVERIFY(blob.mask.isContinuous() && !blob.mask.isSubmatrix());
            QCOMPARE(blob.mask.size(), size);
            // the whole of every so many masks, the region's box of the others
            QCOMPARE(cv::countNonZero(i % 61 == 0 ? blob.mask : blob.mask(blob.boundingRect)),
                     blob.pixelCount);
            QVERIFY(sameMatrix(blob.mask(blob.boundingRect),
                               (labels(blob.boundingRect) == blob.id) / 255));
        }
        QVERIFY2(
            residentPages <= rowPages,
            qPrintable(QString("%1 pages in memory, rows on %2").arg(residentPages).arg(rowPages)));
        // what callers do with masks they were given
        for (std::size_t i = 0; i < blobs.size(); i += 3)
            blobs[i].mask.setTo(200);
        for (std::size_t i = 1; i < blobs.size(); i += 3)
            blobs[i].mask.row(size.height - 1 - int(i % 7)).setTo(3);
    }
}

// Tall thin regions (a sensor's stripes) take a mask page on every row: once
// the caller has released the masks, that memory goes back to the system
// beyond the 128 MB that released masks keep for the next labelling of an
// image of the same size.
void tst_huxcvLabelling::releasedMasksGiveTheirMemoryBack()
{
    const cv::Size size(1920, 1080);
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(size);
    constexpr int Stripes = 200;
    for (int i = 0; i < Stripes; ++i)
        mask.col(4 * i + 1).setTo(1);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    QCOMPARE(huxcv::labelConnectedComponent(mask, labels, blobs), Stripes);

    const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
    std::vector<std::pair<std::uintptr_t, std::size_t>> ranges;
    for (const huxcv::Blob &blob : blobs) {
        const std::uintptr_t first = std::uintptr_t(blob.mask.datastart) / page * page;
        ranges.emplace_back(first, std::uintptr_t(blob.mask.dataend) - first);
    }
    blobs.clear();

    std::size_t residentPages = 0;
    for (const auto &[first, length] : ranges) {
        std::vector<unsigned char> resident((length + page - 1) / page);
        // a range no longer mapped is given back too
        if (mincore(reinterpret_cast<void *>(first), length, resident.data()) != 0)
            continue;
        for (unsigned char flags : resident)
            residentPages += flags & 1;
    }
    // the masks took about 400 MB
    QVERIFY2(residentPages * page <= (std::size_t(128) << 20),
             qPrintable(QString("%1 MB still in memory").arg(residentPages * page >> 20)));
}

// Scales a drawn mask up `factor` times in each direction: the large masks
// of a real image (above 64 KiB) take another road through memory than the
// small drawn ones.
static cv::Mat_<uchar> scaled(const cv::Mat_<uchar> &mask, int factor)
{
    cv::Mat_<uchar> large;
    cv::resize(mask, large, cv::Size(), factor, factor, cv::INTER_NEAREST);
    return large;
}

void tst_huxcvLabelling::blobMaskOutlivesTheOthers_data()
{
    QTest::addColumn<int>("factor");
    QTest::newRow("small masks") << 1;
    QTest::newRow("large masks") << 80;
}

// A mask a caller keeps stays whole, and its own, after the other blobs are
// gone and the vector has been labelled into again; writing into one mask
// leaves the others alone, and masks made after others were written and
// released start empty.
void tst_huxcvLabelling::blobMaskOutlivesTheOthers()
{
    QFETCH(int, factor);
    const cv::Mat_<uchar> mask = scaled(art({ "##..#", "#...#", "..#..", "##..." }), factor);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    QCOMPARE(huxcv::labelConnectedComponent(mask, labels, blobs), 3);
    blobs[0].mask.setTo(7);
    HUXCV_COMPARE_MASKS(blobs[1].mask, scaled(art({ "....#", "....#", ".....", "....." }), factor));
    const cv::Mat kept = blobs[2].mask;
    blobs.pop_back();
    for (int round = 0; round < 3; ++round) {
        for (huxcv::Blob &blob : blobs)
            blob.mask.setTo(9);
        const cv::Mat_<uchar> corners = scaled(art({ "#....", ".....", ".....", "....#" }), factor);
        QCOMPARE(huxcv::labelConnectedComponent(corners, labels, blobs), 2);
        HUXCV_COMPARE_MASKS(blobs[0].mask,
                            scaled(art({ "#....", ".....", ".....", "....." }), factor));
        HUXCV_COMPARE_MASKS(blobs[1].mask,
                            scaled(art({ ".....", ".....", ".....", "....#" }), factor));
    }
    blobs.clear();
    HUXCV_COMPARE_MASKS(kept, scaled(art({ ".....", ".....", "..#..", "##..." }), factor));
}

void tst_huxcvLabelling::blobMasksFilterLikeTheirCopies_data()
{
    QTest::addColumn<bool>("depthAware");
    QTest::addColumn<int>("factor");
    QTest::newRow("mask-only, small masks") << false << 1;
    QTest::newRow("mask-only, large masks") << false << 40;
    QTest::newRow("depth-aware, small masks") << true << 1;
    QTest::newRow("depth-aware, large masks") << true << 40;
}

// Each blob's mask is a matrix of its own: OpenCV's filters, which read
// around a sub-matrix into its parent under their default borders, give on
// it what they give on a deep copy, for blobs touching every border of the
// image (bars from top to bottom, an arm entering from the bottom edge).
void tst_huxcvLabelling::blobMasksFilterLikeTheirCopies()
{
    QFETCH(bool, depthAware);
    QFETCH(int, factor);
    const cv::Mat_<uchar> mask =
        scaled(art({ "#.#..#.#.#", "#.#..#...#", "#.#......#", "#.#.##..##", "#...##....",
                     "##..##...#", "#...##.###" }),
               factor);
    cv::Mat_<ushort> labels;
    std::vector<huxcv::Blob> blobs;
    const int count = depthAware
        ? huxcv::labelConnectedComponent(cv::Mat_<short>(mask.size(), short(500)), mask, labels,
                                         blobs, 5, 5, flatAreaTable(), 0)
        : huxcv::labelConnectedComponent(mask, labels, blobs);
    QCOMPARE(count, 7);

    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    const std::vector<std::pair<const char *, std::function<void(const cv::Mat &, cv::Mat &)>>>
        filters = {
            { "dilate",
              [&](const cv::Mat &in, cv::Mat &out) {
                  cv::dilate(in, out, kernel);
              } },
            { "erode",
              [&](const cv::Mat &in, cv::Mat &out) {
                  cv::erode(in, out, kernel);
              } },
            { "Gaussian blur",
              [](const cv::Mat &in, cv::Mat &out) {
                  cv::GaussianBlur(in * 50, out, { 5, 5 }, 0);
              } },
            { "box filter",
              [](const cv::Mat &in, cv::Mat &out) {
                  cv::boxFilter(in, out, CV_32F, { 3, 3 });
              } },
            { "gradient",
              [&](const cv::Mat &in, cv::Mat &out) {
                  cv::morphologyEx(in, out, cv::MORPH_GRADIENT, kernel);
              } },
        };
    for (const huxcv::Blob &blob : blobs) {
        QVERIFY(!blob.mask.isSubmatrix());
        QVERIFY(sameMatrix(blob.mask, (labels == blob.id) / 255));
        const cv::Mat copy = blob.mask.clone();
        for (const auto &[name, filter] : filters) {
            cv::Mat ours, expected;
            filter(blob.mask, ours);
            filter(copy, expected);
            QVERIFY2(sameMatrix(ours, expected),
                     qPrintable(QStringLiteral("%1 of blob %2").arg(name).arg(blob.id)));
        }
    }
}

QTEST_APPLESS_MAIN(tst_huxcvLabelling)
#include "tst_huxcvLabelling.moc"
