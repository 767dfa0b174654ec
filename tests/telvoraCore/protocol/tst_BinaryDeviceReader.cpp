#include "protocolTestSupport.h"

#include "BinaryDeviceReader.h"
#include "BinaryDeviceWriter.h"

#include <QBuffer>
#include <QTest>

#include <cstring>

using namespace protocolTestSupport;

namespace {

enum class Scalar { Bool, Int8, UInt8, Int16, UInt16, Int, UInt, Int64, Float, Real };

bool writeScalar(BinaryDeviceWriter &writer, Scalar scalar, const QVariant &value)
{
    switch (scalar) {
    case Scalar::Bool:
        return writer.writeBool(value.toBool());
    case Scalar::Int8:
        return writer.writeInt8(qint8(value.toInt()));
    case Scalar::UInt8:
        return writer.writeUInt8(quint8(value.toUInt()));
    case Scalar::Int16:
        return writer.writeInt16(qint16(value.toInt()));
    case Scalar::UInt16:
        return writer.writeUInt16(quint16(value.toUInt()));
    case Scalar::Int:
        return writer.writeInt(value.toInt());
    case Scalar::UInt:
        return writer.writeUInt(value.toUInt());
    case Scalar::Int64:
        return writer.writeInt64(value.toLongLong());
    case Scalar::Float:
        return writer.writeFloat(value.toFloat());
    case Scalar::Real:
        return writer.writeReal(value.toDouble());
    }
    return false;
}

// Reads a scalar back into the QVariant type the table uses for it; signed
// 16-bit values come back unsigned and are stored into a short, as callers do.
QVariant readScalar(BinaryDeviceReader &reader, Scalar scalar, bool *ok)
{
    switch (scalar) {
    case Scalar::Bool:
        return reader.readBool(ok);
    case Scalar::Int8:
        return int(reader.readInt8(ok));
    case Scalar::UInt8:
        return uint(reader.readUInt8(ok));
    case Scalar::Int16:
        return int(short(reader.readInt16(ok)));
    case Scalar::UInt16:
        return uint(reader.readUInt16(ok));
    case Scalar::Int:
        return reader.readInt(ok);
    case Scalar::UInt:
        return reader.readUInt(ok);
    case Scalar::Int64:
        return reader.readInt64(ok);
    case Scalar::Float:
        return reader.readFloat(ok);
    case Scalar::Real:
        return reader.readReal(ok);
    }
    return QVariant();
}

// A device that accepts at most a fixed number of bytes per write.
class ShortWriteDevice : public QIODevice
{
public:
    explicit ShortWriteDevice(qint64 acceptedPerWrite)
        : m_acceptedPerWrite(acceptedPerWrite)
    {
        open(QIODevice::WriteOnly);
    }
    QByteArray written;
    QList<qint64> writeSizes; // as the writer handed them over

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        writeSizes.append(size);
        const qint64 accepted = qMin(size, m_acceptedPerWrite);
        written.append(data, int(accepted));
        return accepted;
    }

private:
    qint64 m_acceptedPerWrite;
};

} // namespace

Q_DECLARE_METATYPE(Scalar)

// BinaryDeviceReader on in-memory devices, and BinaryDeviceWriter that makes its input.
class tst_BinaryDeviceReader : public QObject
{
    Q_OBJECT

private slots:
    void scalarsMatchGoldenBytes_data();
    void scalarsMatchGoldenBytes();
    void budgetStopsReadingPastEnd();
    void budgetShorterThanValue();
    void partialValueWithoutWaiting();
    void zeroByteRead_data();
    void zeroByteRead();
    void anyNonZeroByteReadsTrue();
    void int16ComesBackUnsigned();
    void deviceErrorFailsRead();
    void shortWriteFails();
    void gatheredWriterHandsOverTogether_data();
    void gatheredWriterHandsOverTogether();
    void gatheredWriterFailsOnShortWrite();
};

void tst_BinaryDeviceReader::scalarsMatchGoldenBytes_data()
{
    QTest::addColumn<QByteArray>("vector");
    QTest::addColumn<Scalar>("scalar");
    QTest::addColumn<QVariant>("value");

    QTest::newRow("bool") << QByteArray("bool_true") << Scalar::Bool << QVariant(true);
    QTest::newRow("int8") << QByteArray("int8_minus_1") << Scalar::Int8 << QVariant(-1);
    QTest::newRow("uint8") << QByteArray("uint8_200") << Scalar::UInt8 << QVariant(200u);
    QTest::newRow("int16") << QByteArray("int16_minus_2") << Scalar::Int16 << QVariant(-2);
    QTest::newRow("uint16") << QByteArray("uint16_max") << Scalar::UInt16 << QVariant(65535u);
    QTest::newRow("int") << QByteArray("int_minus_123456") << Scalar::Int << QVariant(-123456);
    QTest::newRow("uint") << QByteArray("uint_4000000000") << Scalar::UInt << QVariant(4000000000u);
    QTest::newRow("int64") << QByteArray("int64_minus_2_pow_40") << Scalar::Int64
                           << QVariant(-(qint64(1) << 40));
    QTest::newRow("float") << QByteArray("float_1_5") << Scalar::Float << QVariant(1.5f);
    QTest::newRow("float -1") << QByteArray("float_minus_1") << Scalar::Float << QVariant(-1.0f);
    QTest::newRow("real") << QByteArray("real_minus_0_1") << Scalar::Real << QVariant(-0.1);
}

