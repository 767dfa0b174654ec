#include "QImageUShort.h"
#include "QSkeletonReader.h"
#include "QSkeletonWriter.h"
#include "huxSyntheticUser.h"
#include "poseLibraryTestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <cstring>
#include <functional>

namespace {
// reads into a frame of the caller's, so that fields left alone show
class RecordReader : public QSkeletonReader
{
public:
    bool read(const QByteArray &xml, QSkeletonData &data)
    {
        QXmlStreamReader reader(xml);
        return unserializeSkeletonData(reader, data);
    }
};

QByteArray samples(int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes.append(char(i & 0xff));
        bytes.append(char(i >> 8));
    }
    return bytes;
}

// a qCompress-style payload whose declared length can lie
QByteArray compressed(const QByteArray &raw, quint32 declared)
{
    QByteArray payload = qCompress(raw, 4);
    qToBigEndian(declared, payload.data());
    return payload;
}

QByteArray imageElement(const QByteArray &width, const QByteArray &height, int compression,
                        const QByteArray &payload, const QByteArray &encoding = "base64")
{
    return "<QImageUShort name=\"DepthMap\" encoding=\"" + encoding + "\" compression=\""
        + QByteArray::number(compression) + "\" width=\"" + width + "\" height=\"" + height
        + "\">\n" + payload.toBase64() + "\n</QImageUShort>";
}

QByteArray record(const QByteArray &children)
{
    return "<poseLibrary><QSkeletonData id=\"4\" timestamp=\"99\" source=\"ONI\">"
           "<QSkeletonDataPoint name=\"Head\" confidence=\"1\" posX=\"0.5\" posY=\"0.5\""
           " vecX=\"1\" vecY=\"2\" vecZ=\"3\"/>"
        + children
        + "<QSkeletonDataPoint name=\"Torso\" confidence=\"1\" posX=\"0.5\" posY=\"0.6\""
          " vecX=\"1\" vecY=\"1\" vecZ=\"3\"/>"
          "</QSkeletonData></poseLibrary>";
}

// the largest maps a recording holds, as QSkeletonReader.h states
const QSize largestRecordedMap(1280, 1024);
constexpr int largestRecordedMapBytes = 1280 * 1024 * 2;

// what a record's compressed images beyond that are refused with
QRegularExpression beyondTheBudget()
{
    return QRegularExpression("refused: its record's compressed images inflate beyond a depth "
                              "and a user map of 1280 x 1024 samples");
}

// Bounds on reading a file: a long recording reads in under a second on an
// idle machine, but took 68 s sanitized among the whole suite on eight
// processors, so its bound only guards against a hang; a file of refused maps
// reads in some 30 ms (half a second sanitized and busy, 6.5 s sanitized
// beside a whole build), and its bound, a third of the minute that inflating
// that file's maps took, is what tells a refusal from inflating.
constexpr qint64 recordingDeadlineMs = 300000;
constexpr qint64 refusalDeadlineMs = 20000;

// Reads the records of the library at `path` in turn and hands each to
// `check` with its place, until a check fails: the number read (-1 when the
// file does not open), and in `elapsedMs` the time it took.
int readEachRecord(const QString &path,
                   const std::function<void(const QSkeletonData &, int)> &check, qint64 *elapsedMs)
{
    QElapsedTimer clock;
    clock.start();
    QSkeletonReader reader;
    if (!reader.open(path))
        return -1;
    int read = 0;
    while (!QTest::currentTestFailed() && reader.readNext())
        check(reader.data(), read++);
    *elapsedMs = clock.elapsed();
    return read;
}

bool nearlyEqual(double a, double b)
{
    return qAbs(a - b) <= 1e-5 * qMax(1.0, qAbs(b));
}

bool sameJoint(const QSkeletonDataPoint &a, const QSkeletonDataPoint &b)
{
    return nearlyEqual(a.confidence(), b.confidence()) && nearlyEqual(a.pos().x(), b.pos().x())
        && nearlyEqual(a.pos().y(), b.pos().y()) && nearlyEqual(a.vec().x(), b.vec().x())
        && nearlyEqual(a.vec().y(), b.vec().y()) && nearlyEqual(a.vec().z(), b.vec().z());
}
} // namespace

