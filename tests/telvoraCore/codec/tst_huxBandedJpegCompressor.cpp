#include "huxTestPictures.h"
#include "huxTestProgram.h"
#include "messageRecorder.h"

#include "huxBandedJpegCompressor.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <turbojpeg.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace testSupport;

namespace {

constexpr int McuSize = 16;

// A window's content: gradients and panels, rows of small dark marks like
// text on a light panel, and a grainy photo-like area.
QImage windowLikePicture(const QSize &size)
{
    QImage picture = testPattern(size);
    QPainter painter(&picture);
    const QRect panel(0, size.height() / 8, size.width() / 2, size.height() * 3 / 4);
    painter.fillRect(panel, QColor(245, 245, 240));
    QRandomGenerator marks(7);
    for (int y = panel.top() + 2; y + 7 < panel.bottom(); y += 11)
        for (int x = panel.left() + 2; x + 4 < panel.right(); x += 6)
            if (marks.bounded(5) != 0)
                painter.fillRect(QRect(x, y, 1 + int(marks.bounded(4)), 7), QColor(30, 30, 40));
    painter.end();
    QRandomGenerator grain(11);
    for (int y = size.height() / 3; y < size.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(y));
        for (int x = size.width() * 2 / 3; x < size.width(); ++x) {
            const int noise = int(grain.bounded(64));
            line[x] = qRgb(100 + noise, 70 + (x * y) % 50 + noise / 2, 40 + noise);
        }
    }
    return picture;
}

// Today's single-pass compression of the whole picture: Qt's JPEG writer at its default quality.
QByteArray writtenByQt(const QImage &picture)
{
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    return picture.save(&buffer, "JPEG", -1) ? jpeg : QByteArray();
}

QImage readByTurboJpeg(const QByteArray &jpeg)
{
    tjhandle handle = tjInitDecompress();
    const auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.constData());
    int width = 0, height = 0, subsampling = 0, colourSpace = 0;
    QImage picture;
    if (handle
        && tjDecompressHeader3(handle, bytes, static_cast<unsigned long>(jpeg.size()), &width,
                               &height, &subsampling, &colourSpace)
            == 0) {
        picture = QImage(width, height, QImage::Format_RGB888);
        // flags 0: a warning (a restart marker out of place, data cut short) is a failure
        if (tjDecompress2(handle, bytes, static_cast<unsigned long>(jpeg.size()), picture.bits(),
                          width, int(picture.bytesPerLine()), height, TJPF_RGB, 0)
            != 0)
            picture = QImage();
    }
    if (handle)
        tjDestroy(handle);
    return picture;
}

QImage rgb(const QImage &picture)
{
    return picture.convertToFormat(QImage::Format_RGB888);
}

// The markers of a JPEG file in order, restart markers in the entropy-coded data among them.
QList<int> markersOf(const QByteArray &jpeg)
{
    QList<int> markers;
    const auto *bytes = reinterpret_cast<const unsigned char *>(jpeg.constData());
    const int size = jpeg.size();
    int at = 0;
    bool inScan = false;
    while (at + 1 < size) {
        if (bytes[at] != 0xFF) {
            if (!inScan)
                return markers << -1; // garbage between segments
            ++at;
            continue;
        }
        const int marker = bytes[at + 1];
        if (inScan && (marker == 0x00 || marker == 0xFF)) {
            at += marker == 0x00 ? 2 : 1; // a stuffed 0xFF byte, or fill
            continue;
        }
        markers << marker;
        const bool standalone =
            marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7);
        if (standalone) {
            at += 2;
        } else {
            if (at + 3 >= size)
                return markers << -1;
            at += 2 + (bytes[at + 2] << 8 | bytes[at + 3]);
        }
        if (marker == 0xDA)
            inScan = true;
        if (marker == 0xD9)
            inScan = false;
    }
    return markers;
}

} // namespace