void tst_BinaryDeviceReader::scalarsMatchGoldenBytes()
{
    QFETCH(QByteArray, vector);
    QFETCH(Scalar, scalar);
    QFETCH(QVariant, value);
    const QByteArray golden = goldenVector(vector);

    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    BinaryDeviceWriter writer(&out, -1);
    QVERIFY(writeScalar(writer, scalar, value));
    QCOMPARE(bytes.toHex(), golden.toHex());

    QByteArray input = golden;
    QBuffer in(&input);
    in.open(QIODevice::ReadOnly);
    BinaryDeviceReader reader(&in, -1, -1);
    bool ok = false;
    QCOMPARE(readScalar(reader, scalar, &ok), value);
    QVERIFY(ok);
    QVERIFY(in.atEnd());
}

void tst_BinaryDeviceReader::budgetStopsReadingPastEnd()
{
    QByteArray bytes = QByteArray::fromHex("01020304050607080910");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryDeviceReader reader(&buffer, -1, -1);
    QCOMPARE(reader.remainingByteCount(), qint64(-1));
    reader.setRemainingByteCount(4);

    bool ok = false;
    QCOMPARE(reader.readInt(&ok), 0x04030201);
    QVERIFY(ok);
    QCOMPARE(reader.remainingByteCount(), qint64(0));

    QTest::ignoreMessage(QtWarningMsg, "Attempt to read past end of buffer");
    QCOMPARE(reader.readUInt8(&ok), quint8(0));
    QVERIFY(!ok);
    QCOMPARE(reader.remainingByteCount(), qint64(0));
    QCOMPARE(buffer.bytesAvailable(), qint64(6));
}

void tst_BinaryDeviceReader::budgetShorterThanValue()
{
    // the read stops at the budget; without waiting it fails before noticing
    // that the budget is spent
    QByteArray bytes = QByteArray::fromHex("aabbccddeeff");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryDeviceReader reader(&buffer, -1, -1);
    reader.setRemainingByteCount(2);

    bool ok = true;
    QCOMPARE(reader.readUInt(&ok), 0xbbaau);
    QVERIFY(!ok);
    QCOMPARE(reader.remainingByteCount(), qint64(0));
    QCOMPARE(buffer.pos(), qint64(2));
}

void tst_BinaryDeviceReader::partialValueWithoutWaiting()
{
    QByteArray bytes = QByteArray::fromHex("112233");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryDeviceReader reader(&buffer, -1, -1);

    bool ok = true;
    QCOMPARE(reader.readInt(&ok), 0x332211);
    QVERIFY(!ok);
    QVERIFY(buffer.atEnd());
}

void tst_BinaryDeviceReader::zeroByteRead_data()
{
    QTest::addColumn<qint64>("budget");
    QTest::addColumn<bool>("expected");
    QTest::newRow("unlimited") << qint64(-1) << true;
    QTest::newRow("budget left") << qint64(3) << true;
    QTest::newRow("budget spent") << qint64(0) << false;
}

void tst_BinaryDeviceReader::zeroByteRead()
{
    QFETCH(qint64, budget);
    QFETCH(bool, expected);
    QByteArray bytes("abc");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryDeviceReader reader(&buffer, -1, -1);
    reader.setRemainingByteCount(budget);

    if (!expected)
        QTest::ignoreMessage(QtWarningMsg, "Attempt to read past end of buffer");
    bool ok = !expected;
    QCOMPARE(reader.readBytes(0, &ok), QByteArray());
    QCOMPARE(ok, expected);
    QCOMPARE(reader.remainingByteCount(), budget);
}

void tst_BinaryDeviceReader::anyNonZeroByteReadsTrue()
{
    QByteArray bytes = QByteArray::fromHex("0200ff");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryDeviceReader reader(&buffer, -1, -1);
    bool ok = false;
    QCOMPARE(reader.readBool(&ok), true);
    QCOMPARE(reader.readBool(&ok), false);
    QCOMPARE(reader.readBool(&ok), true);
    QVERIFY(ok);
}

