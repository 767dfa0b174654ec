#include "huxTestPictures.h"

#include "huxJpegBandDecoder.h"
#include "huxJpegRestartLayout.h"

#include <QTemporaryDir>
#include <QtTest>

#include <turbojpeg.h>

#include <cstring>

using namespace testSupport;

// The bands of a JPEG file's restart markers, and their decoding on several
// cores against TurboJPEG's decoding of the whole file. The files come from
// libjpeg-turbo's cjpeg.
class tst_huxJpegBandDecoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void layoutFindsBands_data();
    void layoutFindsBands();
    void givesTheWholeFilesPixels_data();
    void givesTheWholeFilesPixels();
    void declinesWhatDoesNotPay_data();
    void declinesWhatDoesNotPay();

private:
    QByteArray cjpeg(const QImage &image, const QStringList &options) const
    {
        return testSupport::cjpeg(image, options, m_folder.path());
    }
    // TurboJPEG's decoding of the whole file, as the image decoder does it
    static QImage decodeWhole(const QByteArray &jpeg);

    QTemporaryDir m_folder;
};

QImage tst_huxJpegBandDecoder::decodeWhole(const QByteArray &jpeg)
{
    tjhandle handle = tjInitDecompress();
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.constData());
    QImage picture;
    if (tjDecompressHeader3(handle, bytes, static_cast<unsigned long>(jpeg.size()), &width, &height,
                            &subsampling, &colourSpace)
        == 0) {
        picture = QImage(width, height, QImage::Format_RGB32);
        if (tjDecompress2(handle, bytes, static_cast<unsigned long>(jpeg.size()), picture.bits(),
                          width, int(picture.bytesPerLine()), height, TJPF_BGRX, 0)
            != 0)
            picture = QImage();
    }
    tjDestroy(handle);
    return picture;
}

void tst_huxJpegBandDecoder::initTestCase()
{
    QVERIFY(m_folder.isValid());
}

void tst_huxJpegBandDecoder::layoutFindsBands_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("segments"); // 0: no bands
    QTest::addColumn<int>("segmentRows");
    QTest::addColumn<bool>("edgesNeedNeighbours");

    const QImage picture = testPattern(QSize(640, 480));
    QTest::newRow("4:2:0, a restart every row of MCUs")
        << cjpeg(picture, { "-restart", "1" }) << 30 << 16 << true;
    QTest::newRow("4:2:0, a restart every 4 rows, the last segment shorter")
        << cjpeg(picture, { "-restart", "4" }) << 8 << 64 << true;
    QTest::newRow("4:2:2, a restart every 2 rows")
        << cjpeg(picture, { "-sample", "2x1", "-restart", "2" }) << 30 << 16 << false;
    QTest::newRow("4:4:4, odd size")
        << cjpeg(testPattern(QSize(201, 75)), { "-sample", "1x1", "-restart", "1" }) << 10 << 8
        << false;
    QTest::newRow("grey-scale") << cjpeg(picture.convertToFormat(QImage::Format_Grayscale8),
                                         { "-restart", "1" })
                                << 60 << 8 << false;
    QTest::newRow("restart interval ending inside a row")
        << cjpeg(picture, { "-restart", "7B" }) << 0 << 0 << false;
    QTest::newRow("no restart markers") << cjpeg(picture, {}) << 0 << 0 << false;
    QTest::newRow("progressive") << cjpeg(picture, { "-progressive", "-restart", "1" }) << 0 << 0
                                 << false;

    const QByteArray banded = cjpeg(picture, { "-restart", "1" });
    const int thirdRestart = banded.indexOf("\xFF\xD2");
    QVERIFY(thirdRestart > 0);
    QTest::newRow("a restart marker missing")
        << QByteArray(banded).remove(thirdRestart, 2) << 0 << 0 << false;
    QByteArray outOfSequence = banded;
    outOfSequence[thirdRestart + 1] = char(0xD3);
    QTest::newRow("restart markers out of sequence") << outOfSequence << 0 << 0 << false;
    QTest::newRow("cut inside the scan") << banded.left(banded.size() / 2) << 0 << 0 << false;
    QTest::newRow("not a JPEG file") << QByteArray(4096, 'x') << 0 << 0 << false;
}

void tst_huxJpegBandDecoder::layoutFindsBands()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, segments);
    QFETCH(int, segmentRows);
    QFETCH(bool, edgesNeedNeighbours);
    QVERIFY(!jpeg.isEmpty());

    const huxJpegRestartLayout layout(jpeg);
    QCOMPARE(layout.hasBands(), segments > 0);
    if (segments == 0)
        return;
    QCOMPARE(layout.segmentCount(), segments);
    QCOMPARE(layout.segmentRows(), segmentRows);
    QCOMPARE(layout.edgesNeedNeighbours(), edgesNeedNeighbours);
    QCOMPARE(layout.firstRow(segments), layout.size().height());

    // each run of segments is a JPEG file of its own rows
    const int end = qMin(segments, 3);
    std::vector<unsigned char> fragment;
    layout.writeFragment(1, end, &fragment);
    const QImage rows = decodeWhole(
        QByteArray(reinterpret_cast<const char *>(fragment.data()), int(fragment.size())));
    QCOMPARE(rows.size(), QSize(layout.size().width(), layout.firstRow(end) - layout.firstRow(1)));
}

