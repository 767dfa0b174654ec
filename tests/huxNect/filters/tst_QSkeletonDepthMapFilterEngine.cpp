#include "QImageUShort.h"
#include "QSkeletonData.h"
#include "QSkeletonDepthMapFilterEngine.h"
#include "QSkeletonDepthMapInvertFilter.h"
#include "QSkeletonDepthMapThresholdFilter.h"
#include "huxSyntheticUser.h"

#include <QColor>
#include <QTest>

namespace {
// A filter that copies its input and answers with a chosen result,
// counting its calls.
class ScriptedFilter : public QSkeletonDepthMapFilter
{
public:
    explicit ScriptedFilter(int result)
        : m_result(result)
    { }
    int processONI(const QImageUShort &input, QImageUShort &output, const QSkeletonData &) override
    {
        ++calls;
        output = QImageUShort::fromBinaryData(input.constBits(), input.width(), input.height());
        return m_result;
    }
    int processMS(const QImageUShort &input, QImageUShort &output,
                  const QSkeletonData &data) override
    {
        return processONI(input, output, data);
    }
    int calls = 0;

private:
    int m_result;
};

QImageUShort imageOf(const QSize &size, unsigned short value)
{
    QImageUShort image(size);
    image.fill(value);
    return image;
}

QSkeletonData frame(QSkeletonData::Source source, int id, const QImageUShort &depth,
                    const QImageUShort &users = QImageUShort())
{
    QSkeletonData data;
    data.setSource(source);
    data.setId(id);
    data.setDepthMap(depth);
    data.setUserMap(users);
    return data;
}

bool isTransparent(const QImage &image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != 0)
                return false;
    return true;
}
} // namespace

class tst_QSkeletonDepthMapFilterEngine : public QObject
{
    Q_OBJECT
private slots:
    void keepsEachFilterOnce();
    void withoutFiltersLeavesOutputAlone();
    void chainStopsAtFirstFailure();
    void chainFeedsEachFilterThePreviousResult_data();
    void chainFeedsEachFilterThePreviousResult();
    void outputCopyKeepsItsPixels();
    void colouredPixel_data();
    void colouredPixel();
    void mismatchedMapsGiveTransparentImage_data();
    void mismatchedMapsGiveTransparentImage();
    void followsANewShapeWithTheSamePixelCount();
    void thresholdSilhouetteOfASyntheticUser();
};

void tst_QSkeletonDepthMapFilterEngine::keepsEachFilterOnce()
{
    QSkeletonDepthMapInvertFilter a;
    QSkeletonDepthMapThresholdFilter b;
    QSkeletonDepthMapFilterEngine engine;
    engine.addFilter(&a);
    engine.addFilter(&b);
    engine.addFilter(&a);
    QCOMPARE(engine.filters(), (QList<QSkeletonDepthMapFilter *> { &a, &b }));
    engine.removeFilter(&a);
    QCOMPARE(engine.filters(), QList<QSkeletonDepthMapFilter *> { &b });
    engine.removeAllFilters();
    QVERIFY(engine.filters().isEmpty());
}

void tst_QSkeletonDepthMapFilterEngine::withoutFiltersLeavesOutputAlone()
{
    QSkeletonDepthMapFilterEngine engine;
    QSkeletonDepthMapInvertFilter invert;
    engine.addFilter(&invert);
    const QSkeletonData data = frame(QSkeletonData::ONI, 1, imageOf({ 4, 3 }, 100));
    QCOMPARE(engine.process(data), 0);
    engine.removeAllFilters();
    QCOMPARE(engine.process(frame(QSkeletonData::ONI, 1, imageOf({ 5, 5 }, 9))), -1);
    QCOMPARE(engine.output().size(), QSize(4, 3));
    QCOMPARE(int(engine.output().pixel(2, 2)), 8092);
}

void tst_QSkeletonDepthMapFilterEngine::chainStopsAtFirstFailure()
{
    ScriptedFilter failing(3);
    ScriptedFilter second(0);
    QSkeletonDepthMapFilterEngine engine;
    engine.addFilter(&failing);
    engine.addFilter(&second);
    QCOMPARE(engine.process(frame(QSkeletonData::ONI, 1, imageOf({ 2, 2 }, 5))), 3);
    QCOMPARE(failing.calls, 1);
    QCOMPARE(second.calls, 0);

    // a null depth map fails the first filter the same way
    QSkeletonDepthMapInvertFilter invert;
    engine.removeAllFilters();
    engine.addFilter(&invert);
    engine.addFilter(&second);
    QCOMPARE(engine.process(frame(QSkeletonData::ONI, 1, QImageUShort())), -1);
    QCOMPARE(second.calls, 0);
}

void tst_QSkeletonDepthMapFilterEngine::chainFeedsEachFilterThePreviousResult_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("pixel");
    QTest::addColumn<int>("expected");

    QTest::newRow("ONI: two inversions give the depth back") << 0 << 1234 << 1234;
    QTest::newRow("ONI: depth 1") << 0 << 1 << 1;
    QTest::newRow("ONI: depth 8191") << 0 << 8191 << 8191;
    // the second filter drops the player bits of the first one's result too
    QTest::newRow("MS: depth 1000 player 5") << 1 << 0x1F45 << 8192 - ((8192 - 1000) >> 3);
}