void tst_BinaryDeviceReader::int16ComesBackUnsigned()
{
    QByteArray bytes = goldenVector("int16_minus_2");
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    BinaryDeviceReader reader(&buffer, -1, -1);
    bool ok = false;
    QCOMPARE(reader.readInt16(&ok), quint16(0xfffe));
    QVERIFY(ok);
}

void tst_BinaryDeviceReader::deviceErrorFailsRead()
{
    QBuffer closed;
    BinaryDeviceReader reader(&closed, -1, 1000);
    QTest::ignoreMessage(QtWarningMsg, "QIODevice::read (QBuffer): device not open");
    bool ok = true;
    reader.readInt64(&ok);
    QVERIFY(!ok);
}

void tst_BinaryDeviceReader::shortWriteFails()
{
    ShortWriteDevice device(3);
    BinaryDeviceWriter writer(&device, -1);
    QVERIFY(writer.writeUInt16(0x0201));
    QVERIFY(!writer.writeInt(0x06050403));
    QVERIFY(!writer.writeBytes(QByteArray("abcd")));
    // what the device accepted stays written
    QCOMPARE(device.written, QByteArray::fromHex("0102030405616263"));
}

void tst_BinaryDeviceReader::gatheredWriterHandsOverTogether_data()
{
    QTest::addColumn<int>("leadingValues");
    QTest::addColumn<int>("blockSize");
    QTest::addColumn<int>("trailingValues");
    QTest::addColumn<QList<qint64>>("writeSizes");

    // values of 8 bytes; 64 of them fit in one hand-over
    QTest::newRow("values only") << 3 << -1 << 0 << QList<qint64> { 24 };
    QTest::newRow("values past the gathered room") << 9 << -1 << 0 << QList<qint64> { 64, 8 };
    QTest::newRow("header then payload") << 5 << 100000 << 0 << QList<qint64> { 40, 100000 };
    QTest::newRow("payload then values") << 0 << 100000 << 2 << QList<qint64> { 100000, 16 };
    QTest::newRow("small block gathered") << 2 << 10 << 1 << QList<qint64> { 34 };
    QTest::newRow("empty block") << 1 << 0 << 1 << QList<qint64> { 16 };
    QTest::newRow("block that fills the room") << 1 << 60 << 0 << QList<qint64> { 8, 60 };
}

void tst_BinaryDeviceReader::gatheredWriterHandsOverTogether()
{
    QFETCH(int, leadingValues);
    QFETCH(int, blockSize);
    QFETCH(int, trailingValues);
    QFETCH(QList<qint64>, writeSizes);
    QByteArray block(qMax(blockSize, 0), Qt::Uninitialized);
    for (int i = 0; i < block.size(); ++i)
        block[i] = char(i * 7);
    const auto writeAll = [&](BinaryDeviceWriter &writer) {
        qint64 value = 0x0102030405060708;
        bool ok = true;
        for (int i = 0; i < leadingValues; ++i)
            ok = writer.writeInt64(value++) && ok;
        if (blockSize >= 0)
            ok = writer.writeBytes(block) && ok;
        for (int i = 0; i < trailingValues; ++i)
            ok = writer.writeInt64(value++) && ok;
        return writer.flush() && ok;
    };

    ShortWriteDevice unbuffered(1 << 30);
    BinaryDeviceWriter plainWriter(&unbuffered, -1);
    QVERIFY(writeAll(plainWriter));
    ShortWriteDevice gathered(1 << 30);
    BinaryDeviceWriter gatheringWriter(&gathered, -1, BinaryDeviceWriter::Gathered);
    QVERIFY(writeAll(gatheringWriter));

    QCOMPARE(gathered.written, unbuffered.written);
    QCOMPARE(gathered.writeSizes, writeSizes);
    // nothing is held back once flushed
    QVERIFY(gatheringWriter.flush());
    QCOMPARE(gathered.writeSizes, writeSizes);
}

void tst_BinaryDeviceReader::gatheredWriterFailsOnShortWrite()
{
    ShortWriteDevice device(3);
    BinaryDeviceWriter writer(&device, -1, BinaryDeviceWriter::Gathered);
    QVERIFY(writer.writeUInt16(0x0201));
    QVERIFY(writer.writeInt(0x06050403));
    QVERIFY(device.written.isEmpty());
    // the refusal shows where the bytes are handed over
    QVERIFY(!writer.flush());
    QCOMPARE(device.written, QByteArray::fromHex("010203"));
    QVERIFY(!writer.writeBytes(QByteArray(100, 'a')));
}

QTEST_GUILESS_MAIN(tst_BinaryDeviceReader)
#include "tst_BinaryDeviceReader.moc"