// huxBandedJpegCompressor's files, read by djpeg, TurboJPEG and Qt's reader,
// against Qt's writer compressing the whole picture at once.
class tst_huxBandedJpegCompressor : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void bandsJoinIntoTheWholePicturesFile_data();
    void bandsJoinIntoTheWholePicturesFile();
    void readsPixelFormatsAlike_data();
    void readsPixelFormatsAlike();
    void threadsFollowThePicturesPixels_data();
    void threadsFollowThePicturesPixels();
    void compressorsShareThePool();
    void refusesPicturesJpegCannotHold_data();
    void refusesPicturesJpegCannotHold();

private:
    QImage djpeg(const QByteArray &jpeg);

    QTemporaryDir m_folder;
    int m_fileNumber = 0;
};

QImage tst_huxBandedJpegCompressor::djpeg(const QByteArray &jpeg)
{
    const QString stem = m_folder.filePath(QString::number(m_fileNumber++));
    QFile file(stem + ".jpg");
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
        return QImage();
    file.close();
    QString failure;
    // djpeg warns (and goes on) where restart markers are missing or out of order
    if (!runTool("djpeg", { "-pnm", "-outfile", stem + ".pnm", stem + ".jpg" }, 30000, &failure)) {
        qWarning().noquote() << failure;
        return QImage();
    }
    return QImage(stem + ".pnm");
}

void tst_huxBandedJpegCompressor::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY2(QImageReader::supportedImageFormats().contains("jpeg"),
             "Qt's JPEG image-format plug-in is missing");
}

void tst_huxBandedJpegCompressor::bandsJoinIntoTheWholePicturesFile_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("bandHeight"); // 0: the compressor's choice
    QTest::addColumn<int>("bands"); // 0: more than one, as many as the compressor chose

    QTest::newRow("1080p, bands of its choice") << QSize(1920, 1080) << 0 << 0;
    QTest::newRow("720p, bands of its choice") << QSize(1280, 720) << 0 << 0;
    // the last band is short, and short of a whole MCU row
    QTest::newRow("odd sides, one MCU row a band") << QSize(641, 479) << 16 << 30;
    QTest::newRow("odd sides, bands of its choice") << QSize(1281, 723) << 0 << 0;
    // more than 8 bands: the restart markers start again at RST0
    QTest::newRow("narrow and tall") << QSize(17, 300) << 16 << 19;
    QTest::newRow("band height rounded up to whole MCU rows") << QSize(99, 101) << 20 << 4;
    QTest::newRow("one band less than the MCU rows") << QSize(64, 33) << 16 << 3;
    QTest::newRow("one row") << QSize(123, 1) << 16 << 1;
    QTest::newRow("one pixel") << QSize(1, 1) << 16 << 1;
    QTest::newRow("smaller than a band") << QSize(33, 15) << 16 << 1;
    QTest::newRow("two rows of one pixel") << QSize(1, 17) << 16 << 2;
}

void tst_huxBandedJpegCompressor::bandsJoinIntoTheWholePicturesFile()
{
    QFETCH(QSize, size);
    QFETCH(int, bandHeight);
    QFETCH(int, bands);
    // the picture as the encoder reads it back: R, G, B rows
    const QImage source = rgb(windowLikePicture(size));

    huxBandedJpegCompressor compressor;
    compressor.setBandHeight(bandHeight);
    QByteArray banded;
    QVERIFY(compressor.compress(source, &banded));
    if (bands == 0) {
        bands = compressor.lastBandCount();
        QVERIFY2(bands > 1, qPrintable(QString::number(bands)));
    }
    QCOMPARE(compressor.lastBandCount(), bands);
    const QByteArray whole = writtenByQt(source);
    QVERIFY(!whole.isEmpty());

    // one baseline file of one scan, its bands in a row of restart markers
    QList<int> expected { 0xD8, 0xE0, 0xDB, 0xDB, 0xC0, 0xC4, 0xC4, 0xC4, 0xC4 };
    if (bands > 1)
        expected << 0xDD; // the restart interval
    expected << 0xDA;
    for (int band = 1; band < bands; ++band)
        expected << 0xD0 + (band - 1) % 8;
    expected << 0xD9;
    QCOMPARE(markersOf(banded), expected);

    // every reader reads the picture the whole picture's file holds
    const QImage wholeRead = rgb(QImage::fromData(whole, "JPEG"));
    QCOMPARE(wholeRead.size(), size);
    const QImage byQt = rgb(QImage::fromData(banded, "JPEG"));
    const QImage byTurboJpeg = readByTurboJpeg(banded);
    const QImage byDjpeg = rgb(djpeg(banded));
    QCOMPARE(byQt, wholeRead);
    QCOMPARE(byTurboJpeg, wholeRead);
    QCOMPARE(byDjpeg, wholeRead);
    const double bandedQuality = psnr(byDjpeg, source);
    const double wholeQuality = psnr(wholeRead, source);
    QVERIFY2(std::abs(bandedQuality - wholeQuality) <= 0.1 || bandedQuality == wholeQuality,
             qPrintable(QStringLiteral("PSNR %1 dB, the whole picture's %2 dB")
                            .arg(bandedQuality)
                            .arg(wholeQuality)));

    // the bands cost a restart marker, padding and a fresh DC start each, and the restart interval
    const int allowed = whole.size() + 6 + 8 * (bands - 1);
    QVERIFY2(banded.size() <= allowed,
             qPrintable(QStringLiteral("%1 bytes, the whole picture's file %2")
                            .arg(banded.size())
                            .arg(whole.size())));
}