void tst_huxJpegBandDecoder::givesTheWholeFilesPixels_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("bands");

    const QImage pattern = testPattern(QSize(640, 480));
    QTest::newRow("4:2:0, a restart every row, 8 bands")
        << cjpeg(pattern, { "-restart", "1" }) << 8;
    QTest::newRow("4:2:0 noise, 1920x1080, a restart every row, 8 bands")
        << cjpeg(noisePicture(QSize(1920, 1080), 1), { "-restart", "1" }) << 8;
    // as a banded encoder writes them: a restart marker per band, each band
    // decoding the one above it for its first row's colours
    QTest::newRow("4:2:0, 1280x720, a restart every 6 rows of 45, 8 bands")
        << cjpeg(testPattern(QSize(1280, 720)), { "-restart", "6" }) << 8;
    QTest::newRow("4:2:0, odd size, quality 95, 3 bands")
        << cjpeg(noisePicture(QSize(1001, 603), 2), { "-quality", "95", "-restart", "1" }) << 3;
    QTest::newRow("4:2:2, a restart every 3 rows, 8 bands")
        << cjpeg(pattern, { "-sample", "2x1", "-restart", "3" }) << 8;
    QTest::newRow("4:4:4, 16 bands") << cjpeg(pattern, { "-sample", "1x1", "-restart", "1" }) << 16;
    QTest::newRow("RGB components, 2 bands") << cjpeg(pattern, { "-rgb", "-restart", "1" }) << 2;
}

void tst_huxJpegBandDecoder::givesTheWholeFilesPixels()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, bands);
    QVERIFY(!jpeg.isEmpty());

    const QImage whole = decodeWhole(jpeg);
    QVERIFY(!whole.isNull());
    const huxJpegRestartLayout layout(jpeg);
    QVERIFY(layout.hasBands());
    huxJpegBandDecoder decoder(bands);
    QCOMPARE(decoder.maximumBands(), bands);
    // twice: the second frame reuses the decoders and files of the first
    for (int frame = 0; frame < 2; ++frame) {
        QImage picture(whole.size(), QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        QVERIFY(decoder.decode(layout, &picture));
        for (int y = 0; y < whole.height(); ++y) {
            if (std::memcmp(picture.constScanLine(y), whole.constScanLine(y),
                            size_t(whole.width()) * 4)
                != 0)
                QFAIL(qPrintable(QStringLiteral("row %1 differs").arg(y)));
        }
    }
}

void tst_huxJpegBandDecoder::declinesWhatDoesNotPay_data()
{
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("bands");

    const QImage pattern = testPattern(QSize(640, 480));
    // each band would decode the band above and below it too
    QTest::newRow("4:2:0, three segments") << cjpeg(pattern, { "-restart", "10" }) << 8;
    QTest::newRow("one band") << cjpeg(pattern, { "-restart", "1" }) << 1;
    QTest::newRow("no bands") << cjpeg(pattern, {}) << 8;
    QByteArray damaged = cjpeg(pattern, { "-restart", "1" });
    const int thirdRestart = damaged.indexOf("\xFF\xD2");
    QVERIFY(thirdRestart > 0);
    for (int i = thirdRestart + 12; i < thirdRestart + 60; i += 5)
        damaged[i] = char(damaged[i] ^ 0x5A);
    QTest::newRow("a band's data damaged: libjpeg warns") << damaged << 8;
}

void tst_huxJpegBandDecoder::declinesWhatDoesNotPay()
{
    QFETCH(QByteArray, jpeg);
    QFETCH(int, bands);
    QVERIFY(!jpeg.isEmpty());

    const huxJpegRestartLayout layout(jpeg);
    huxJpegBandDecoder decoder(bands);
    QImage picture(640, 480, QImage::Format_RGB32);
    QVERIFY(!decoder.decode(layout, &picture));
    // neither does a picture of another size or format
    if (layout.hasBands()) {
        QImage other(640, 480, QImage::Format_ARGB32);
        QVERIFY(!decoder.decode(layout, &other));
        QImage smaller(640, 464, QImage::Format_RGB32);
        QVERIFY(!decoder.decode(layout, &smaller));
    }
}

QTEST_GUILESS_MAIN(tst_huxJpegBandDecoder)
#include "tst_huxJpegBandDecoder.moc"
