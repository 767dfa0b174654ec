#include "QImageUShort.h"
#include "QSkeletonReader.h"
#include "QSkeletonWriter.h"
#include "huxSyntheticUser.h"
#include "poseLibraryTestSupport.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <algorithm>

namespace support = poseLibraryTestSupport;

namespace {
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// writes through a writer's public stream functions into memory
template<typename Write> QByteArray written(Write write)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter xml(&buffer);
    QSkeletonWriter writer;
    write(writer, xml);
    return bytes;
}

QXmlStreamAttributes firstElement(const QByteArray &xml, const QString &name,
                                  QString *text = nullptr)
{
    QXmlStreamReader reader(xml);
    while (reader.readNextStartElement() || !reader.atEnd()) {
        if (reader.isStartElement() && reader.name() == name) {
            const QXmlStreamAttributes attributes = reader.attributes();
            if (text)
                *text = reader.readElementText();
            return attributes;
        }
    }
    return {};
}

// reads one image element through the reader's stream function
class ImageReader : public QSkeletonReader
{
public:
    using QSkeletonReader::unserializeQImageUShort;
};

QSkeletonDataPoint joint(const QPointF &pos, const QVector3D &vec, double confidence)
{
    QSkeletonDataPoint point;
    point.setPos(pos);
    point.setVec(vec);
    point.setConfidence(confidence);
    return point;
}
} // namespace

class tst_QSkeletonWriter : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void emptyLibrary();
    void writesPresentJointsInOrder();
    void jointNumbers_data();
    void jointNumbers();
    void imagePayload_data();
    void imagePayload();
    void compressedPayloadIsQCompress_data();
    void compressedPayloadIsQCompress();
    void payloadInEveryEncoding_data();
    void payloadInEveryEncoding();
    void recordWithMapsIsReadByPython();
    void reopeningReplacesTheWholeFile_data();
    void reopeningReplacesTheWholeFile();
    void writerWithoutFileWritesNothing();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_QSkeletonWriter::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_QSkeletonWriter::emptyLibrary()
{
    const QString path = m_dir->filePath("empty.xml");
    {
        QSkeletonWriter writer;
        QVERIFY(!writer.xmlWriter());
        QVERIFY(writer.open(path, false));
        QVERIFY(writer.xmlWriter());
    }
    QCOMPARE(readAll(path),
             QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<poseLibrary/>\n"));
    const auto lint = support::xmllint(path);
    QVERIFY2(lint.finished && lint.exitCode == 0, lint.errors.constData());
}

void tst_QSkeletonWriter::writesPresentJointsInOrder()
{
    QSkeletonData data;
    data.setId(-3);
    data.setTimeStamp(9876543210LL);
    data.setSource(QSkeletonData::MS);
    data.setCenterOfMass(joint({ 0.1, 0.2 }, { 1, 2, 3 }, 1));
    data.setHead(joint({ 0.3, 0.4 }, { 4, 5, 6 }, 1));
    data.setLeftCustomCenteredHand(joint({ 0.5, 0.5 }, { 7, 8, 9 }, 1));
    data.setDepthMap(QImageUShort(4, 4)); // not asked for

    const QByteArray xml = written([&](QSkeletonWriter &writer, QXmlStreamWriter &stream) {
        writer.serializeQSkeletonData(stream, data);
    });
    QCOMPARE(
        xml,
        QByteArray("<QSkeletonData id=\"-3\" timestamp=\"9876543210\" source=\"MS\">"
                   "<QSkeletonDataPoint name=\"Head\" confidence=\"1\" posX=\"0.3\" posY=\"0.4\""
                   " vecX=\"4\" vecY=\"5\" vecZ=\"6\"/>"
                   "<QSkeletonDataPoint name=\"CenterOfMass\" confidence=\"1\" posX=\"0.1\""
                   " posY=\"0.2\" vecX=\"1\" vecY=\"2\" vecZ=\"3\"/></QSkeletonData>"));

    data.setSource(QSkeletonData::UnknownSource);
    const QByteArray unknown = written([&](QSkeletonWriter &writer, QXmlStreamWriter &stream) {
        writer.serializeQSkeletonData(stream, data);
    });
    QCOMPARE(firstElement(unknown, "QSkeletonData").value("source").toString(), QString());
}

void tst_QSkeletonWriter::jointNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("half") << 0.5 << "0.5";
    QTest::newRow("quarter") << 0.25 << "0.25";
    QTest::newRow("whole") << 2.0 << "2";
    QTest::newRow("six digits") << 3.14159265 << "3.14159";
    QTest::newRow("large") << 1234567.0 << "1.23457e+06";
    QTest::newRow("negative") << -1800.5 << "-1800.5";
    QTest::newRow("small") << 0.0000123 << "1.23e-05";
}

