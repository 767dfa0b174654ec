#include "huxDicomInput.h"

#include <QBuffer>
#include <QTest>

#include <zlib.h>

// The chunked reader of DICOM files against byte patterns and raw deflate
// data made by zlib's own deflater.
class tst_huxDicomInput : public QObject
{
    Q_OBJECT
private slots:
    void readsAcrossChunks();
    void deliversNoMoreThanItsBound_data();
    void deliversNoMoreThanItsBound();
    void inflatesTheRest();
    void inflatesNoMoreThanItsBound();
    void readsNoMoreStoredBytesThanItsBound();
    void damagedDeflateDataFails();
    void deflateDataCutShortFails();
};

// bytes that differ from one position to the next
static QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + i / 251) & 0xff);
    return bytes;
}

// raw deflate data (no zlib header), as the deflated transfer syntax holds
static QByteArray deflated(const QByteArray &data)
{
    z_stream stream {};
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray out(int(deflateBound(&stream, uLong(data.size()))), Qt::Uninitialized);
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = uInt(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(int(stream.total_out));
    deflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

void tst_huxDicomInput::readsAcrossChunks()
{
    const QByteArray bytes = pattern(300 * 1024); // several of the reader's chunks
    QBuffer device;
    device.setData(bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    huxDicomInput input(&device, 10 << 20);
    QByteArray read(70001, Qt::Uninitialized);
    QVERIFY(input.read(read.data(), 3));
    QCOMPARE(read.left(3), bytes.left(3));
    char peeked[2];
    QVERIFY(input.peek(peeked, 2));
    QCOMPARE(QByteArray(peeked, 2), bytes.mid(3, 2));
    QCOMPARE(input.position(), 3);
    QVERIFY(input.skip(100000));
    QVERIFY(input.read(read.data(), read.size()));
    QCOMPARE(read, bytes.mid(100003, read.size()));
    QCOMPARE(input.position(), 100003 + read.size());
    QVERIFY(!input.atEnd());
    QVERIFY(input.skip(bytes.size() - input.position()));
    QVERIFY(input.atEnd());
    QVERIFY(!input.read(peeked, 1));
    QVERIFY(input.errorString().isEmpty()); // the end is no error
}

void tst_huxDicomInput::deliversNoMoreThanItsBound_data()
{
    QTest::addColumn<qint64>("bound");
    QTest::addColumn<bool>("readsAll");
    QTest::newRow("bound at the file's size") << qint64(100000) << true;
    QTest::newRow("bound one byte short") << qint64(99999) << false;
}

void tst_huxDicomInput::deliversNoMoreThanItsBound()
{
    QFETCH(qint64, bound);
    QFETCH(bool, readsAll);
    QBuffer device;
    device.setData(pattern(100000));
    QVERIFY(device.open(QIODevice::ReadOnly));
    huxDicomInput input(&device, bound);
    QVERIFY(input.skip(99999));
    char last;
    QCOMPARE(input.read(&last, 1), readsAll);
    QCOMPARE(input.errorString().contains("more than"), !readsAll);
    QCOMPARE(input.position(), readsAll ? 100000 : 99999);
}

void tst_huxDicomInput::inflatesTheRest()
{
    const QByteArray data = pattern(500 * 1024);
    QBuffer device;
    device.setData("STORED" + deflated(data));
    QVERIFY(device.open(QIODevice::ReadOnly));
    huxDicomInput input(&device, 10 << 20);
    char stored[6];
    QVERIFY(input.read(stored, 6));
    QCOMPARE(QByteArray(stored, 6), QByteArray("STORED"));
    QVERIFY(input.startInflating());
    QByteArray inflated(data.size(), Qt::Uninitialized);
    QVERIFY(input.read(inflated.data(), 1));
    QVERIFY(input.read(inflated.data() + 1, inflated.size() - 1));
    QCOMPARE(inflated, data);
    QCOMPARE(input.position(), 6 + data.size()); // stored bytes, then inflated ones
    QVERIFY(input.atEnd());
}

void tst_huxDicomInput::inflatesNoMoreThanItsBound()
{
    // 1 MB of zeros in about a kilobyte
    QBuffer device;
    device.setData(deflated(QByteArray(1 << 20, '\0')));
    QVERIFY(device.size() < 4096);
    QVERIFY(device.open(QIODevice::ReadOnly));
    huxDicomInput input(&device, 100000);
    QVERIFY(input.startInflating());
    QVERIFY(input.skip(100000));
    QVERIFY(!input.skip(1));
    QVERIFY(input.errorString().contains("more than 100000 bytes"));
}

void tst_huxDicomInput::readsNoMoreStoredBytesThanItsBound()
{
    // 200,000 empty stored blocks (5 bytes each, nothing inflated), then a
    // final one holding "X": a million stored bytes for one inflated byte
    QByteArray data;
    for (int i = 0; i < 200000; ++i)
        data += QByteArray("\x00\x00\x00\xff\xff", 5);
    data += QByteArray("\x01\x01\x00\xfe\xffX", 6);
    QBuffer device;
    device.setData(data);
    QVERIFY(device.open(QIODevice::ReadOnly));
    huxDicomInput input(&device, 100000);
    QVERIFY(input.startInflating());
    char byte;
    QVERIFY(!input.read(&byte, 1));
    QVERIFY2(input.errorString().contains("more than 100000 bytes"),
             qPrintable(input.errorString()));
    QVERIFY(device.pos() <= 100001); // the rest of the file is never read
}

void tst_huxDicomInput::damagedDeflateDataFails()
{
    // a first block of the reserved type 3
    const QByteArray data = QByteArray("\x07") + pattern(1000);
    QBuffer device;
    device.setData(data);
    QVERIFY(device.open(QIODevice::ReadOnly));
    huxDicomInput input(&device, 10 << 20);
    QVERIFY(input.startInflating());
    QVERIFY(!input.skip(1));
    QVERIFY2(input.errorString().contains("damaged deflated data"),
             qPrintable(input.errorString()));
    QVERIFY(!input.atEnd());
}

// The last byte of a stream ends its last block: without it every byte
// may inflate, yet the stream is not whole.
void tst_huxDicomInput::deflateDataCutShortFails()
{
    const QByteArray data = pattern(1000);
    QBuffer device;
    device.setData(deflated(data).chopped(1));
    QVERIFY(device.open(QIODevice::ReadOnly));
    huxDicomInput input(&device, 10 << 20);
    QVERIFY(input.startInflating());
    QByteArray inflated(data.size() + 1, Qt::Uninitialized);
    QVERIFY(!input.read(inflated.data(), inflated.size()));
    QVERIFY2(input.errorString().contains("ends before its last block"),
             qPrintable(input.errorString()));
    QVERIFY(!input.atEnd());
}

QTEST_GUILESS_MAIN(tst_huxDicomInput)
#include "tst_huxDicomInput.moc"
