#include "QImageUShort.h"

#include <QRegularExpression>
#include <QTest>
#include <QVariant>
#include <limits>
#include <vector>

using Samples = std::vector<unsigned short>;
Q_DECLARE_METATYPE(Samples)

namespace {
// every sample of an image, row after row
Samples samplesOf(const QImageUShort &image)
{
    return Samples(image.constBits(), image.constBits() + image.width() * image.height());
}
} // namespace

class tst_QImageUShort : public QObject
{
    Q_OBJECT
private slots:
    void nullImages_data();
    void nullImages();
    void oversizedImagesAreRefused_data();
    void oversizedImagesAreRefused();
    void copiesDetachOnWrite();
    void constantBufferIsNeverWritten();
    void writableBufferIsWrittenInPlace();
    void sharedWrappedBufferIsCopiedOnWrite();
    void fromBinaryData();
    void scaled_data();
    void scaled();
    void scalingToSameSizeShares();
    void toImage_data();
    void toImage();
    void equality_data();
    void equality();
    void travelsInVariants();
};

void tst_QImageUShort::nullImages_data()
{
    QTest::addColumn<QImageUShort>("image");
    static const unsigned short buffer[4] = {};
    QTest::newRow("default") << QImageUShort();
    QTest::newRow("zero width") << QImageUShort(0, 10);
    QTest::newRow("negative size") << QImageUShort(QSize(-1, 5));
    QTest::newRow("invalid size") << QImageUShort(QSize());
    QTest::newRow("null buffer") << QImageUShort(static_cast<const unsigned short *>(nullptr), 2,
                                                 2);
    QTest::newRow("buffer, zero height") << QImageUShort(buffer, 2, 0);
    QTest::newRow("binary data, negative width") << QImageUShort::fromBinaryData(buffer, -2, 2);
}

void tst_QImageUShort::nullImages()
{
    QFETCH(QImageUShort, image);
    QVERIFY(image.isNull());
    QCOMPARE(image.width(), 0);
    QCOMPARE(image.height(), 0);
    QVERIFY(!image.size().isValid());
    QCOMPARE(image.depth(), 16);
    QVERIFY(!image.constBits());
    QVERIFY(!image.bits());
    QVERIFY(!image.scanLine(0));
    image.fill(7); // nothing to fill, and no crash
    QVERIFY(image.scaled(4, 4).isNull());
    QVERIFY(image.toImage(1.0f, 0.0f).isNull());
    QCOMPARE(image, QImageUShort());
}

// Sizes come from files (pose libraries, recordings): a size whose byte count
// does not fit the limit gives a null image instead of a short buffer.
void tst_QImageUShort::oversizedImagesAreRefused_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("bytes overflow 32 bits") << 65536 << 65536;
    QTest::newRow("samples overflow 32 bits") << 100000 << 100000;
    QTest::newRow("just over the limit") << 32768 << 32768;
}

void tst_QImageUShort::oversizedImagesAreRefused()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("exceeds the size limit"));
    QVERIFY(QImageUShort(width, height).isNull());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("exceeds the size limit"));
    QVERIFY(QImageUShort::fromBinaryData(nullptr, width, height).isNull());
    static unsigned short buffer[1];
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("exceeds the size limit"));
    QVERIFY(QImageUShort(buffer, width, height).isNull());
}

void tst_QImageUShort::copiesDetachOnWrite()
{
    QImageUShort original = QImageUShort::fromBinaryData(nullptr, 3, 2);
    QImageUShort copy = original;
    QCOMPARE(copy.constBits(), original.constBits());

    copy.setPixel(2, 1, 500);
    QCOMPARE(original.pixel(2, 1), 0);
    QCOMPARE(copy.pixel(QPoint(2, 1)), 500);
    QVERIFY(copy.constBits() != original.constBits());

    copy = original; // shares again; the private copy is freed
    original.fill(9);
    QCOMPARE(samplesOf(copy), Samples(6, 0));
    QCOMPARE(samplesOf(original), Samples(6, 9));
}

