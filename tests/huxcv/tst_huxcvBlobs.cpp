#include "huxcvBlobs.h"
#include "huxcvTestArt.h"

#include <QTest>

using namespace huxcvTest;

class tst_huxcvBlobs : public QObject
{
    Q_OBJECT

private slots:
    void extractsAllOrCentralBlob_data();
    void extractsAllOrCentralBlob();
    void failedExtractionKeepsVector();
    void prefilterKeepsOverlappingBlobs_data();
    void prefilterKeepsOverlappingBlobs();
};

namespace {

// A 480 x 640 map (central window x 80..559, y 60..419) with square blobs.
cv::Mat_<uchar> squares(const QVector<cv::Rect> &rects)
{
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(480, 640);
    for (const cv::Rect &rect : rects)
        mask(rect).setTo(1);
    return mask;
}

} // namespace

Q_DECLARE_METATYPE(QVector<cv::Rect>)

void tst_huxcvBlobs::extractsAllOrCentralBlob_data()
{
    QTest::addColumn<QVector<cv::Rect>>("rects");
    QTest::addColumn<bool>("central");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QVector<int>>("ids");
    const QVector<cv::Rect> edgeAndCentre { cv::Rect(0, 0, 30, 30), cv::Rect(300, 200, 20, 20) };
    QTest::newRow("all blobs") << edgeAndCentre << false << true << QVector<int> { 1, 2 };
    QTest::newRow("central blob") << edgeAndCentre << true << true << QVector<int> { 2 };
    // both have 100 pixels inside the window; the lower id wins
    const QVector<cv::Rect> tie { cv::Rect(75, 100, 15, 10), cv::Rect(300, 100, 10, 10) };
    QTest::newRow("tie goes to the earlier blob") << tie << true << true << QVector<int> { 1 };
    // x 70..79 lies just left of the central window
    const QVector<cv::Rect> outside { cv::Rect(70, 100, 10, 10), cv::Rect(600, 10, 5, 5) };
    QTest::newRow("none in the centre") << outside << true << false << QVector<int> {};
    QTest::newRow("none in the centre, all asked")
        << outside << false << true << QVector<int> { 1, 2 };
}

void tst_huxcvBlobs::extractsAllOrCentralBlob()
{
    QFETCH(QVector<cv::Rect>, rects);
    QFETCH(bool, central);
    QFETCH(bool, delivered);
    QFETCH(QVector<int>, ids);
    const cv::Mat_<uchar> mask = squares(rects);
    const cv::Mat_<short> depth(mask.size(), short(800));
    cv::Mat_<ushort> labels;
    QVector<huxcv::Blob> blobs(3);
    QCOMPARE(huxcv::extractBlobsFromDepthMap(depth, mask, 5, 5, labels, blobs, flatAreaTable(), 10,
                                             central),
             delivered);
    QVector<int> got;
    for (const huxcv::Blob &blob : qAsConst(blobs))
        got << blob.id;
    QCOMPARE(got, ids);
}

void tst_huxcvBlobs::failedExtractionKeepsVector()
{
    const cv::Mat_<uchar> mask = art({ "##..", "##.#" });
    const cv::Mat_<short> depth(mask.size(), short(800));
    cv::Mat_<ushort> labels;
    QVector<huxcv::Blob> blobs(1);
    blobs[0].id = 9;
    // every region is smaller than the minimum area
    QVERIFY(!huxcv::extractBlobsFromDepthMap(depth, mask, 5, 5, labels, blobs, flatAreaTable(), 50,
                                             false));
    QCOMPARE(blobs.size(), 1);
    QCOMPARE(blobs[0].id, 9);

    // a negative tolerance acts as 0: every pixel is a blob of its own
    QVERIFY(huxcv::extractBlobsFromDepthMap(depth, mask, -3, -3, labels, blobs, flatAreaTable(), 0,
                                            false));
    QCOMPARE(blobs.size(), 5);
}

void tst_huxcvBlobs::prefilterKeepsOverlappingBlobs_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QVector<int>>("ids");
    QTest::newRow("mask of 1s") << 1 << QVector<int> { 1, 3 };
    QTest::newRow("mask of 255s") << 255 << QVector<int> { 1, 3 };
    QTest::newRow("mask of 2s shares no bit") << 2 << QVector<int> {};
}

void tst_huxcvBlobs::prefilterKeepsOverlappingBlobs()
{
    QFETCH(int, value);
    QFETCH(QVector<int>, ids);
    const cv::Mat_<uchar> mask = art({ "#.#.#", "....." });
    const cv::Mat_<short> depth(mask.size(), short(800));
    cv::Mat_<ushort> labels;
    QVector<huxcv::Blob> blobs;
    QVERIFY(huxcv::extractBlobsFromDepthMap(depth, mask, 5, 5, labels, blobs, flatAreaTable(), 0,
                                            false));
    QCOMPARE(blobs.size(), 3);
    cv::Mat_<uchar> filter = art({ "#...#", "....." }) * value;
    QCOMPARE(huxcv::prefilterBlobs(blobs, filter), !ids.isEmpty());
    QVector<int> got;
    for (const huxcv::Blob &blob : qAsConst(blobs))
        got << blob.id;
    QCOMPARE(got, ids);

    QVector<huxcv::Blob> none;
    QVERIFY(!huxcv::prefilterBlobs(none, filter));
}

QTEST_APPLESS_MAIN(tst_huxcvBlobs)
#include "tst_huxcvBlobs.moc"
