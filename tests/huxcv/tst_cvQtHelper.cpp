#include "cvQtHelper.h"
#include "huxcvTestArt.h"

#include <QRegularExpression>
#include <QTest>

using namespace huxcvTest;

class tst_cvQtHelper : public QObject
{
    Q_OBJECT

private slots:
    void indexedImagesCopyEveryRow();
    void labelPalette_data();
    void labelPalette();
    void ramps_data();
    void ramps();
    void floatRampUsesOwnRange();
    void pointChannelAndCounts();
};

void tst_cvQtHelper::indexedImagesCopyEveryRow()
{
    cv::Mat_<uchar> wide(5, 8);
    cv::randu(wide, 0, 256);
    // 3 columns: scan lines are padded to 4 bytes, copied row by row;
    // 4 continuous columns: one block
    const cv::Mat_<uchar> padded = wide.colRange(0, 3).clone();
    const cv::Mat_<uchar> view = wide.colRange(0, 4); // not continuous: row by row
    const cv::Mat_<uchar> block = view.clone();
    for (const cv::Mat_<uchar> &matrix : { padded, view, block }) {
        const QImage image = cvQtHelper::cvToQtImage(matrix);
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QCOMPARE(image.size(), QSize(matrix.cols, matrix.rows));
        for (int y = 0; y < matrix.rows; ++y) {
            for (int x = 0; x < matrix.cols; ++x)
                QCOMPARE(image.pixel(x, y), qRgb(matrix(y, x), matrix(y, x), matrix(y, x)));
        }
    }
}

void tst_cvQtHelper::labelPalette_data()
{
    QTest::addColumn<int>("label");
    QTest::addColumn<uint>("colour");
    QTest::newRow("0 is black") << 0 << 0xFF000000u;
    QTest::newRow("1 is red") << 1 << 0xFFFF0000u;
    QTest::newRow("17 is grey") << 17 << 0xFF7F7F7Fu;
    QTest::newRow("18 repeats 1") << 18 << 0xFFFF0000u;
    // ((255 - 1) mod 17) + 1 = 17
    QTest::newRow("255 follows the palette rule") << 255 << 0xFF7F7F7Fu;
}

void tst_cvQtHelper::labelPalette()
{
    QFETCH(int, label);
    QFETCH(uint, colour);
    const cv::Mat_<uchar> labels(1, 1, uchar(label));
    QCOMPARE(cvQtHelper::cvToQtImageMask(labels).pixel(0, 0), colour);
}

void tst_cvQtHelper::ramps_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<uint>("colour");
    QTest::newRow("max and above: light pink") << 1500.0 << 0xFFFFD2D2u;
    QTest::newRow("below min: near black") << 499.0 << 0xFF000014u;
    QTest::newRow("middle: grey 128") << 1000.0 << 0xFF808080u;
    QTest::newRow("min: black") << 500.0 << 0xFF000000u;
}

void tst_cvQtHelper::ramps()
{
    QFETCH(double, value);
    QFETCH(uint, colour);
    QCOMPARE(cvQtHelper::cvToQtImage(cv::Mat_<short>(1, 1, short(value)), 500, 1500).pixel(0, 0),
             colour);
    QCOMPARE(cvQtHelper::cvToQtImage(cv::Mat_<ushort>(1, 1, ushort(value)), 500, 1500).pixel(0, 0),
             colour);
    const cv::Mat_<cv::Vec3s> points(1, 1, cv::Vec3s(0, short(value), 0));
    QCOMPARE(cvQtHelper::cvToQtImage(points, 1, 500, 1500).pixel(0, 0), colour);
}

void tst_cvQtHelper::floatRampUsesOwnRange()
{
    const auto depth = depths<float>({ { 2.5, 10, 6.25 } });
    const QImage image = cvQtHelper::cvToQtImage(depth, 0, 0);
    QCOMPARE(image.pixel(0, 0), 0xFF000000u);
    QCOMPARE(image.pixel(1, 0), 0xFFFFD2D2u);
    QCOMPARE(image.pixel(2, 0), 0xFF808080u);
}

void tst_cvQtHelper::pointChannelAndCounts()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no channel 3"));
    QVERIFY(cvQtHelper::cvToQtImage(cv::Mat_<cv::Vec3s>(2, 2), 3, 0, 1).isNull());

    const cv::Mat_<int> counts = (cv::Mat_<int>(1, 4) << 0, 200, 70000, -1);
    const QImage image = cvQtHelper::cvToQtImage(counts);
    QCOMPARE(image.pixel(0, 0), 0xFF000000u);
    QCOMPARE(image.pixel(1, 0), 0xFFC8C8C8u);
    QCOMPARE(image.pixel(2, 0), 0xFFFFFFFFu);
    QCOMPARE(image.pixel(3, 0), 0xFFFFFFFFu); // read as 4294967295
}

QTEST_APPLESS_MAIN(tst_cvQtHelper)
#include "tst_cvQtHelper.moc"
