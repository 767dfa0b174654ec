#include "QImageUShort.h"
#include "QSkeletonData.h"
#include "QSkeletonDepthMapInvertFilter.h"
#include "QSkeletonDepthMapThresholdFilter.h"

#include <QTest>
#include <memory>

namespace {
QSkeletonData frameFrom(QSkeletonData::Source source)
{
    QSkeletonData data;
    data.setSource(source);
    return data;
}

// threshold < 0 selects the invert filter
std::unique_ptr<QSkeletonDepthMapFilter> makeFilter(int threshold)
{
    if (threshold < 0)
        return std::make_unique<QSkeletonDepthMapInvertFilter>();
    auto filter = std::make_unique<QSkeletonDepthMapThresholdFilter>();
    filter->setThreshold(static_cast<unsigned short>(threshold));
    return filter;
}
// runs a filter's table through the base class's table passes
template<typename Filter> class TableFilter : public Filter
{
public:
    int byTable(const QImageUShort &input, QImageUShort &output, bool ms) const
    {
        return ms ? this->applyToPlayerDepths(input, output) : this->applyToDepths(input, output);
    }
};
} // namespace

class tst_QSkeletonDepthMapFilter : public QObject
{
    Q_OBJECT
private slots:
    void mapsPixels_data();
    void mapsPixels();
    void newThresholdFilterSendsEveryReadingFar();
    void computedPassesMatchTheTables_data();
    void computedPassesMatchTheTables();
    void everyLengthMatchesTheTable_data();
    void everyLengthMatchesTheTable();
    void refusesNullInputAndUnknownSource();
    void sizesOutputFromInput_data();
    void sizesOutputFromInput();
};

void tst_QSkeletonDepthMapFilter::mapsPixels_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("pixel");
    QTest::addColumn<int>("expected");

    const int invert = -1;
    QTest::newRow("threshold 800: 799 is near") << 800 << 0 << 799 << 1;
    QTest::newRow("threshold 800: 1 is near") << 800 << 0 << 1 << 1;
    QTest::newRow("threshold 800: 800 is far") << 800 << 0 << 800 << 8191;
    QTest::newRow("threshold: no reading stays 0") << 800 << 0 << 0 << 0;
    QTest::newRow("threshold: 8192 is far") << 800 << 0 << 8192 << 8191;
    QTest::newRow("threshold: 65535 is far") << 800 << 0 << 65535 << 8191;
    QTest::newRow("invert: 1 becomes 8191") << invert << 0 << 1 << 8191;
    QTest::newRow("invert: 8191 becomes 1") << invert << 0 << 8191 << 1;
    QTest::newRow("invert: 0 stays 0") << invert << 0 << 0 << 0;
    QTest::newRow("invert: 60000 reads as 8191") << invert << 0 << 60000 << 1;
    QTest::newRow("MS threshold 1200: depth 1000 player 0") << 1200 << 1 << 0x1F40 << 1;
    QTest::newRow("MS threshold 1200: depth 1000 player 5") << 1200 << 1 << 0x1F45 << 1;
    QTest::newRow("MS threshold 1000: depth 1000 player 5") << 1000 << 1 << 0x1F45 << 8191;
    QTest::newRow("MS invert: depth 1000 player 5") << invert << 1 << 0x1F45 << 7192;
    QTest::newRow("MS invert: largest pixel") << invert << 1 << 0xFFFF << 1;
}

void tst_QSkeletonDepthMapFilter::mapsPixels()
{
    QFETCH(int, threshold);
    QFETCH(int, source);
    QFETCH(int, pixel);
    QFETCH(int, expected);

    auto filter = makeFilter(threshold);
    QImageUShort input(3, 1);
    input.fill(static_cast<unsigned short>(pixel));
    QImageUShort output;
    QCOMPARE(filter->process(input, output, frameFrom(QSkeletonData::Source(source))), 0);
    QCOMPARE(output.size(), input.size());
    for (int x = 0; x < 3; ++x)
        QCOMPARE(int(output.pixel(x, 0)), expected);
}

void tst_QSkeletonDepthMapFilter::newThresholdFilterSendsEveryReadingFar()
{
    QSkeletonDepthMapThresholdFilter filter;
    QCOMPARE(int(filter.threshold()), 0);
    QImageUShort input(8192, 1);
    for (int x = 0; x < 8192; ++x)
        input.setPixel(x, 0, static_cast<unsigned short>(x));
    QImageUShort output;
    QCOMPARE(filter.process(input, output, frameFrom(QSkeletonData::ONI)), 0);
    QCOMPARE(int(output.pixel(0, 0)), 0);
    for (int x = 1; x < 8192; ++x)
        QCOMPARE(int(output.pixel(x, 0)), 8191);
}

void tst_QSkeletonDepthMapFilter::computedPassesMatchTheTables_data()
{
    QTest::addColumn<int>("threshold");
    QTest::addColumn<int>("source");
    for (const int source : { 0, 1 }) {
        const QByteArray path = source == 0 ? "ONI" : "MS";
        QTest::newRow(path + " invert") << -1 << source;
        for (const int threshold : { 0, 1, 800, 8191, 8192, 65535 })
            QTest::newRow(path + " threshold " + QByteArray::number(threshold))
                << threshold << source;
    }
}