class tst_QSkeletonReader : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void readsWhatTheWriterWrote();
    void readsPythonFixture();
    void readsPayloadInPieces_data();
    void readsPayloadInPieces();
    void refusesMalformedImages_data();
    void refusesMalformedImages();
    void refusesBrokenRecords_data();
    void refusesBrokenRecords();
    void readsALongQuietRecordingWhole_data();
    void readsALongQuietRecordingWhole();
    void boundsWhatOneRecordInflates();
    void refusesMapsLargerThanARecordingsQuickly();
    void leavesUnparsedFieldsAlone_data();
    void leavesUnparsedFieldsAlone();
    void withoutFile();

private:
    QScopedPointer<QTemporaryDir> m_dir;
};

void tst_QSkeletonReader::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void tst_QSkeletonReader::readsWhatTheWriterWrote()
{
    huxSyntheticUser user(5);
    QList<QSkeletonData> frames;
    const QString path = m_dir->filePath("library.xml");
    {
        QSkeletonWriter writer;
        writer.setIncludeDepthMap(true);
        writer.setIncludeUserMap(true);
        QVERIFY(writer.open(path, true));
        for (int i = 0; i < 4; ++i) {
            user.setArmPose(QSkeletonData::LeftSide, huxSyntheticUser::ArmPose(i));
            if (i == 2)
                user.setMapsEnabled(false);
            QSkeletonData frame = user.nextFrame();
            frame.setSource(i % 2 ? QSkeletonData::MS : QSkeletonData::ONI);
            frames << frame;
            // odd records inside a recording's wrapper
            if (i % 2)
                writer.xmlWriter()->writeStartElement("pose");
            writer.serializeQSkeletonData(frame);
            if (i % 2)
                writer.xmlWriter()->writeEndElement();
        }
    }

    QSkeletonReader reader;
    QVERIFY(reader.open(path));
    for (const QSkeletonData &expected : frames) {
        QVERIFY(reader.readNext());
        const QSkeletonData data = reader.data();
        QCOMPARE(data.id(), expected.id());
        QCOMPARE(data.timeStamp(), expected.timeStamp());
        QCOMPARE(data.source(), expected.source());
        // the custom centred hands have no name and are not written
        QCOMPARE(data.bodyParts().size(), expected.bodyParts().size() - 2);
        for (const auto part : reader.partList())
            QVERIFY2(sameJoint(data.bodyPart(part), expected.bodyPart(part)),
                     qPrintable(reader.nameFromBodyPart(part)));
        QCOMPARE(data.depthMap(), expected.depthMap());
        QCOMPARE(data.userMap(), expected.userMap());
    }
    QVERIFY(!reader.readNext());
    QVERIFY(!reader.readNext());
}

void tst_QSkeletonReader::readsPythonFixture()
{
    const QString path = m_dir->filePath("python.xml");
    const auto written = poseLibraryTestSupport::poseLibraryScript("write", path);
    QVERIFY2(written.finished && written.exitCode == 0, written.errors.constData());

    QSkeletonReader reader;
    QVERIFY(reader.open(path));
    QVERIFY(reader.readNext());
    QSkeletonData data = reader.data();
    QCOMPARE(data.id(), 5);
    QCOMPARE(data.timeStamp(), 123456789012LL);
    QCOMPARE(data.source(), QSkeletonData::MS);
    QCOMPARE(data.bodyParts().size(), 2);
    QCOMPARE(data.head().confidence(), 0.75);
    QCOMPARE(data.head().pos(), QPointF(0.5, 0.25));
    QCOMPARE(data.head().vec(), QVector3D(10, -20.5f, 1800));
    QCOMPARE(data.rightHand().vec(), QVector3D(300, 250, 1500));
    QCOMPARE(data.depthMap().size(), QSize(7, 5));
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            QCOMPARE(int(data.depthMap().pixel(x, y)), 1000 + 37 * x + 1000 * y);
            QCOMPARE(int(data.userMap().pixel(x, y)), (x + y) % 3);
        }
    }

    QVERIFY(reader.readNext());
    data = reader.data();
    QCOMPARE(data.id(), 6);
    QCOMPARE(data.source(), QSkeletonData::ONI);
    QCOMPARE(data.torso().vec(), QVector3D(0, 0, 2000));
    QVERIFY(data.depthMap().isNull());
    QVERIFY(!reader.readNext());
}

