#include "huxTestPictures.h"
#include "huxTestProgram.h"
#include "messageRecorder.h"

#include "qtImageVideoDecoder.h"
#include "qtImageVideoEncoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <vector>

using namespace testSupport;

// JPEG files made and read back by libjpeg-turbo's command-line tools: the
// image decoder and, without a grab, the image encoder.
class tst_qtImageVideoDecoder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void decoderRefusesBadInput_data();
    void decoderRefusesBadInput();
    void decoderReadsToolOutput_data();
    void decoderReadsToolOutput();
    void decoderGivesQtReadersPixels_data();
    void decoderGivesQtReadersPixels();
    void decoderKeepsPictureHeldByCaller();
    void decoderReportsFrameSizeMismatch();
    void decoderLogsAccelerationChangesOnly();

    void encoderWithoutGrab();

private:
    QByteArray cjpeg(const QImage &image, const QStringList &options) const
    {
        return testSupport::cjpeg(image, options, m_folder.path());
    }
    QImage djpeg(const QByteArray &jpeg);

    static QImage readWithQt(const QByteArray &jpeg);

    QTemporaryDir m_folder;
    int m_fileNumber = 0;
};

QImage tst_qtImageVideoDecoder::djpeg(const QByteArray &jpeg)
{
    const QString stem = m_folder.filePath(QString::number(m_fileNumber++));
    QFile file(stem + ".jpg");
    if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size())
        return QImage();
    file.close();
    if (!runTool("djpeg", { "-pnm", "-outfile", stem + ".pnm", stem + ".jpg" }))
        return QImage();
    return QImage(stem + ".pnm");
}

void tst_qtImageVideoDecoder::initTestCase()
{
    QVERIFY(m_folder.isValid());
    QVERIFY2(QImageReader::supportedImageFormats().contains("jpeg"),
             "Qt's JPEG image-format plug-in is missing");
}

void tst_qtImageVideoDecoder::decoderRefusesBadInput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("warning");

    const QByteArray jpeg = cjpeg(testSupport::testPattern(QSize(64, 48)), { "-quality", "90" });
    QVERIFY(jpeg.startsWith("\xFF\xD8"));
    const int startOfScan = jpeg.indexOf("\xFF\xDA");
    QVERIFY(startOfScan > 0);
    const int startOfFrame = jpeg.indexOf("\xFF\xC0");
    QVERIFY(startOfFrame > 0);

    QTest::newRow("empty") << QByteArray() << "Input is empty";
    QTest::newRow("cut before the scan") << jpeg.left(startOfScan) << "Image read failed.";
    QTest::newRow("not an image") << QByteArray(4096, 'x') << "Image read failed.";

    // frames are JPEG: a picture in another format is not handed to its plug-in
    QByteArray png;
    QBuffer pngBuffer(&png);
    QVERIFY(pngBuffer.open(QIODevice::WriteOnly));
    QVERIFY(testSupport::testPattern(QSize(64, 48)).save(&pngBuffer, "PNG"));
    QTest::newRow("PNG picture") << png << "Image read failed.";

    // a header that announces 30000 x 30000 pixels: nothing is allocated for it
    QByteArray huge = jpeg;
    const char dimensions[] = { '\x75', '\x30', '\x75', '\x30' };
    huge.replace(startOfFrame + 5, 4, dimensions, 4);
    QTest::newRow("announces 900 million pixels") << huge << "Image too large:";
}

void tst_qtImageVideoDecoder::decoderRefusesBadInput()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, warning);

    qtImageVideoDecoder decoder;
    decoder.initialize(QSize(64, 48));
    // a good frame first: a failure must not leave the previous picture behind
    decoder.setInput(cjpeg(testSupport::testPattern(QSize(64, 48)), {}), 1);
    QCOMPARE(decoder.update(), 0);

    decoder.setInput(input, 2);
    const messageRecorder recorder;
    QCOMPARE(decoder.update(), 1);
    QCOMPARE(recorder.matching(QtWarningMsg, warning).size(), 1);
    QVERIFY(decoder.imageOutput().isNull());
    std::vector<unsigned char> destination(64 * 48 * 4);
    QVERIFY(!decoder.copyOutputBGRA(destination.data()));
}

void tst_qtImageVideoDecoder::decoderReadsToolOutput_data()
{
    QTest::addColumn<QImage>("source");

    QTest::newRow("colour 64 x 48") << testSupport::testPattern(QSize(64, 48));
    QTest::newRow("colour 33 x 17") << testSupport::testPattern(QSize(33, 17));
    QTest::newRow("grey-scale 64 x 48")
        << testSupport::testPattern(QSize(64, 48)).convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("grey-scale 33 x 17")
        << testSupport::testPattern(QSize(33, 17)).convertToFormat(QImage::Format_Grayscale8);
}