// the filters compute their table's values; every 16-bit pixel must agree
void tst_QSkeletonDepthMapFilter::computedPassesMatchTheTables()
{
    QFETCH(int, threshold);
    QFETCH(int, source);

    QImageUShort input(256, 256);
    for (int i = 0; i < 65536; ++i)
        input.bits()[i] = static_cast<unsigned short>(i);
    QImageUShort computed;
    QImageUShort tabled;
    if (threshold < 0) {
        TableFilter<QSkeletonDepthMapInvertFilter> filter;
        QCOMPARE(filter.process(input, computed, frameFrom(QSkeletonData::Source(source))), 0);
        QCOMPARE(filter.byTable(input, tabled, source == 1), 0);
    } else {
        TableFilter<QSkeletonDepthMapThresholdFilter> filter;
        filter.setThreshold(static_cast<unsigned short>(threshold));
        QCOMPARE(filter.process(input, computed, frameFrom(QSkeletonData::Source(source))), 0);
        QCOMPARE(filter.byTable(input, tabled, source == 1), 0);
    }
    for (int i = 0; i < 65536; ++i)
        QVERIFY2(computed.constBits()[i] == tabled.constBits()[i], qPrintable(QString::number(i)));
}

void tst_QSkeletonDepthMapFilter::everyLengthMatchesTheTable_data()
{
    computedPassesMatchTheTables_data();
}

// The passes run as a vector loop where the processor allows and finish
// the pixels that do not fill a vector one by one: for every length of a
// few vectors, the boundary values in every position must come out as the
// table has them.
void tst_QSkeletonDepthMapFilter::everyLengthMatchesTheTable()
{
    QFETCH(int, threshold);
    QFETCH(int, source);

    const unsigned short values[] = { 0,    1,    799,  800,    801,    1199,  1200,
                                      8191, 8192, 8193, 0x1F40, 0x1F45, 65535, 65534 };
    const int valueCount = int(sizeof values / sizeof values[0]);
    TableFilter<QSkeletonDepthMapThresholdFilter> thresholdFilter;
    TableFilter<QSkeletonDepthMapInvertFilter> invertFilter;
    if (threshold >= 0)
        thresholdFilter.setThreshold(static_cast<unsigned short>(threshold));
    for (int length = 1; length <= 100; ++length) {
        QImageUShort input(length, 1);
        for (int x = 0; x < length; ++x)
            input.setPixel(x, 0, values[(x + length) % valueCount]);
        QImageUShort computed;
        QImageUShort tabled;
        const QSkeletonData frame = frameFrom(QSkeletonData::Source(source));
        if (threshold < 0) {
            QCOMPARE(invertFilter.process(input, computed, frame), 0);
            QCOMPARE(invertFilter.byTable(input, tabled, source == 1), 0);
        } else {
            QCOMPARE(thresholdFilter.process(input, computed, frame), 0);
            QCOMPARE(thresholdFilter.byTable(input, tabled, source == 1), 0);
        }
        for (int x = 0; x < length; ++x)
            QVERIFY2(computed.pixel(x, 0) == tabled.pixel(x, 0),
                     qPrintable(QStringLiteral("length %1, pixel %2").arg(length).arg(x)));
    }
}

void tst_QSkeletonDepthMapFilter::refusesNullInputAndUnknownSource()
{
    QSkeletonDepthMapInvertFilter filter;
    QImageUShort output(2, 2);
    output.fill(7);
    QCOMPARE(filter.process(QImageUShort(), output, frameFrom(QSkeletonData::ONI)), -1);

    QImageUShort input(2, 2);
    input.fill(100);
    QTest::ignoreMessage(QtWarningMsg, "Unrecognized skeleton provider");
    QCOMPARE(filter.process(input, output, frameFrom(QSkeletonData::UnknownSource)), -1);
    QCOMPARE(output.pixel(1, 1), 7);
}

void tst_QSkeletonDepthMapFilter::sizesOutputFromInput_data()
{
    QTest::addColumn<QSize>("outputSize");
    QTest::addColumn<bool>("sharesInput");

    QTest::newRow("null output") << QSize() << false;
    QTest::newRow("smaller output") << QSize(2, 2) << false;
    QTest::newRow("same pixel count, other shape") << QSize(8, 3) << false;
    QTest::newRow("larger output") << QSize(40, 40) << false;
    QTest::newRow("output shares the input's pixels") << QSize(6, 4) << true;
}

void tst_QSkeletonDepthMapFilter::sizesOutputFromInput()
{
    QFETCH(QSize, outputSize);
    QFETCH(bool, sharesInput);

    QImageUShort input(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            input.setPixel(x, y, static_cast<unsigned short>(1 + x + 6 * y));
    const QImageUShort original = QImageUShort::fromBinaryData(input.constBits(), 6, 4);
    QImageUShort output = sharesInput ? input : QImageUShort(outputSize);
    if (!sharesInput && !output.isNull())
        output.fill(1);

    QSkeletonDepthMapInvertFilter filter;
    QCOMPARE(filter.process(input, output, frameFrom(QSkeletonData::ONI)), 0);
    QCOMPARE(output.size(), QSize(6, 4));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            QCOMPARE(int(output.pixel(x, y)), 8192 - (1 + x + 6 * y));
    QCOMPARE(input, original);
}

QTEST_GUILESS_MAIN(tst_QSkeletonDepthMapFilter)
#include "tst_QSkeletonDepthMapFilter.moc"