void tst_QSkeletonDepthMapFilterEngine::chainFeedsEachFilterThePreviousResult()
{
    QFETCH(int, source);
    QFETCH(int, pixel);
    QFETCH(int, expected);

    QSkeletonDepthMapInvertFilter first;
    QSkeletonDepthMapInvertFilter second;
    QSkeletonDepthMapFilterEngine engine;
    engine.addFilter(&first);
    engine.addFilter(&second);
    const QImageUShort depth = imageOf({ 3, 2 }, static_cast<unsigned short>(pixel));
    const QSkeletonData data = frame(QSkeletonData::Source(source), 1, depth);
    // twice: the second run reuses the buffers of the first
    for (int run = 0; run < 2; ++run) {
        QCOMPARE(engine.process(data), 0);
        QCOMPARE(engine.output(), imageOf({ 3, 2 }, static_cast<unsigned short>(expected)));
    }
    QCOMPARE(data.depthMap(), imageOf({ 3, 2 }, static_cast<unsigned short>(pixel)));
}

void tst_QSkeletonDepthMapFilterEngine::outputCopyKeepsItsPixels()
{
    QSkeletonDepthMapInvertFilter invert;
    QSkeletonDepthMapFilterEngine engine;
    engine.addFilter(&invert);
    QCOMPARE(engine.process(frame(QSkeletonData::ONI, 1, imageOf({ 4, 4 }, 1000))), 0);
    const QImageUShort kept = engine.output();
    QCOMPARE(engine.process(frame(QSkeletonData::ONI, 1, imageOf({ 4, 4 }, 2000))), 0);
    QCOMPARE(kept, imageOf({ 4, 4 }, 7192));
    QCOMPARE(engine.output(), imageOf({ 4, 4 }, 6192));

    const QColor colour(10, 20, 30, 255);
    const QImage picture = engine.createDepthImage(
        imageOf({ 4, 4 }, 1),
        frame(QSkeletonData::ONI, 1, imageOf({ 4, 4 }, 1), imageOf({ 4, 4 }, 1)), colour);
    const QImage nextPicture = engine.createDepthImage(
        imageOf({ 4, 4 }, 1),
        frame(QSkeletonData::ONI, 1, imageOf({ 4, 4 }, 1), imageOf({ 4, 4 }, 0)), colour);
    QCOMPARE(picture.pixel(0, 0), qRgba(10, 20, 30, 255));
    QCOMPARE(nextPicture.pixel(0, 0), 0u);
}

void tst_QSkeletonDepthMapFilterEngine::colouredPixel_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("label"); // user-map label (ONI) or player bits (MS)
    QTest::addColumn<int>("depth");
    QTest::addColumn<QRgb>("expected");

    const QRgb none = 0;
    QTest::newRow("ONI depth 1: full alpha") << 0 << 3 << 3 << 1 << qRgba(200, 100, 50, 128);
    QTest::newRow("ONI depth 2: grey 254") << 0 << 3 << 3 << 2 << qRgba(200, 100, 50, 127);
    QTest::newRow("ONI depth 8191: grey 0") << 0 << 3 << 3 << 8191 << qRgba(200, 100, 50, 0);
    QTest::newRow("ONI depth 20000 reads as 8191")
        << 0 << 3 << 3 << 20000 << qRgba(200, 100, 50, 0);
    QTest::newRow("ONI depth 0") << 0 << 3 << 3 << 0 << qRgba(200, 100, 50, 0);
    QTest::newRow("ONI other user") << 0 << 3 << 2 << 1 << none;
    QTest::newRow("ONI id 0 colours nobody") << 0 << 0 << 0 << 1 << none;
    QTest::newRow("ONI id 8 colours nobody") << 0 << 8 << 8 << 1 << none;
    QTest::newRow("ONI label 9 is transparent") << 0 << 1 << 9 << 1 << none;
    QTest::newRow("ONI label 65535 is transparent") << 0 << 7 << 65535 << 1 << none;
    QTest::newRow("MS id 6 colours player 7") << 1 << 6 << 7 << 1 << qRgba(200, 100, 50, 128);
    QTest::newRow("MS id 6 leaves player 6") << 1 << 6 << 6 << 1 << none;
    QTest::newRow("MS id 7 colours nobody") << 1 << 7 << 0 << 1 << none;
    QTest::newRow("MS id -1 colours nobody") << 1 << -1 << 0 << 1 << none;
    QTest::newRow("unknown source takes the MS path")
        << 2 << 0 << 1 << 1 << qRgba(200, 100, 50, 128);
}

