#include "QImageUShortAbstractReader.h"
#include "QVeltapTouchData.h"
#include "huxAbstractProcessFactory.h"
#include "huxVeltapTouchFrameBuilder.h"

#include <QTest>

namespace {

// A reader that hands back one image made in memory, whatever the path.
class MemoryReader : public QImageUShortAbstractReader
{
    Q_OBJECT
public:
    explicit MemoryReader(const QImageUShort &image = QImageUShort())
        : m_image(image)
    { }
    QString identifier() const override { return QStringLiteral("cvPng16Reader"); }
    int update() override { return 0; }
    QImageUShort read(const QString &) override { return m_image; }

    static QImageUShort s_image;

private:
    QImageUShort m_image;
};
QImageUShort MemoryReader::s_image;

using Finger = QVeltapTouchData::Finger;
using Field = QAbstractVeltapTouchController;

} // namespace

class tst_QVeltapTouchData : public QObject
{
    Q_OBJECT
private slots:
    void copiesAreIndependent();
    void travelsAsQueuedArgument();
    void handPoseNames_data();
    void handPoseNames();
    void combinedBlobImagePaintsFingersInOrder();
    void combinedBlobImageSkipsUnusableMasks_data();
    void combinedBlobImageSkipsUnusableMasks();
    void combinedBlobImageStoredOrEmpty();
    void combinedBlobPalette();
    void readDataFromDepthFillsTheGrid();
    void readDataFromDepthSaturatesFarCoordinates();
    void readDataFromDepthFailures();
    void readDataFromDepthKeepsTheCallersReader();
    void fingerDebugText_data();
    void fingerDebugText();

private:
    QImageUShort depthImage(int width, int height, quint16 value) const
    {
        QImageUShort image(width, height);
        image.fill(value);
        return image;
    }
};

void tst_QVeltapTouchData::copiesAreIndependent()
{
    QVeltapTouchData original;
    original.setTimestamp(7);
    Finger finger;
    finger.id = 3;
    original.appendFingerData(finger);

    QVeltapTouchData copy = original;
    copy.setTimestamp(8);
    copy.appendFingerData(finger);
    QVeltapTouchData::FullDepth depth;
    depth.width = 1;
    depth.height = 1;
    depth.points = { 1, 2, 3 };
    copy.setDepth(depth);

    QCOMPARE(original.timestamp(), qint64(7));
    QCOMPARE(original.fingerData().size(), 1);
    QCOMPARE(original.depth().width, 0);
    QCOMPARE(copy.fingerData().size(), 2);
    QCOMPARE(copy.depth().points, QVector<qint16>({ 1, 2, 3 }));

    const Finger defaults;
    QCOMPARE(defaults.id, -1);
    QCOMPARE(defaults.handPose, QVeltapTouchData::UnDetermined);
    QCOMPARE(defaults.swipeDirection, 2);
}

void tst_QVeltapTouchData::travelsAsQueuedArgument()
{
    QVERIFY(QMetaType::type("QVeltapTouchData") != QMetaType::UnknownType);
    QVeltapTouchData frame;
    frame.setTimestamp(42);
    const QVariant variant = QVariant::fromValue(frame);
    QCOMPARE(variant.value<QVeltapTouchData>().timestamp(), qint64(42));
}

void tst_QVeltapTouchData::handPoseNames_data()
{
    QTest::addColumn<int>("pose");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "Default";
    QTest::newRow("1") << 1 << "UnDetermined";
    QTest::newRow("2") << 2 << "OpenHorizontal";
    QTest::newRow("3") << 3 << "[Unknown]";
    QTest::newRow("-1") << -1 << "[Unknown]";
}

void tst_QVeltapTouchData::handPoseNames()
{
    QFETCH(int, pose);
    QFETCH(QString, name);
    QCOMPARE(QVeltapTouchData::handPoseToString(QVeltapTouchData::HandPose(pose)), name);
}

void tst_QVeltapTouchData::combinedBlobImagePaintsFingersInOrder()
{
    // first finger: blob columns 0-3, tip column 0; second: blob columns 2-5,
    // tip column 5; third (id -1): tip over the first finger's tip
    huxVeltapTouchFrameBuilder builder(8, 2);
    builder.addFinger(builder.finger(300, QRect(0, 0, 4, 2), QRect(0, 0, 1, 2)))
        .addFinger(builder.finger(2, QRect(2, 0, 4, 2), QRect(5, 0, 1, 2)))
        .addFinger(builder.finger(-1, QRect(), QRect(0, 1, 1, 1)));
    const QImage combined = builder.build().combinedBlobImage();

    QCOMPARE(combined.format(), QImage::Format_Indexed8);
    QCOMPARE(combined.size(), QSize(8, 2));
    const QVector<int> top = { 44, 44, 255, 255, 2, 2, 0, 0 };
    const QVector<int> bottom = { 255, 44, 255, 255, 2, 2, 0, 0 };
    for (int x = 0; x < 8; ++x) {
        QCOMPARE(combined.pixelIndex(x, 0), top[x]);
        QCOMPARE(combined.pixelIndex(x, 1), bottom[x]);
    }
}

