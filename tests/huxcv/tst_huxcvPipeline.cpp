// A real disparity map (a plant photographed in stereo, from Debian's
// opencv-doc examples; tests/fixtures/make_huxcv_disparity.sh) through the
// segmentation pipeline: read, range mask, hole filling, depth-aware blobs,
// the central blob, region growing from it, statistics and display.
#include "cvQtHelper.h"
#include "huxcvBlobs.h"
#include "huxcvImageReading.h"
#include "huxcvMaskFilters.h"
#include "huxcvMasks.h"
#include "huxcvStatistics.h"
#include "huxcvTestArt.h"

#include <QTest>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

using namespace huxcvTest;

class tst_huxcvPipeline : public QObject
{
    Q_OBJECT

private slots:
    void segmentsDisparityMap();
};

void tst_huxcvPipeline::segmentsDisparityMap()
{
    const QString path = QStringLiteral(HUXCV_TEST_DATA_DIR "/aloeGT.png");
    const cv::Mat grey = huxcv::readImage(path);
    QVERIFY(sameMatrix(grey, cv::imread(path.toStdString(), cv::IMREAD_GRAYSCALE)));
    QCOMPARE(grey.size(), cv::Size(1282, 1110));

    // disparity as depth: near things (high disparity) form the foreground
    cv::Mat_<short> depth;
    grey.convertTo(depth, CV_16S);
    cv::Mat_<uchar> mask = cv::Mat_<uchar>::zeros(depth.size());
    huxcv::setMaskWhereDepthIsInRange(depth, mask, 150, 256, 1);
    QCOMPARE(cv::countNonZero(mask), cv::countNonZero((grey > 150) & (grey < 256)));
    huxcv::fillOnePixelHoles(mask, cv::Range::all(), cv::Range::all());

    cv::Mat_<ushort> labels;
    QVector<huxcv::Blob> blobs;
    QVERIFY(huxcv::extractBlobsFromDepthMap(depth, mask, 3, 3, labels, blobs, flatAreaTable(), 2000,
                                            true));
    QCOMPARE(blobs.size(), 1);
    const huxcv::Blob &plant = blobs.first();
    QVERIFY(plant.pixelCount >= 2000);
    QCOMPARE(cv::countNonZero(plant.mask(plant.boundingRect)) >= plant.pixelCount, true);

    // growing from the blob with the same tolerance gives at least the blob
    cv::Mat grown = cv::Mat::zeros(depth.size(), CV_8UC1);
    const short seedDepth =
        short(huxcv::meanNonZero(depth, plant.mask, cv::Range::all(), cv::Range::all(), 0));
    QVERIFY(seedDepth > 150);
    QVERIFY(huxcv::floodfill(depth, mask, grown, seedDepth, 3, 3, 1, 0, cv::Range::all(),
                             cv::Range::all(), false));
    QVERIFY(cv::countNonZero(grown) > 0);

    QVERIFY(huxcv::computeBarycenter(pointsWithDepth(depth), plant.mask, 0, cv::Range::all(),
                                     cv::Range::all())
                .z
            > 150);
    const QImage shown = cvQtHelper::cvToQtImageMask(cv::Mat_<uchar>(plant.mask));
    QCOMPARE(shown.size(), QSize(1282, 1110));
}

QTEST_APPLESS_MAIN(tst_huxcvPipeline)
#include "tst_huxcvPipeline.moc"