void tst_QSkeletonWriter::jointNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);

    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QSkeletonData data;
    data.setRightHand(joint({ value, value }, { float(value), float(value), float(value) }, value));
    const QByteArray xml = written([&](QSkeletonWriter &writer, QXmlStreamWriter &stream) {
        writer.serializeQSkeletonData(stream, data);
    });
    QLocale::setDefault(QLocale::c());
    const QXmlStreamAttributes attributes = firstElement(xml, "QSkeletonDataPoint");
    QCOMPARE(attributes.value("name").toString(), QStringLiteral("RightHand"));
    for (const char *name : { "confidence", "posX", "posY" })
        QCOMPARE(attributes.value(name).toString(), text);
    // the vector is single precision, widened before it is written
    QCOMPARE(attributes.value("vecX").toString(),
             QLocale::c().toString(double(float(value)), 'g', 6));
}

void tst_QSkeletonWriter::imagePayload_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("compression");
    QTest::addColumn<QList<int>>("lineLengths");

    QTest::newRow("2x2 plain") << QSize(2, 2) << 0 << QList<int> { 12 };
    QTest::newRow("224 bytes plain") << QSize(14, 8) << 0 << QList<int> { 120, 120, 60 };
    QTest::newRow("2x2 compressed") << QSize(2, 2) << 4 << QList<int>();
    QTest::newRow("invalid size") << QSize(0, 3) << 4 << QList<int>();
}

void tst_QSkeletonWriter::imagePayload()
{
    QFETCH(QSize, size);
    QFETCH(int, compression);
    QFETCH(QList<int>, lineLengths);

    QImageUShort image(size);
    if (!image.isNull())
        for (int i = 0; i < size.width() * size.height(); ++i)
            image.bits()[i] = static_cast<unsigned short>(0x0102 * (i + 1));
    QString text;
    const QByteArray xml = written([&](QSkeletonWriter &writer, QXmlStreamWriter &stream) {
        writer.serializeQImageUShort(stream, image, "DepthMap", compression);
    });
    const QXmlStreamAttributes attributes = firstElement(xml, "QImageUShort", &text);
    QStringList names;
    for (const auto &attribute : attributes)
        names << attribute.name().toString();
    QCOMPARE(names, QStringList({ "name", "encoding", "compression", "width", "height" }));
    QCOMPARE(attributes.value("encoding").toString(), QStringLiteral("base64"));
    QCOMPARE(attributes.value("compression").toInt(), compression);
    // a null image writes its invalid size, -1 x -1
    QCOMPARE(attributes.value("width").toInt(), image.size().width());
    QCOMPARE(attributes.value("height").toInt(), image.size().height());
    if (image.isNull()) {
        QVERIFY(text.isEmpty());
        return;
    }

    QVERIFY(text.startsWith('\n'));
    QVERIFY(text.endsWith('\n'));
    const QStringList lines = text.mid(1, text.size() - 2).split('\n');
    QByteArray payload = QByteArray::fromBase64(text.toLatin1());
    if (compression == 0) {
        QList<int> lengths;
        for (const QString &line : lines)
            lengths << line.size();
        QCOMPARE(lengths, lineLengths);
        QCOMPARE(payload.size(), size.width() * size.height() * 2);
        // little-endian samples, row after row
        QCOMPARE(payload.left(4), QByteArray("\x02\x01\x04\x02", 4));
    } else {
        QCOMPARE(qFromBigEndian<quint32>(payload.constData()), 8u);
        QCOMPARE(qUncompress(payload), QByteArray("\x02\x01\x04\x02\x06\x03\x08\x04", 8));
    }
}

void tst_QSkeletonWriter::compressedPayloadIsQCompress_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("noisy");
    QTest::addColumn<int>("compression");
    for (const int compression : { 1, 4, 9, -1, 10 }) {
        QTest::addRow("2x2, level %d", compression) << QSize(2, 2) << false << compression;
        QTest::addRow("640x480 smooth, level %d", compression)
            << QSize(640, 480) << false << compression;
        QTest::addRow("640x480 noisy, level %d", compression)
            << QSize(640, 480) << true << compression;
    }
}