void tst_QVeltapTouchData::combinedBlobImageSkipsUnusableMasks_data()
{
    QTest::addColumn<QImage>("blobMask");
    QTest::addColumn<QImage>("fingerMask");

    // a width that is not a multiple of 4 makes rows padded
    huxVeltapTouchFrameBuilder builder(7, 3);
    const QImage good = builder.mask(QRect(0, 0, 7, 3));
    QTest::newRow("blob mask not indexed")
        << good.convertToFormat(QImage::Format_Grayscale8) << good;
    QTest::newRow("blob mask of another size") << good.copy(0, 0, 6, 3) << good;
    QTest::newRow("finger mask of another size") << good << good.copy(0, 0, 7, 2);
    QTest::newRow("finger mask of 32 bits") << good << good.convertToFormat(QImage::Format_RGB32);
    QTest::newRow("finger mask of 1 bit") << good << good.convertToFormat(QImage::Format_Mono);
    QTest::newRow("no masks") << QImage() << QImage();
}

void tst_QVeltapTouchData::combinedBlobImageSkipsUnusableMasks()
{
    QFETCH(QImage, blobMask);
    QFETCH(QImage, fingerMask);
    huxVeltapTouchFrameBuilder builder(7, 3);
    Finger finger;
    finger.id = 5;
    finger.blobMask = blobMask;
    finger.fingerMask = fingerMask;
    const QImage combined = builder.addFinger(finger).build().combinedBlobImage();

    QCOMPARE(combined.size(), QSize(7, 3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 7; ++x)
            QCOMPARE(combined.pixelIndex(x, y), 0);
    }
}

void tst_QVeltapTouchData::combinedBlobImageStoredOrEmpty()
{
    QVeltapTouchData empty;
    QVERIFY(empty.combinedBlobImage().isNull());

    huxVeltapTouchFrameBuilder builder(4, 4);
    QVeltapTouchData frame =
        builder.addFinger(builder.finger(1, QRect(0, 0, 4, 4), QRect(0, 0, 4, 4))).build();
    QImage stored(2, 2, QImage::Format_RGB32);
    stored.fill(Qt::green);
    frame.setCombinedBlobImage(stored);
    QCOMPARE(frame.combinedBlobImage(), stored);
}

void tst_QVeltapTouchData::combinedBlobPalette()
{
    const QVector<QRgb> palette = QVeltapTouchData::combinedBlobPalette();
    QCOMPARE(palette.size(), 256);
    QCOMPARE(palette[0], QRgb(0xff000000));
    QCOMPARE(palette[1], QRgb(0xffff0000));
    QCOMPARE(palette[17], QRgb(0xff7f7f7f));
    QCOMPARE(palette[18], QRgb(0xffff0000));
    QCOMPARE(palette[254], palette[254 - 17]);
    QCOMPARE(palette[255], QRgb(0xffd2d2d2));
}

void tst_QVeltapTouchData::readDataFromDepthFillsTheGrid()
{
    QImageUShort image = depthImage(320, 240, 1000);
    image.setPixel(160, 120, 40000);
    image.setPixel(0, 0, 1000);
    MemoryReader reader(image);

    const QVeltapTouchData frame =
        QVeltapTouchData::readDataFromDepth(QStringLiteral("any.png"), Field::INTEL, &reader);
    const QVeltapTouchData::FullDepth depth = frame.depth();
    QCOMPARE(depth.width, 320);
    QCOMPARE(depth.height, 240);
    QCOMPARE(depth.points.size(), 320 * 240 * 3);

    const int centre = (120 * 320 + 160) * 3;
    QCOMPARE(depth.points[centre], qint16(0));
    QCOMPARE(depth.points[centre + 1], qint16(0));
    QCOMPARE(depth.points[centre + 2], qint16(-25536));
    // (-712.69, 534.52) truncated toward zero
    QCOMPARE(depth.points[0], qint16(-712));
    QCOMPARE(depth.points[1], qint16(534));
    QCOMPARE(depth.points[2], qint16(1000));
    QVERIFY(frame.fingerData().isEmpty());
    QCOMPARE(frame.timestamp(), qint64(0));
}