void tst_QSkeletonDepthMapFilterEngine::colouredPixel()
{
    QFETCH(int, source);
    QFETCH(int, id);
    QFETCH(int, label);
    QFETCH(int, depth);
    QFETCH(QRgb, expected);

    const QSize size(2, 2);
    const bool ms = source != QSkeletonData::ONI;
    const QImageUShort raw =
        imageOf(size, static_cast<unsigned short>(ms ? (1000 << 3) | label : 1000));
    const QImageUShort users = imageOf(size, static_cast<unsigned short>(label));
    const QSkeletonData data = frame(QSkeletonData::Source(source), id, raw, users);
    QSkeletonDepthMapFilterEngine engine;
    const QImage image = engine.createDepthImage(imageOf(size, static_cast<unsigned short>(depth)),
                                                 data, QColor(200, 100, 50, 128));
    QCOMPARE(image.format(), QImage::Format_ARGB32);
    QCOMPARE(image.size(), size);
    QCOMPARE(image.pixel(1, 1), expected);
}

void tst_QSkeletonDepthMapFilterEngine::mismatchedMapsGiveTransparentImage_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<QSize>("depthSize");
    QTest::addColumn<QSize>("userSize");

    QTest::newRow("ONI without user map") << 0 << QSize(8, 6) << QSize();
    QTest::newRow("ONI smaller user map") << 0 << QSize(8, 6) << QSize(4, 3);
    QTest::newRow("ONI user map of another shape") << 0 << QSize(8, 6) << QSize(6, 8);
    QTest::newRow("ONI smaller depth image") << 0 << QSize(2, 2) << QSize(8, 6);
    QTest::newRow("ONI null depth image") << 0 << QSize() << QSize(8, 6);
    QTest::newRow("MS smaller depth image") << 1 << QSize(4, 3) << QSize();
    QTest::newRow("MS null depth image") << 1 << QSize() << QSize();
}

void tst_QSkeletonDepthMapFilterEngine::mismatchedMapsGiveTransparentImage()
{
    QFETCH(int, source);
    QFETCH(QSize, depthSize);
    QFETCH(QSize, userSize);

    const bool ms = source != QSkeletonData::ONI;
    const QSkeletonData data =
        frame(QSkeletonData::Source(source), 1, imageOf({ 8, 6 }, ms ? (500 << 3) | 2 : 500),
              userSize.isValid() ? imageOf(userSize, 1) : QImageUShort());
    const QImageUShort depth = depthSize.isValid() ? imageOf(depthSize, 1) : QImageUShort();
    QSkeletonDepthMapFilterEngine engine;
    const QImage image = engine.createDepthImage(depth, data, Qt::red);
    QCOMPARE(image.size(), QSize(8, 6));
    QVERIFY(isTransparent(image));

    // a frame without a depth map gives no picture at all on a new engine
    QSkeletonDepthMapFilterEngine fresh;
    QVERIFY(fresh
                .createDepthImage(depth, frame(QSkeletonData::Source(source), 1, QImageUShort()),
                                  Qt::red)
                .isNull());
}

void tst_QSkeletonDepthMapFilterEngine::followsANewShapeWithTheSamePixelCount()
{
    QSkeletonDepthMapInvertFilter invert;
    QSkeletonDepthMapFilterEngine engine;
    engine.addFilter(&invert);
    QCOMPARE(engine.process(frame(QSkeletonData::ONI, 1, imageOf({ 6, 2 }, 1))), 0);
    const QSkeletonData tall =
        frame(QSkeletonData::ONI, 1, imageOf({ 2, 6 }, 8191), imageOf({ 2, 6 }, 1));
    QCOMPARE(engine.process(tall), 0);
    QCOMPARE(engine.output().size(), QSize(2, 6));
    const QImage image = engine.createDepthImageFromOutput(tall, QColor(0, 0, 255));
    QCOMPARE(image.size(), QSize(2, 6));
    QCOMPARE(image.pixel(1, 5), qRgba(0, 0, 255, 255));
}

void tst_QSkeletonDepthMapFilterEngine::thresholdSilhouetteOfASyntheticUser()
{
    huxSyntheticUser user(2);
    QSkeletonData data = user.nextFrame();
    data.setSource(QSkeletonData::ONI);
    const QImageUShort labels = data.userMap();

    QSkeletonDepthMapThresholdFilter threshold;
    threshold.setThreshold(huxSyntheticUser::backgroundDepth);
    QSkeletonDepthMapFilterEngine engine;
    engine.addFilter(&threshold);
    QCOMPARE(engine.process(data), 0);
    const QImage image = engine.createDepthImageFromOutput(data, QColor(70, 130, 180));

    int userPixels = 0;
    for (int y = 0; y < labels.height(); ++y) {
        for (int x = 0; x < labels.width(); ++x) {
            const bool isUser = labels.pixel(x, y) == 2;
            userPixels += isUser ? 1 : 0;
            QCOMPARE(image.pixel(x, y), isUser ? qRgba(70, 130, 180, 255) : 0u);
        }
    }
    QVERIFY(userPixels > 0);
}

QTEST_GUILESS_MAIN(tst_QSkeletonDepthMapFilterEngine)
#include "tst_QSkeletonDepthMapFilterEngine.moc"