// The payload is deflated and written a piece at a time; the text must be
// the one of qCompress at the same level (a level beyond zlib's range
// included), however many pieces it takes.
void tst_QSkeletonWriter::compressedPayloadIsQCompress()
{
    QFETCH(QSize, size);
    QFETCH(bool, noisy);
    QFETCH(int, compression);

    QImageUShort image(size);
    const int count = size.width() * size.height();
    for (int i = 0; i < count; ++i)
        image.bits()[i] = static_cast<unsigned short>(
            noisy ? (i * 2654435761u) >> 13 : 1000 + (i % size.width()) / 4 + i / size.width());
    QString text;
    const QByteArray xml = written([&](QSkeletonWriter &writer, QXmlStreamWriter &stream) {
        writer.serializeQImageUShort(stream, image, "DepthMap", compression);
    });
    firstElement(xml, "QImageUShort", &text);
    const QByteArray raw(reinterpret_cast<const char *>(image.constBits()), count * 2);
    const QByteArray expected = qCompress(raw, compression).toBase64();
    QCOMPARE(text.toLatin1().replace('\n', QByteArray()), expected);
}

void tst_QSkeletonWriter::payloadInEveryEncoding_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<int>("compression");
    // UTF-8 into a device goes to the device as it is; the others go
    // through the XML writer's own encoding
    for (const int compression : { 0, 4 }) {
        for (const QByteArray codec : { "UTF-8", "UTF-16", "ISO-8859-1", "none: into a string" })
            QTest::addRow("%s, compression %d", codec.constData(), compression)
                << codec << compression;
    }
}

// The payload reads back sample for sample whatever the XML writer
// encodes into, and the text after it follows in the same encoding.
void tst_QSkeletonWriter::payloadInEveryEncoding()
{
    QFETCH(QByteArray, codec);
    QFETCH(int, compression);

    QImageUShort image(70, 9); // 1260 bytes: ten full lines and a short one
    for (int i = 0; i < 70 * 9; ++i)
        image.bits()[i] = static_cast<unsigned short>(i * 2654435761u >> 16);
    const auto write = [&](QXmlStreamWriter &xml) {
        QSkeletonWriter writer;
        xml.writeStartElement("poseLibrary");
        writer.serializeQImageUShort(xml, image, "DepthMap", compression);
        xml.writeTextElement("after", QStringLiteral("\u00e9t\u00e9"));
        xml.writeEndElement();
    };
    QString text;
    if (codec.startsWith("none")) {
        QXmlStreamWriter xml(&text);
        write(xml);
    } else {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QXmlStreamWriter xml(&buffer);
        xml.setCodec(codec.constData());
        write(xml);
        QVERIFY(!xml.hasError());
        text = QTextCodec::codecForName(codec)->toUnicode(bytes);
    }

    QXmlStreamReader xml(text);
    QVERIFY(xml.readNextStartElement());
    QVERIFY(xml.readNextStartElement());
    ImageReader reader;
    QImageUShort read;
    QVERIFY(reader.unserializeQImageUShort(xml, read));
    QCOMPARE(read.size(), image.size());
    QVERIFY(std::equal(image.constBits(), image.constBits() + 70 * 9, read.constBits()));
    QVERIFY(xml.readNextStartElement());
    QCOMPARE(xml.readElementText(), QStringLiteral("\u00e9t\u00e9"));
}