void tst_QSkeletonReader::refusesMalformedImages_data()
{
    QTest::addColumn<QByteArray>("image");

    const QByteArray good = samples(6); // a 3 x 2 image
    QTest::newRow("encoding not base64") << imageElement("3", "2", 0, good, "hex");
    QTest::newRow("width 0") << imageElement("0", "2", 0, good);
    QTest::newRow("negative height") << imageElement("3", "-2", 0, good);
    QTest::newRow("width not a number") << imageElement("three", "2", 0, good);
    QTest::newRow("width beyond int") << imageElement("4294967302", "1", 0, good);
    QTest::newRow("compression not a number")
        << QByteArray(imageElement("3", "2", 0, good))
               .replace("compression=\"0\"", "compression=\"x\"");
    QTest::newRow("plain payload one sample short") << imageElement("3", "2", 0, samples(5));
    QTest::newRow("plain payload one byte long") << imageElement("3", "2", 0, good + 'x');
    QTest::newRow("compressed payload under 4 bytes") << imageElement("3", "2", 4, "ab");
    QTest::newRow("declared length is not width x height x 2")
        << imageElement("3", "2", 4, compressed(good, 14));
    QTest::newRow("declared length near 2 GiB")
        << imageElement("3", "2", 4, compressed(good, 0x7fffffff));
    QTest::newRow("stream inflates to more than declared")
        << imageElement("3", "2", 4, compressed(samples(600), 12));
    QTest::newRow("stream inflates to less than declared")
        << imageElement("3", "2", 4, compressed(samples(5), 12));
    QTest::newRow("damaged stream")
        << imageElement("3", "2", 4, QByteArray::fromHex("0000000c") + QByteArray(20, 'z'));
    QTest::newRow("oversized 65536 x 65536, declared to match")
        << imageElement("65536", "65536", 4, compressed(good, 0));
    QTest::newRow("oversized 46341 x 46341 (width x height x 2 past int)")
        << imageElement("46341", "46341", 4, compressed(good, quint32(46341u * 46341u * 2u)));
    QTest::newRow("oversized 100000 x 100000, plain") << imageElement("100000", "100000", 0, good);
    QTest::newRow("oversized 8193 x 8192, declared to match")
        << imageElement("8193", "8192", 4, compressed(good, 8193u * 8192u * 2u));
}

void tst_QSkeletonReader::readsPayloadInPieces_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("compression");
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<int>("cut");
    QTest::addColumn<QByteArray>("between");
    const QSize small(3, 2);
    const QSize large(400, 300);
    QTest::newRow("comment between the lines")
        << small << 4 << QByteArray() << 8 << QByteArray("<!-- cut -->");
    QTest::newRow("processing instruction between the lines")
        << small << 4 << QByteArray() << 8 << QByteArray("<?mark here?>");
    QTest::newRow("comment before the text")
        << small << 4 << QByteArray("<!-- first -->") << 8 << QByteArray();
    QTest::newRow("character reference for a line break")
        << small << 4 << QByteArray() << 8 << QByteArray("&#10;");
    QTest::newRow("plain, comment inside a group of four")
        << small << 0 << QByteArray() << 5 << QByteArray("<!-- cut -->");
    QTest::newRow("large, one text") << large << 4 << QByteArray() << 0 << QByteArray();
    QTest::newRow("large, comment inside a group of four, past 64 Ki characters")
        << large << 4 << QByteArray() << 65537 << QByteArray("<!-- cut -->");
    QTest::newRow("large plain, comment inside a group of four")
        << large << 0 << QByteArray() << 100001 << QByteArray("<!-- cut -->");
}