void tst_huxBandedJpegCompressor::readsPixelFormatsAlike_data()
{
    QTest::addColumn<QImage::Format>("format");
    QTest::newRow("RGB32") << QImage::Format_RGB32;
    QTest::newRow("ARGB32") << QImage::Format_ARGB32;
    QTest::newRow("RGBX8888") << QImage::Format_RGBX8888;
    QTest::newRow("BGR888") << QImage::Format_BGR888;
    QTest::newRow("RGB16, converted") << QImage::Format_RGB16;
}

void tst_huxBandedJpegCompressor::readsPixelFormatsAlike()
{
    QFETCH(QImage::Format, format);
    const QImage source = windowLikePicture(QSize(203, 97)).convertToFormat(format);
    huxBandedJpegCompressor compressor;
    compressor.setBandHeight(32);
    QByteArray banded;
    QVERIFY(compressor.compress(source, &banded));
    QCOMPARE(compressor.lastBandCount(), 4);
    // the same bytes as from the picture's RGB888 rows
    QByteArray fromRgb;
    QVERIFY(compressor.compress(rgb(source), &fromRgb));
    QCOMPARE(banded, fromRgb);
}

void tst_huxBandedJpegCompressor::threadsFollowThePicturesPixels_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("poolThreads");
    QTest::addColumn<int>("threads"); // the calling thread among them
    // as many as the whole pool would take, however many threads take them:
    // what a viewer decodes side by side
    QTest::addColumn<int>("bands");

    // waking a helper for a share this small would cost more than it saves;
    // the calling thread takes the bands alone
    QTest::newRow("640x480: the calling thread alone") << QSize(640, 480) << 8 << 1 << 5;
    QTest::newRow("800x600: one helper") << QSize(800, 600) << 8 << 2 << 8;
    QTest::newRow("1280x720: three helpers") << QSize(1280, 720) << 8 << 4 << 15;
    // the large pictures keep every core
    QTest::newRow("1920x1080: all of 8 cores") << QSize(1920, 1080) << 8 << 8 << 23;
    QTest::newRow("1920x1080: all of 4 cores") << QSize(1920, 1080) << 4 << 4 << 12;
    QTest::newRow("3840x2160: all of 8 cores") << QSize(3840, 2160) << 8 << 8 << 23;
    QTest::newRow("a pool of one thread") << QSize(1920, 1080) << 1 << 1 << 3;
}