void tst_qtImageVideoDecoder::decoderReadsToolOutput()
{
    QFETCH(QImage, source);

    const QByteArray jpeg = cjpeg(source, { "-quality", "90" });
    QVERIFY(!jpeg.isEmpty());
    const QImage reference = djpeg(jpeg);
    QCOMPARE(reference.size(), source.size());

    qtImageVideoDecoder decoder;
    decoder.initialize(source.size());
    decoder.setInput(jpeg, 42);
    QCOMPARE(decoder.update(), 0);
    QCOMPARE(decoder.outputSize(), source.size());

    // the copy fills exactly width * height * 4 bytes
    constexpr unsigned char guard = 0xA5;
    const std::size_t length = std::size_t(source.width()) * source.height() * 4;
    std::vector<unsigned char> destination(length + 64, guard);
    QVERIFY(decoder.copyOutputBGRA(destination.data()));
    QVERIFY(std::all_of(destination.begin() + length, destination.end(),
                        [](unsigned char b) { return b == guard; }));

    const QImage copied(destination.data(), source.width(), source.height(), QImage::Format_RGB32);
    const double quality = testSupport::psnr(copied, reference);
    QVERIFY2(quality > 40., qPrintable(QStringLiteral("PSNR %1 dB").arg(quality)));
}