void tst_QImageUShort::constantBufferIsNeverWritten()
{
    const unsigned short buffer[4] = { 1, 2, 3, 4 };
    QImageUShort image(buffer, 2, 2);
    QCOMPARE(image.constBits(), buffer);
    QCOMPARE(image.pixel(1, 1), 4);

    image.setPixel(0, 0, 100);
    QCOMPARE(buffer[0], 1);
    QVERIFY(image.constBits() != buffer);
    QCOMPARE(samplesOf(image), Samples({ 100, 2, 3, 4 }));
}

void tst_QImageUShort::writableBufferIsWrittenInPlace()
{
    unsigned short buffer[6] = { 1, 2, 3, 4, 5, 6 };
    QImageUShort image(buffer, 3, 2);
    image.setPixel(1, 1, 50);
    image.scanLine(0)[2] = 30;
    QCOMPARE(image.constBits(), buffer);
    QCOMPARE(Samples(buffer, buffer + 6), Samples({ 1, 2, 30, 4, 50, 6 }));
    QCOMPARE(image.constScanLine(1), buffer + 3);
}

void tst_QImageUShort::sharedWrappedBufferIsCopiedOnWrite()
{
    unsigned short buffer[2] = { 1, 2 };
    QImageUShort image(buffer, 2, 1);
    const QImageUShort reader = image;
    image.setPixel(0, 0, 9);
    QCOMPARE(buffer[0], 1); // the other holder still sees the caller's samples
    QCOMPARE(reader.pixel(0, 0), 1);
    QCOMPARE(image.pixel(0, 0), 9);
}

void tst_QImageUShort::fromBinaryData()
{
    QCOMPARE(samplesOf(QImageUShort::fromBinaryData(nullptr, 2, 2)), Samples(4, 0));

    unsigned short buffer[6] = { 10, 20, 30, 40, 50, 65535 };
    QImageUShort image = QImageUShort::fromBinaryData(buffer, 3, 2);
    QVERIFY(image.constBits() != buffer);
    buffer[0] = 0;
    QCOMPARE(samplesOf(image), Samples({ 10, 20, 30, 40, 50, 65535 }));
    QCOMPARE(image.size(), QSize(3, 2));
}

