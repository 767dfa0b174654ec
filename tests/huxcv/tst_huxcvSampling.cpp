#include "huxBlankPng.h"
#include "huxcvImageReading.h"
#include "huxcvSampling.h"
#include "huxcvTestArt.h"

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <opencv2/imgcodecs.hpp>

#include <limits>

using namespace huxcvTest;

class tst_huxcvSampling : public QObject
{
    Q_OBJECT

private slots:
    void downsamplesBlocks();
    void downsampleFactorsOfOneCopy();
    void downsampleRefusesNaN();
    void randomIndexMatrixIsOneCycle();
    void readsLikeImread_data();
    void readsLikeImread();
    void unreadableFilesGiveEmptyMatrix_data();
    void unreadableFilesGiveEmptyMatrix();
    void refusesPicturesAboveTheBound_data();
    void refusesPicturesAboveTheBound();

private:
    QTemporaryDir m_dir;
};

void tst_huxcvSampling::downsamplesBlocks()
{
    cv::Mat_<short> z = cv::Mat_<short>::zeros(480, 640);
    z(20, 40) = 1000;
    z(21, 41) = 1001; // two valid, two invalid (0) in the block of output (10, 20)
    z(478, 300) = 900; // source row 478 lies in the last two rows
    cv::Mat_<uchar> mask(z.size(), uchar(1));
    cv::Mat_<short> shortDepth;
    cv::Mat_<float> floatDepth;
    cv::Mat_<uchar> maskOut;
    huxcv::downsampleDepth(pointsWithDepth(z), mask, shortDepth, maskOut, 2, 2, 9);
    QCOMPARE(shortDepth.size(), cv::Size(320, 240));
    QCOMPARE(shortDepth(10, 20), short(1000));
    QCOMPARE(maskOut(10, 20), uchar(9));
    QCOMPARE(cv::countNonZero(maskOut), 1);
    huxcv::downsampleDepth(pointsWithDepth(z), mask, floatDepth, maskOut, 2, 2, 9);
    QCOMPARE(floatDepth(10, 20), 1000.5f);
    QCOMPARE(cv::countNonZero(floatDepth), 1);
}

void tst_huxcvSampling::downsampleFactorsOfOneCopy()
{
    const auto z = depths<short>({ { 0, 500, 32000 }, { 7, 8, 9 } });
    const cv::Mat_<uchar> mask = art({ "#3#", "..#" });
    cv::Mat_<short> depth;
    cv::Mat_<uchar> maskOut;
    for (float factor : { 1.0f, 0.0f, -1.0f }) {
        huxcv::downsampleDepth(pointsWithDepth(z), mask, depth, maskOut, factor, 1, 5);
        QVERIFY(sameMatrix(depth, cv::Mat(depths<short>({ { 0, 500, 32000 }, { 0, 0, 9 } }))));
        HUXCV_COMPARE_MASKS(maskOut, mask); // the mask's own values, not the marker
    }
}

void tst_huxcvSampling::downsampleRefusesNaN()
{
    cv::Mat_<float> depth(2, 2, 1.0f);
    cv::Mat_<uchar> maskOut(2, 2, uchar(1));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("are not numbers"));
    huxcv::downsampleDepth(pointsWithDepth(cv::Mat_<short>(8, 8, short(5))),
                           cv::Mat_<uchar>(8, 8, uchar(1)), depth, maskOut,
                           std::numeric_limits<float>::quiet_NaN(), 2, 1);
    QVERIFY(depth.empty());
    QVERIFY(maskOut.empty());
}

