#include "huxImageBufferHandOver.h"
#include "huxSharedImageBuffer.h"

#include <QtTest>

#include <cstring>

namespace {

struct picture
{
    QSize size;
    uchar fill;
    QSize windowSize;
};

void write(huxImageBufferHandOver &handOver, const picture &p)
{
    std::memset(handOver.prepare(p.size), p.fill,
                std::size_t(p.size.width() * p.size.height() * 4));
}

} // namespace

Q_DECLARE_METATYPE(picture)

/*!
 * The decoder's side of the image hand-over: which pictures go into the
 * record, and that the record never sees a picture being written.
 */
class tst_huxImageBufferHandOver : public QObject
{
    Q_OBJECT
private slots:
    void numbersOnlyNewPictures_data();
    void numbersOnlyNewPictures();
    void pictureBeingWrittenStaysOutOfTheRecord();
    void recordWrittenByAnotherTakesThePicture();
};

void tst_huxImageBufferHandOver::numbersOnlyNewPictures_data()
{
    QTest::addColumn<QList<picture>>("pictures");
    QTest::addColumn<QList<quint64>>("numbers"); // the record's after each hand-over

    const QSize size(8, 4);
    const QSize window(8, 3);
    QTest::newRow("first picture")
        << QList<picture> { { size, 1, window } } << QList<quint64> { 1 };
    QTest::newRow("same pixels again")
        << QList<picture> { { size, 1, window }, { size, 1, window }, { size, 1, window } }
        << QList<quint64> { 1, 1, 1 };
    QTest::newRow("other pixels") << QList<picture> {
        { size, 1, window }, { size, 2, window }, { size, 1, window }
    } << QList<quint64> { 1, 2, 3 };
    QTest::newRow("same pixels, other served window")
        << QList<picture> { { size, 1, window }, { size, 1, size } } << QList<quint64> { 1, 2 };
    // as many bytes, all alike, in rows of another length
    QTest::newRow("same bytes, other size")
        << QList<picture> { { size, 1, window }, { QSize(4, 8), 1, window } }
        << QList<quint64> { 1, 2 };
}

void tst_huxImageBufferHandOver::numbersOnlyNewPictures()
{
    QFETCH(QList<picture>, pictures);
    QFETCH(QList<quint64>, numbers);

    huxSharedImageBuffer record;
    huxImageBufferHandOver handOver(&record);
    quint32 frameId = 100;
    quint32 pictureFrame = 0;
    for (int i = 0; i < pictures.size(); ++i) {
        const picture &p = pictures.at(i);
        write(handOver, p);
        const quint64 before = record.pictureNumber;
        QCOMPARE(handOver.handOver(p.windowSize, ++frameId), numbers.at(i) != before);
        if (numbers.at(i) != before)
            pictureFrame = frameId;
        QMutexLocker locker(&record.mutex);
        QCOMPARE(record.pictureNumber, numbers.at(i));
        QCOMPARE(record.imageSize, p.size);
        QCOMPARE(record.windowSize, p.windowSize);
        QCOMPARE(record.pixels, QByteArray(p.size.width() * p.size.height() * 4, char(p.fill)));
        // the record keeps the frame its picture came in
        QCOMPARE(record.frameId, pictureFrame);
    }
}

void tst_huxImageBufferHandOver::pictureBeingWrittenStaysOutOfTheRecord()
{
    huxSharedImageBuffer record;
    huxImageBufferHandOver handOver(&record);
    const QSize size(8, 4);
    for (uchar fill = 1; fill <= 3; ++fill) {
        write(handOver, { size, fill, size });
        QVERIFY(handOver.handOver(size, fill));
        // the next picture goes into another buffer than the record's
        write(handOver, { size, uchar(fill + 100), size });
        QCOMPARE(record.pixels, QByteArray(size.width() * size.height() * 4, char(fill)));
    }
}

void tst_huxImageBufferHandOver::recordWrittenByAnotherTakesThePicture()
{
    huxSharedImageBuffer record;
    huxImageBufferHandOver handOver(&record);
    const QSize size(8, 4);
    write(handOver, { size, 1, size });
    QVERIFY(handOver.handOver(size, 1));
    {
        QMutexLocker locker(&record.mutex);
        record.pixels.fill(char(9));
    }
    write(handOver, { size, 1, size });
    QVERIFY(handOver.handOver(size, 2));
    QCOMPARE(record.pixels, QByteArray(size.width() * size.height() * 4, char(1)));
    QCOMPARE(record.pictureNumber, quint64(2));
}

QTEST_MAIN(tst_huxImageBufferHandOver)
#include "tst_huxImageBufferHandOver.moc"