// The payload's text is gathered piece by piece from the XML reader: pieces
// around comments and processing instructions, and character references,
// make up the one text, compressed or plain, small or large, wherever the
// break falls within a group of four Base64 characters.
void tst_QSkeletonReader::readsPayloadInPieces()
{
    QFETCH(QSize, size);
    QFETCH(int, compression);
    QFETCH(QByteArray, before);
    QFETCH(int, cut);
    QFETCH(QByteArray, between);

    const int count = size.width() * size.height();
    const bool small = count < 256;
    QByteArray raw;
    for (int i = 0; i < count; ++i) {
        // small images count up; large ones are noise that does not compress
        const quint16 sample = small ? quint16(i) : quint16((i * 2654435761u) >> 16);
        raw.append(char(sample & 0xff));
        raw.append(char(sample >> 8));
    }
    const QByteArray text =
        (compression != 0 ? compressed(raw, quint32(count * 2)) : raw).toBase64();
    const QByteArray image = "<QImageUShort name=\"DepthMap\" encoding=\"base64\" compression=\""
        + QByteArray::number(compression) + "\" width=\"" + QByteArray::number(size.width())
        + "\" height=\"" + QByteArray::number(size.height()) + "\">" + before + "\n"
        + text.left(cut) + "\n" + between + text.mid(cut) + "\n</QImageUShort>";
    RecordReader reader;
    QSkeletonData data;
    QVERIFY(reader.read(record(image), data));
    QCOMPARE(data.depthMap().size(), size);
    QVERIFY(memcmp(data.depthMap().constBits(), raw.constData(), size_t(raw.size())) == 0);
    QCOMPARE(data.bodyParts().size(), 2);
}

void tst_QSkeletonReader::refusesMalformedImages()
{
    QFETCH(QByteArray, image);

    RecordReader reader;
    QSkeletonData data;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(reader.read(record(image), data));
    QVERIFY(data.depthMap().isNull());
    // the rest of the record is still read
    QCOMPARE(data.bodyParts().size(), 2);
    QCOMPARE(data.torso().pos(), QPointF(0.5, 0.6));
    // nothing near the declared sizes was allocated or inflated
    QVERIFY(clock.elapsed() < 5000);
}

void tst_QSkeletonReader::refusesBrokenRecords_data()
{
    QTest::addColumn<QByteArray>("xml");

    const QByteArray whole = record(imageElement("3", "2", 0, samples(6)));
    QTest::newRow("file ends inside the record")
        << whole.left(whole.indexOf("<QSkeletonDataPoint name=\"Torso\""));
    QTest::newRow("file ends inside the payload")
        << whole.left(whole.indexOf("</QImageUShort>") - 3);
    QTest::newRow("element inside the payload")
        << QByteArray(whole).replace("\n</QImageUShort>", "<b/></QImageUShort>");
    QTest::newRow("mismatched end tag") << QByteArray(whole).replace("</QSkeletonData>", "</pose>");
    QTest::newRow("no record at all") << QByteArray("<poseLibrary><pose/></poseLibrary>");
    QTest::newRow("not XML") << QByteArray("\x00\x01 poseLibrary", 14);
}