void tst_huxBandedJpegCompressor::threadsFollowThePicturesPixels()
{
    QFETCH(QSize, size);
    QFETCH(int, poolThreads);
    QFETCH(int, threads);
    QFETCH(int, bands);
    QThreadPool *pool = huxBandedJpegCompressor::threadPool();
    QVERIFY(pool);
    const int poolDefault = pool->maxThreadCount();
    const auto restorePool = qScopeGuard([&] { pool->setMaxThreadCount(poolDefault); });
    pool->setMaxThreadCount(poolThreads);
    const QImage source = rgb(windowLikePicture(size));

    huxBandedJpegCompressor compressor;
    QByteArray chosen;
    QVERIFY(compressor.compress(source, &chosen));
    QCOMPARE(compressor.lastThreadCount(), threads);
    QCOMPARE(compressor.lastBandCount(), bands);

    // however many bands, the decoded pixels are the same
    compressor.setBandHeight(size.height());
    QByteArray oneBand;
    QVERIFY(compressor.compress(source, &oneBand));
    QCOMPARE(compressor.lastBandCount(), 1);
    compressor.setBandHeight(McuSize);
    QByteArray rowBands;
    QVERIFY(compressor.compress(source, &rowBands));
    QCOMPARE(compressor.lastBandCount(), (size.height() + McuSize - 1) / McuSize);
    const QImage fromOneBand = readByTurboJpeg(oneBand);
    QCOMPARE(fromOneBand.size(), size);
    QCOMPARE(readByTurboJpeg(chosen), fromOneBand);
    QCOMPARE(readByTurboJpeg(rowBands), fromOneBand);
}

void tst_huxBandedJpegCompressor::compressorsShareThePool()
{
    // several threads compress at once, each with its own compressor, through the one pool
    const QList<QSize> sizes { QSize(1920, 1080), QSize(1280, 720), QSize(801, 601),
                               QSize(333, 999) };
    QList<QImage> pictures;
    QList<QByteArray> alone;
    for (const QSize &size : sizes) {
        pictures << rgb(windowLikePicture(size));
        huxBandedJpegCompressor compressor;
        QByteArray jpeg;
        QVERIFY(compressor.compress(pictures.last(), &jpeg));
        QVERIFY(compressor.lastBandCount() > 1);
        alone << jpeg;
    }
    const auto compressRepeatedly = [&](int picture, bool *alike) {
        huxBandedJpegCompressor compressor;
        for (int round = 0; round < 5; ++round) {
            QByteArray jpeg;
            if (!compressor.compress(pictures.at(picture), &jpeg) || jpeg != alone.at(picture))
                return;
        }
        *alike = true;
    };
    bool alike[4] = {};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int picture = 0; picture < 4; ++picture) {
        threads.emplace_back(QThread::create(compressRepeatedly, picture, &alike[picture]));
        threads.back()->start();
    }
    // some tens of milliseconds each on an idle machine
    for (const auto &thread : threads)
        QVERIFY(thread->wait(60000));
    for (int picture = 0; picture < 4; ++picture)
        QVERIFY2(alike[picture], qPrintable(QStringLiteral("picture %1").arg(picture)));
}

void tst_huxBandedJpegCompressor::refusesPicturesJpegCannotHold_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QString>("warning");
    QTest::newRow("null") << QImage() << QStringLiteral("No picture to compress");
    // bands of 16 rows compress, but their joined file would be taller than libjpeg reads
    QImage tall(1, 65501, QImage::Format_RGB888);
    tall.fill(Qt::gray);
    QTest::newRow("taller than JPEG allows")
        << tall << QStringLiteral("Cannot compress a picture of QSize(1, 65501)");
    QImage wide(65501, 1, QImage::Format_RGB888);
    wide.fill(Qt::gray);
    QTest::newRow("wider than JPEG allows")
        << wide << QStringLiteral("Cannot compress a picture of QSize(65501, 1)");
}

void tst_huxBandedJpegCompressor::refusesPicturesJpegCannotHold()
{
    QFETCH(QImage, picture);
    QFETCH(QString, warning);
    messageRecorder recorder;
    huxBandedJpegCompressor compressor;
    compressor.setBandHeight(16);
    QByteArray jpeg("left over");
    QVERIFY(!compressor.compress(picture, &jpeg));
    QVERIFY(jpeg.isEmpty());
    QCOMPARE(recorder.matching(QtWarningMsg, warning).size(), 1);
}

QTEST_MAIN(tst_huxBandedJpegCompressor)
#include "tst_huxBandedJpegCompressor.moc"