void tst_huxcvSampling::randomIndexMatrixIsOneCycle()
{
    cv::RNG rng(1234);
    QVERIFY(sameMatrix(huxcv::randIndexMat(1, rng), cv::Mat(cv::Mat_<int>(1, 1) << 0)));
    QVERIFY(sameMatrix(huxcv::randIndexMat(2, rng), cv::Mat((cv::Mat_<int>(2, 1) << 1, 0))));
    QVERIFY(huxcv::randIndexMat(0, rng).empty());

    const std::uint64_t state = rng.state;
    const cv::Mat_<int> indices = huxcv::randIndexMat(50, rng);
    cv::RNG again(0);
    again.state = state;
    QVERIFY(sameMatrix(huxcv::randIndexMat(50, again), indices));
    // following the permutation from 0 visits every index once before returning
    int at = 0;
    for (int step = 1; step < 50; ++step) {
        at = indices.at<int>(at);
        QVERIFY2(at != 0, "cycle shorter than n");
    }
    QCOMPARE(indices.at<int>(at), 0);

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("-3 indices"));
    QVERIFY(huxcv::randIndexMat(-3, rng).empty());
}

void tst_huxcvSampling::readsLikeImread_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("format");
    QTest::newRow("colour PNG") << "colour.png" << int(QImage::Format_RGB32);
    QTest::newRow("16-bit grey PNG") << "deep.png" << int(QImage::Format_Grayscale16);
    QTest::newRow("colour JPEG") << "colour.jpg" << int(QImage::Format_RGB32);
}

void tst_huxcvSampling::readsLikeImread()
{
    QFETCH(QString, fileName);
    QFETCH(int, format);
    QImage image(37, 23, QImage::Format(format));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromRgb(x * 7, y * 11, (x * y) % 256));
    }
    const QString path = m_dir.filePath(fileName);
    QVERIFY(image.save(path));
    const cv::Mat ours = huxcv::readImage(path);
    QCOMPARE(ours.type(), CV_8UC1);
    QCOMPARE(ours.size(), cv::Size(37, 23));
    QVERIFY(sameMatrix(ours, cv::imread(path.toStdString(), cv::IMREAD_GRAYSCALE)));
}

void tst_huxcvSampling::unreadableFilesGiveEmptyMatrix_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("create");
    QTest::addColumn<bool>("sizeUnknown");
    QTest::newRow("missing file") << QByteArray() << false << false;
    QTest::newRow("empty file") << QByteArray() << true << false;
    QTest::newRow("not an image") << QByteArray("hello, not a picture") << true << true;
    QTest::newRow("truncated PNG")
        << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << true << true;
}

void tst_huxcvSampling::unreadableFilesGiveEmptyMatrix()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, create);
    QFETCH(bool, sizeUnknown);
    const QString path = m_dir.filePath(QStringLiteral("broken-%1").arg(QTest::currentDataTag()));
    if (create) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    if (sizeUnknown)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read the picture size"));
    QVERIFY(huxcv::readImage(path).empty());
}

void tst_huxcvSampling::refusesPicturesAboveTheBound_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("bitDepth");
    QTest::addColumn<bool>("refused");
    QTest::newRow("at the bound") << 8192 << 8192 << 8 << false;
    QTest::newRow("one row more") << 8192 << 8193 << 8 << true;
    QTest::newRow("400 megapixels in a small file") << 20000 << 20000 << 8 << true;
    QTest::newRow("16-bit, one column more") << 8193 << 8192 << 16 << true;
}

// A picture's size is checked from its header before it is decoded: a small
// file may hold a huge picture.
void tst_huxcvSampling::refusesPicturesAboveTheBound()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, bitDepth);
    QFETCH(bool, refused);
    QCOMPARE(huxcv::MaxImagePixels, qint64(8192) * 8192);
    const QString path = m_dir.filePath(QStringLiteral("blank-%1x%2.png").arg(width).arg(height));
    QFile file(path);
    const QByteArray png = testSupport::blankGreyPng(quint32(width), quint32(height), bitDepth);
    QVERIFY(!png.isEmpty());
    QVERIFY(png.size() < 4 * 1024 * 1024);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png) == png.size() && file.flush());
    file.close();
    if (refused)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing .* pixels"));
    const cv::Mat image = huxcv::readImage(path);
    QCOMPARE(image.empty(), refused);
    if (!refused) {
        QCOMPARE(image.size(), cv::Size(width, height));
        QCOMPARE(cv::countNonZero(image), 0);
    }
}

QTEST_GUILESS_MAIN(tst_huxcvSampling)
#include "tst_huxcvSampling.moc"