void tst_QSkeletonReader::refusesBrokenRecords()
{
    QFETCH(QByteArray, xml);

    const QString path = m_dir->filePath("broken.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();

    QSkeletonReader reader;
    QVERIFY(reader.open(path));
    QVERIFY(!reader.readNext());
}

void tst_QSkeletonReader::readsALongQuietRecordingWhole_data()
{
    QTest::addColumn<QSize>("mapSize");
    QTest::addColumn<int>("frameCount");
    // what the sensors give; ten seconds of frames
    QTest::newRow("640 x 480, 300 frames") << QSize(640, 480) << 300;
    // the largest maps a record may hold, as many bytes of maps as above
    QTest::newRow("largest maps, 70 frames") << largestRecordedMap << 70;
}

// A still scene: the writer's maps deflate about a thousandfold, as a zlib
// bomb does, and a long recording of it is read back whole, in seconds.
void tst_QSkeletonReader::readsALongQuietRecordingWhole()
{
    QFETCH(QSize, mapSize);
    QFETCH(int, frameCount);
    const int width = mapSize.width();
    const int height = mapSize.height();
    QImageUShort depth(mapSize);
    QImageUShort users(mapSize);
    depth.fill(huxSyntheticUser::backgroundDepth);
    users.fill(0);
    // a user standing in the middle
    for (int y = height / 4; y < height * 5 / 6; ++y) {
        for (int x = width * 13 / 32; x < width * 19 / 32; ++x) {
            depth.bits()[y * width + x] = 2000;
            users.bits()[y * width + x] = 1;
        }
    }
    huxSyntheticUser user(3);
    user.setMapsEnabled(false);
    const QString path = m_dir->filePath("quiet.xml");
    {
        QSkeletonWriter writer;
        writer.setIncludeDepthMap(true);
        writer.setIncludeUserMap(true);
        QVERIFY(writer.open(path, false));
        for (int i = 0; i < frameCount; ++i) {
            QSkeletonData frame = user.nextFrame();
            frame.setId(i);
            frame.setDepthMap(depth);
            frame.setUserMap(users);
            writer.serializeQSkeletonData(frame);
        }
    }
    // far beyond 16:1 (the maps alone inflate to some 370 MB)
    const qint64 inflated = qint64(frameCount) * width * height * 2 * 2;
    QVERIFY(QFileInfo(path).size() * 100 < inflated);

    qint64 elapsedMs = 0;
    const int read = readEachRecord(
        path,
        [&](const QSkeletonData &data, int place) {
            QCOMPARE(data.id(), place);
            QCOMPARE(data.depthMap(), depth);
            QCOMPARE(data.userMap(), users);
        },
        &elapsedMs);
    QCOMPARE(read, frameCount);
    QVERIFY2(elapsedMs < recordingDeadlineMs, qPrintable(QString::number(elapsedMs)));
}

// What one record may inflate is bounded: a depth map and a user map of the
// largest size a recording holds. Past that its compressed images are
// refused before they are inflated, the rest of it is read, and the next
// record starts afresh.
void tst_QSkeletonReader::boundsWhatOneRecordInflates()
{
    const QByteArray width = QByteArray::number(largestRecordedMap.width());
    const QByteArray height = QByteArray::number(largestRecordedMap.height());
    const QByteArray largest =
        imageElement(width, height, 9, qCompress(QByteArray(largestRecordedMapBytes, '\0'), 9));
    const QByteArray small = imageElement("3", "2", 4, compressed(samples(6), 12));
    const QByteArray xml = "<poseLibrary>"
                           "<QSkeletonData id=\"1\">"
        + largest + largest + largest + QByteArray(small).replace("DepthMap", "UserMap")
        + "<QSkeletonDataPoint name=\"Head\" confidence=\"1\" posX=\"0.5\" posY=\"0.5\"/>"
          "</QSkeletonData>"
          "<QSkeletonData id=\"2\">"
        + largest + QByteArray(largest).replace("DepthMap", "UserMap")
        + "</QSkeletonData></poseLibrary>";
    const QString path = m_dir->filePath("inflating.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(xml), qint64(xml.size()));
    QVERIFY(file.flush());
    file.close();

    QSkeletonReader reader;
    QVERIFY(reader.open(path));
    // the two largest use it up: the third and the small one are refused
    QTest::ignoreMessage(QtWarningMsg, beyondTheBudget());
    QTest::ignoreMessage(QtWarningMsg, beyondTheBudget());
    QVERIFY(reader.readNext());
    QCOMPARE(reader.data().id(), 1);
    QCOMPARE(reader.data().depthMap().size(), largestRecordedMap);
    QVERIFY(reader.data().userMap().isNull());
    QCOMPARE(reader.data().bodyParts().size(), 1);
    QVERIFY(reader.readNext());
    QCOMPARE(reader.data().id(), 2);
    QCOMPARE(reader.data().depthMap().size(), largestRecordedMap);
    QCOMPARE(reader.data().userMap().size(), largestRecordedMap);
    QVERIFY(!reader.readNext());
}

// A file of 7 MB whose 20 records hold a depth and a user map of 8192 x 8192
// zeros each, deflated at level 9: 5 GiB to inflate, a minute of work. The
// maps are far larger than any a recording holds and are refused before
// they are inflated; every record is still read, with its joints.
void tst_QSkeletonReader::refusesMapsLargerThanARecordingsQuickly()
{
    constexpr int side = 8192;
    constexpr int recordCount = 20;
    const QByteArray depthMap = imageElement(QByteArray::number(side), QByteArray::number(side), 9,
                                             qCompress(QByteArray(side * side * 2, '\0'), 9));
    const QByteArray userMap = QByteArray(depthMap).replace("DepthMap", "UserMap");
    const QString path = m_dir->filePath("huge-maps.xml");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write("<poseLibrary>") > 0);
    for (int id = 0; id < recordCount; ++id) {
        const QByteArray record = "<pose><QSkeletonData id=\"" + QByteArray::number(id)
            + "\"><QSkeletonDataPoint name=\"Head\" confidence=\"1\" posX=\"0.5\""
              " posY=\"0.5\" vecX=\"1\" vecY=\"2\" vecZ=\"3\"/>"
            + depthMap + userMap + "</QSkeletonData></pose>";
        QCOMPARE(file.write(record), qint64(record.size()));
    }
    QVERIFY(file.write("</poseLibrary>") > 0);
    QVERIFY(file.flush());
    file.close();
    QVERIFY2(QFileInfo(path).size() > 6 * 1000 * 1000,
             qPrintable(QString::number(QFileInfo(path).size())));

    for (int i = 0; i < 2 * recordCount; ++i)
        QTest::ignoreMessage(QtWarningMsg, beyondTheBudget());
    qint64 elapsedMs = 0;
    const int read = readEachRecord(
        path,
        [](const QSkeletonData &data, int place) {
            QCOMPARE(data.id(), place);
            QCOMPARE(data.bodyParts().size(), 1);
            QVERIFY(data.depthMap().isNull());
            QVERIFY(data.userMap().isNull());
        },
        &elapsedMs);
    QCOMPARE(read, recordCount);
    // the text is parsed, not inflated
    QVERIFY2(elapsedMs < refusalDeadlineMs, qPrintable(QString::number(elapsedMs)));
}

void tst_QSkeletonReader::leavesUnparsedFieldsAlone_data()
{
    QTest::addColumn<QByteArray>("attributes");
    QTest::addColumn<int>("id");
    QTest::addColumn<qint64>("timeStamp");
    QTest::addColumn<int>("source");

    QTest::newRow("all parse") << QByteArray("id=\"2\" timestamp=\"5\" source=\"ONI\"") << 2
                               << qint64(5) << 0;
    QTest::newRow("negative id") << QByteArray("id=\"-1\" timestamp=\"5\" source=\"MS\"") << 77
                                 << qint64(5) << 1;
    QTest::newRow("unknown source")
        << QByteArray("id=\"2\" timestamp=\"5\" source=\"Kinect\"") << 2 << qint64(5) << 1;
    QTest::newRow("nothing parses")
        << QByteArray("id=\"x\" timestamp=\"-5\" source=\"\"") << 77 << qint64(1000) << 1;
    QTest::newRow("missing attributes") << QByteArray() << 77 << qint64(1000) << 1;
}

void tst_QSkeletonReader::leavesUnparsedFieldsAlone()
{
    QFETCH(QByteArray, attributes);
    QFETCH(int, id);
    QFETCH(qint64, timeStamp);
    QFETCH(int, source);

    QSkeletonData data;
    data.setId(77);
    data.setTimeStamp(1000);
    data.setSource(QSkeletonData::MS);
    RecordReader reader;
    const QByteArray xml = "<QSkeletonData " + attributes
        + "><QSkeletonDataPoint name=\"Nose\" confidence=\"x\" posX=\"1\" posY=\"y\""
          " vecX=\"1\" vecY=\"2\" vecZ=\"3\"/><Other><QSkeletonDataPoint/></Other>"
          "<QImageUShort name=\"Other\" encoding=\"base64\"/></QSkeletonData>";
    QVERIFY(reader.read(xml, data));
    QCOMPARE(data.id(), id);
    QCOMPARE(data.timeStamp(), timeStamp);
    QCOMPARE(int(data.source()), source);
    // an unknown joint name is kept under -1; bad numbers leave their fields unset
    QCOMPARE(data.bodyParts().keys(),
             QList<QSkeletonData::BodyPartType> { QSkeletonData::BodyPartType(-1) });
    const QSkeletonDataPoint nose = data.bodyPart(QSkeletonData::BodyPartType(-1));
    QCOMPARE(nose.confidence(), 0.0);
    QCOMPARE(nose.pos(), QPointF());
    QCOMPARE(nose.vec(), QVector3D(1, 2, 3));
}

void tst_QSkeletonReader::withoutFile()
{
    QSkeletonReader reader;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no open file"));
    QVERIFY(!reader.readNext());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("could not open pose library"));
    QVERIFY(!reader.open(m_dir->filePath("absent.xml")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has no open file"));
    QVERIFY(!reader.readNext());
}

QTEST_GUILESS_MAIN(tst_QSkeletonReader)
#include "tst_QSkeletonReader.moc"