QImage tst_qtImageVideoDecoder::readWithQt(const QByteArray &jpeg)
{
    QByteArray bytes = jpeg;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

void tst_qtImageVideoDecoder::decoderGivesQtReadersPixels_data()
{
    QTest::addColumn<QByteArray>("jpeg");

    // colour files are decoded by TurboJPEG, the rest by Qt's reader: the
    // pixels must not tell which
    const QImage colour = testSupport::testPattern(QSize(161, 97));
    QTest::newRow("4:2:0") << cjpeg(colour, {});
    QTest::newRow("4:2:2") << cjpeg(colour, { "-sample", "2x1" });
    QTest::newRow("4:4:4") << cjpeg(colour, { "-sample", "1x1" });
    QTest::newRow("progressive") << cjpeg(colour, { "-progressive" });
    // a restart marker every row of MCUs: decoded in bands on several cores
    const QByteArray banded = cjpeg(colour, { "-restart", "1" });
    QTest::newRow("restart markers") << banded;
    QTest::newRow("4:4:4, restart markers") << cjpeg(colour, { "-sample", "1x1", "-restart", "1" });
    QTest::newRow("restart markers too far apart for bands") << cjpeg(colour, { "-restart", "3" });
    QByteArray damagedBand = banded;
    const int thirdRestart = banded.indexOf("\xFF\xD2");
    QVERIFY(thirdRestart > 0);
    for (int i = thirdRestart + 12; i < thirdRestart + 40; i += 5)
        damagedBand[i] = char(damagedBand[i] ^ 0x5A);
    QTest::newRow("a damaged band") << damagedBand;
    QTest::newRow("a restart marker missing") << QByteArray(banded).remove(thirdRestart, 2);
    QTest::newRow("RGB components") << cjpeg(colour, { "-rgb" });
    QTest::newRow("fast transform, quality 30")
        << cjpeg(colour, { "-dct", "fast", "-quality", "30" });
    QTest::newRow("grey-scale") << cjpeg(colour.convertToFormat(QImage::Format_Grayscale8), {});
    const QByteArray whole = cjpeg(colour, {});
    // libjpeg only warns about data that ends early and fills in the rest
    QTest::newRow("cut inside the scan") << whole.left(whole.size() * 2 / 3);
    QByteArray damaged = whole;
    for (int i = whole.indexOf("\xFF\xDA") + 40; i < damaged.size() - 100; i += 97)
        damaged[i] = char(damaged[i] ^ 0x5A);
    QTest::newRow("damaged scan") << damaged;
}

void tst_qtImageVideoDecoder::decoderGivesQtReadersPixels()
{
    QFETCH(QByteArray, jpeg);
    QVERIFY(!jpeg.isEmpty());

    const QImage expected = readWithQt(jpeg);
    qtImageVideoDecoder decoder;
    decoder.initialize(QSize(161, 97));
    decoder.setInput(jpeg, 1);
    QCOMPARE(decoder.update(), expected.isNull() ? 1 : 0);
    const QImage decoded = decoder.imageOutput();
    QCOMPARE(decoded.format(), expected.format());
    QCOMPARE(decoded.size(), expected.size());
    // the pixels of each row, not the padding behind them
    const std::size_t rowBytes = std::size_t(decoded.width()) * std::size_t(decoded.depth()) / 8;
    for (int y = 0; y < decoded.height(); ++y)
        QVERIFY2(std::memcmp(decoded.constScanLine(y), expected.constScanLine(y), rowBytes) == 0,
                 qPrintable(QStringLiteral("row %1 differs").arg(y)));
}

void tst_qtImageVideoDecoder::decoderKeepsPictureHeldByCaller()
{
    // the decoder reuses its last picture for the next frame, unless a caller holds it
    const QByteArray first = cjpeg(testSupport::testPattern(QSize(64, 48)), {});
    const QByteArray second = cjpeg(testSupport::testPattern(QSize(64, 48)).mirrored(), {});
    qtImageVideoDecoder decoder;
    decoder.initialize(QSize(64, 48));
    decoder.setInput(first, 1);
    QCOMPARE(decoder.update(), 0);
    const QImage held = decoder.imageOutput();
    const uchar *heldPixels = held.constBits();

    decoder.setInput(second, 2);
    QCOMPARE(decoder.update(), 0);
    QCOMPARE(held, readWithQt(first));
    QCOMPARE(decoder.imageOutput(), readWithQt(second));
    QVERIFY(decoder.imageOutput().constBits() != heldPixels);

    // nobody holds the second picture: the third frame takes its pixels
    const uchar *secondPixels = decoder.imageOutput().constBits();
    decoder.setInput(first, 3);
    QCOMPARE(decoder.update(), 0);
    QCOMPARE(decoder.imageOutput().constBits(), secondPixels);
    QCOMPARE(decoder.imageOutput(), readWithQt(first));
}

void tst_qtImageVideoDecoder::decoderReportsFrameSizeMismatch()
{
    qtImageVideoDecoder decoder;
    QVERIFY(!decoder.isInitialized());
    QVERIFY(decoder.initialize(QSize(800, 600)));
    QVERIFY(decoder.isInitialized());
    decoder.setInput(cjpeg(testSupport::testPattern(QSize(640, 480)), {}), 7);

    const messageRecorder recorder;
    QCOMPARE(decoder.update(), 0);
    QCOMPARE(recorder.matching(QtWarningMsg, "frame size mismatch.").size(), 1);
    QCOMPARE(decoder.outputSize(), QSize(640, 480));
    QCOMPARE(decoder.frameSize(), QSize(800, 600));
    QCOMPARE(decoder.imageOutput().size(), QSize(640, 480));
}

void tst_qtImageVideoDecoder::decoderLogsAccelerationChangesOnly()
{
    QObject owner;
    qtImageVideoDecoder decoder(&owner);
    QCOMPARE(decoder.parent(), nullptr);
    QCOMPARE(decoder.accelerationType(), huxAbstractVideoDecoder::AutomaticAcceleration);

    const messageRecorder recorder;
    decoder.setAccelerationType(huxAbstractVideoDecoder::AutomaticAcceleration);
    QCOMPARE(recorder.messages().size(), 0);
    decoder.setAccelerationType(huxAbstractVideoDecoder::HardwareAcceleration);
    decoder.setAccelerationType(huxAbstractVideoDecoder::HardwareAcceleration);
    QCOMPARE(recorder.messages().size(), 1);
    QCOMPARE(recorder.messages().first().type, QtDebugMsg);
    QCOMPARE(recorder.messages().first().text, QStringLiteral("setting acceleration type to: 1"));
    QCOMPARE(decoder.accelerationType(), huxAbstractVideoDecoder::HardwareAcceleration);
}

void tst_qtImageVideoDecoder::encoderWithoutGrab()
{
    qtImageVideoEncoder encoder;
    QVERIFY(encoder.initialize(QSize(320, 240), 25, 5000));
    QCOMPARE(encoder.outputSize(), QSize(320, 240));

    const messageRecorder recorder;
    QCOMPARE(encoder.update(), 1);
    QCOMPARE(recorder.matching(QtWarningMsg, "Input is not set").size(), 1);
    QVERIFY(encoder.encodedOutput().isEmpty());
    QCOMPARE(encoder.encoding(), 2);
    QVERIFY(encoder.isIntraFrame());
    QVERIFY(!encoder.isFirstFrame());
}

QTEST_MAIN(tst_qtImageVideoDecoder)
#include "tst_qtImageVideoDecoder.moc"