void tst_QSkeletonWriter::recordWithMapsIsReadByPython()
{
    huxSyntheticUser user(3);
    user.setArmPose(QSkeletonData::RightSide, huxSyntheticUser::ArmForward);
    QSkeletonData data = user.nextFrame();
    data.setSource(QSkeletonData::ONI);
    QImageUShort depth = data.depthMap();
    depth.setPixel(0, 0, 65535); // every bit of a sample survives
    data.setDepthMap(depth);

    const QString path = m_dir->filePath("record.xml");
    {
        QSkeletonWriter writer;
        writer.setIncludeDepthMap(true);
        writer.setIncludeUserMap(true);
        QVERIFY(writer.open(path, false));
        writer.xmlWriter()->writeStartElement("pose");
        writer.xmlWriter()->writeAttribute("shouldMatchPoses", "1,2");
        writer.xmlWriter()->writeAttribute("shouldNotMatchPoses", "");
        writer.serializeQSkeletonData(data);
        writer.xmlWriter()->writeEndElement();
        writer.serializeQSkeletonData(data);
        // the document is completed and closed when the writer goes
    }
    const auto lint = support::xmllint(path);
    QVERIFY2(lint.finished && lint.exitCode == 0, lint.errors.constData());

    const auto dump = support::poseLibraryScript("dump", path);
    QVERIFY2(dump.finished && dump.exitCode == 0, dump.errors.constData());
    const QList<QByteArray> records = dump.output.trimmed().split('\n');
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(0), records.at(1));

    const QList<QByteArray> fields = records.first().split(' ');
    QCOMPARE(fields.at(0), QByteArray::number(data.id()));
    QCOMPARE(fields.at(1), QByteArray::number(data.timeStamp()));
    QCOMPARE(fields.at(2), QByteArray("ONI"));
    // the custom centred hands have no name and are not written
    QCOMPARE(fields.size(), 3 + data.bodyParts().size() - 2 + 2);
    const QSkeletonDataPoint hand = data.rightHand();
    QVERIFY(fields.contains(QStringLiteral("RightHand=%1/%2/%3/%4/%5/%6")
                                .arg(hand.confidence())
                                .arg(hand.pos().x(), 0, 'g', 6)
                                .arg(hand.pos().y(), 0, 'g', 6)
                                .arg(double(hand.vec().x()), 0, 'g', 6)
                                .arg(double(hand.vec().y()), 0, 'g', 6)
                                .arg(double(hand.vec().z()), 0, 'g', 6)
                                .toLatin1()));
    const auto mapField = [](const char *name, const QImageUShort &map) {
        qint64 sum = 0;
        const int n = map.width() * map.height();
        for (int i = 0; i < n; ++i)
            sum += map.constBits()[i];
        return QStringLiteral("%1:%2x%3:%4:%5:%6")
            .arg(name)
            .arg(map.width())
            .arg(map.height())
            .arg(sum)
            .arg(map.constBits()[0])
            .arg(map.constBits()[n - 1])
            .toLatin1();
    };
    QCOMPARE(fields.at(fields.size() - 2), mapField("DepthMap", data.depthMap()));
    QCOMPARE(fields.last(), mapField("UserMap", data.userMap()));
}

void tst_QSkeletonWriter::reopeningReplacesTheWholeFile_data()
{
    QTest::addColumn<bool>("readWrite");
    QTest::newRow("read-write") << true;
    QTest::newRow("write-only") << false;
}

void tst_QSkeletonWriter::reopeningReplacesTheWholeFile()
{
    QFETCH(bool, readWrite);

    const QString path = m_dir->filePath("reused.xml");
    huxSyntheticUser user;
    {
        QSkeletonWriter writer;
        QVERIFY(writer.open(path, readWrite));
        for (int i = 0; i < 20; ++i)
            writer.serializeQSkeletonData(user.nextFrame());
    }
    const qint64 longSize = QFileInfo(path).size();
    QSkeletonWriter writer;
    QVERIFY(writer.open(path, readWrite));
    writer.serializeQSkeletonData(user.nextFrame());
    // a second open completes the first library before it starts the next
    const QString second = m_dir->filePath("second.xml");
    QVERIFY(writer.open(second, readWrite));
    QVERIFY(QFileInfo(path).size() < longSize);
    for (const QString &file : { path, second }) {
        writer.open(m_dir->filePath("third.xml"), readWrite);
        const auto lint = support::xmllint(file);
        QVERIFY2(lint.finished && lint.exitCode == 0, lint.errors.constData());
    }
    QCOMPARE(readAll(path).count("<QSkeletonData "), 1);
}

void tst_QSkeletonWriter::writerWithoutFileWritesNothing()
{
    QSkeletonWriter writer;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not open pose library"));
    QVERIFY(!writer.open(m_dir->filePath("missing/folder/library.xml"), false));
    QVERIFY(!writer.xmlWriter());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no open file"));
    writer.serializeQSkeletonData(huxSyntheticUser().nextFrame());
    QVERIFY(QDir(m_dir->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

QTEST_GUILESS_MAIN(tst_QSkeletonWriter)
#include "tst_QSkeletonWriter.moc"