void tst_QVeltapTouchData::readDataFromDepthSaturatesFarCoordinates()
{
    // LEAP's wide view puts column 0 at x = -2.246 z: beyond z ~14590 that
    // leaves 16 bits; it must stay at the far left, not wrap to the right
    MemoryReader reader(depthImage(640, 480, 20000));
    const QVeltapTouchData::FullDepth depth =
        QVeltapTouchData::readDataFromDepth(QString(), Field::LEAP, &reader).depth();
    QCOMPARE(depth.points[0], qint16(-32768));
    // 240 * 20000 * 2 tan(57.5 deg) / 480 = 31393.7, still inside
    QCOMPARE(depth.points[1], qint16(31393));
    const int lastPixel = (480 * 640 - 1) * 3;
    QCOMPARE(depth.points[lastPixel], qint16(32767));
    QVERIFY(depth.points[lastPixel + 1] < 0);
}

void tst_QVeltapTouchData::readDataFromDepthFailures()
{
    // no reader given and none registered
    QTest::ignoreMessage(QtWarningMsg, "Could not create pngReader");
    QCOMPARE(QVeltapTouchData::readDataFromDepth(QStringLiteral("a.png"), Field::INTEL, nullptr)
                 .depth()
                 .width,
             0);

    // the registered reader cannot read the file
    QVERIFY(huxAbstractProcessFactory::instance()->registerProcess(
        QStringLiteral("cvPng16Reader"), [] { return new MemoryReader(MemoryReader::s_image); }));
    QTest::ignoreMessage(QtWarningMsg, "Unable to read depth from  \"/missing/depth.png\"");
    const QVeltapTouchData failed = QVeltapTouchData::readDataFromDepth(
        QStringLiteral("/missing/depth.png"), Field::INTEL, nullptr);
    QCOMPARE(failed.depth().width, 0);
    QCOMPARE(failed.depth().height, 0);

    // and reads once there is something to read
    MemoryReader::s_image = depthImage(32, 16, 5);
    const QVeltapTouchData read =
        QVeltapTouchData::readDataFromDepth(QStringLiteral("b.png"), Field::FOGALE, nullptr);
    QCOMPARE(read.depth().width, 32);
    QCOMPARE(read.depth().points[0], qint16(-80)); // (0 - 16) * 5 with factor 1
}

void tst_QVeltapTouchData::readDataFromDepthKeepsTheCallersReader()
{
    // a reader nobody retained stays its owner's; a retained one keeps its count
    MemoryReader plain(depthImage(2, 2, 1));
    QCOMPARE(QVeltapTouchData::readDataFromDepth(QString(), Field::FOGALE, &plain).depth().width,
             2);
    QCOMPARE(plain.referenceCount(), 0);

    auto *shared = new MemoryReader(depthImage(2, 2, 1));
    shared->retain();
    QVeltapTouchData::readDataFromDepth(QString(), Field::FOGALE, shared);
    QCOMPARE(shared->referenceCount(), 1);
    shared->release();
}

void tst_QVeltapTouchData::fingerDebugText_data()
{
    QTest::addColumn<int>("pose");
    QTest::addColumn<QString>("poseText");
    QTest::newRow("named pose") << int(QVeltapTouchData::OpenHorizontal) << "\"OpenHorizontal\"";
    // a producer may report a pose this library has no name for
    QTest::newRow("unnamed pose") << -7 << "\"[Unknown]\"";
}

void tst_QVeltapTouchData::fingerDebugText()
{
    QFETCH(int, pose);
    QFETCH(QString, poseText);
    Finger finger;
    finger.fingerTip = QVector3D(1, 2, 3);
    finger.handBarycenter = QVector3D(4, 5, 6);
    finger.handPose = QVeltapTouchData::HandPose(pose);
    finger.swipeDirection = 1;
    QString text;
    QDebug(&text) << finger << "next";
    QCOMPARE(text,
             QStringLiteral("finger tip:QVector3D(1, 2, 3), hand barycenter:QVector3D(4, 5, 6), "
                            "hand pose:")
                 + poseText
                 + QStringLiteral(", hand speed:QVector3D(0, 0, 0), swipe direction:1 next "));
}

QTEST_GUILESS_MAIN(tst_QVeltapTouchData)
#include "tst_QVeltapTouchData.moc"