void tst_QImageUShort::scaled_data()
{
    QTest::addColumn<QImageUShort>("source");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<Samples>("expected");
    static const unsigned short twoByTwo[4] = { 1, 2, 3, 4 };
    static const unsigned short fourByTwo[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // source index = int(source / target * i + 0.5), the last index at most
    QTest::newRow("2x2 up to 5x5 reads existing pixels only")
        << QImageUShort(twoByTwo, 2, 2) << QSize(5, 5) << Samples({ 1, 1, 2, 2, 2, //
                                                                    1, 1, 2, 2, 2, //
                                                                    3, 3, 4, 4, 4, //
                                                                    3, 3, 4, 4, 4, //
                                                                    3, 3, 4, 4, 4 });
    QTest::newRow("4x2 down to 2x1")
        << QImageUShort(fourByTwo, 4, 2) << QSize(2, 1) << Samples({ 1, 3 });
    QTest::newRow("4x2 to 3x2") << QImageUShort(fourByTwo, 4, 2) << QSize(3, 2)
                                << Samples({ 1, 2, 4, 5, 6, 8 });
    QTest::newRow("empty target") << QImageUShort(twoByTwo, 2, 2) << QSize(0, 3) << Samples();
}

void tst_QImageUShort::scaled()
{
    QFETCH(QImageUShort, source);
    QFETCH(QSize, size);
    QFETCH(Samples, expected);
    const QImageUShort result = source.scaled(size);
    if (expected.empty()) {
        QVERIFY(result.isNull());
        return;
    }
    QCOMPARE(result.size(), size);
    QCOMPARE(samplesOf(result), expected);
}

void tst_QImageUShort::scalingToSameSizeShares()
{
    const QImageUShort source = QImageUShort::fromBinaryData(nullptr, 4, 3);
    QCOMPARE(source.scaled(4, 3).constBits(), source.constBits());
}

void tst_QImageUShort::toImage_data()
{
    QTest::addColumn<unsigned short>("sample");
    QTest::addColumn<float>("scale");
    QTest::addColumn<float>("offset");
    QTest::addColumn<int>("grey");
    QTest::newRow("13-bit range, top") << ushort(8191) << 1.0f / 32 << 0.0f << 255;
    QTest::newRow("13-bit range, middle") << ushort(4000) << 1.0f / 32 << 0.0f << 125;
    QTest::newRow("13-bit scale, beyond the range") << ushort(65535) << 1.0f / 32 << 0.0f << 255;
    QTest::newRow("16-bit range") << ushort(40000) << 1.0f / 256 << 0.0f << 156;
    QTest::newRow("16-bit range, top") << ushort(65535) << 1.0f / 256 << 0.0f << 255;
    QTest::newRow("below the offset") << ushort(50) << 0.5f << 100.0f << 0;
    QTest::newRow("offset and scale, truncated") << ushort(301) << 0.5f << 100.0f << 100;
    QTest::newRow("offset and scale, above 255") << ushort(1000) << 0.5f << 100.0f << 255;
    QTest::newRow("13-bit scale with an offset") << ushort(4000) << 1.0f / 32 << 800.0f << 100;
    // not a number: the neutral scale 1 or offset 0
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    QTest::newRow("scale not a number") << ushort(120) << nan << 20.0f << 100;
    QTest::newRow("offset not a number") << ushort(300) << 0.5f << nan << 150;
    QTest::newRow("neither a number") << ushort(77) << nan << nan << 77;
    QTest::newRow("infinite offset, scale 0") << ushort(77) << 0.0f << infinity << 0;
    QTest::newRow("infinite scale") << ushort(1) << infinity << 0.0f << 255;
}

void tst_QImageUShort::toImage()
{
    QFETCH(unsigned short, sample);
    QFETCH(float, scale);
    QFETCH(float, offset);
    QFETCH(int, grey);
    QImageUShort image(3, 2);
    image.fill(sample);
    const QImage picture = image.toImage(scale, offset);
    QCOMPARE(picture.format(), QImage::Format_RGB32);
    QCOMPARE(picture.size(), QSize(3, 2));
    QCOMPARE(picture.pixel(2, 1), qRgb(grey, grey, grey));
    QCOMPARE(qAlpha(reinterpret_cast<const QRgb *>(picture.constScanLine(0))[0]), 255);
}

void tst_QImageUShort::equality_data()
{
    QTest::addColumn<QImageUShort>("a");
    QTest::addColumn<QImageUShort>("b");
    QTest::addColumn<bool>("equal");
    static const unsigned short nine[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
    static const unsigned short otherLast[9] = { 1, 2, 3, 4, 5, 6, 7, 8, 0 };
    QTest::newRow("same samples, other buffers")
        << QImageUShort(nine, 3, 3) << QImageUShort::fromBinaryData(nine, 3, 3) << true;
    QTest::newRow("last sample differs")
        << QImageUShort(nine, 3, 3) << QImageUShort(otherLast, 3, 3) << false;
    QTest::newRow("same samples, other shape")
        << QImageUShort(nine, 3, 3) << QImageUShort(nine, 1, 9) << false;
    QTest::newRow("null and not null") << QImageUShort() << QImageUShort(nine, 3, 3) << false;
    QTest::newRow("both null") << QImageUShort() << QImageUShort(0, 0) << true;
}

void tst_QImageUShort::equality()
{
    QFETCH(QImageUShort, a);
    QFETCH(QImageUShort, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    QCOMPARE(b != a, !equal);
}

void tst_QImageUShort::travelsInVariants()
{
    QCOMPARE(QMetaType::type("QImageUShort"), qMetaTypeId<QImageUShort>());
    const QImageUShort image = QImageUShort::fromBinaryData(nullptr, 2, 2);
    const QVariant variant = QVariant::fromValue(image);
    QCOMPARE(variant.value<QImageUShort>().constBits(), image.constBits());
}

QTEST_APPLESS_MAIN(tst_QImageUShort)
#include "tst_QImageUShort.moc"
