#include "huxAbstractProcessFactory.h"
#include "huxDiscFixture.h"
#include "huxFileSystemHelper.h"
#include "huxProcessDicomDirParser.h"
#include "huxStringListData.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCodec>
#include <QVariantMap>
#include <QtEndian>

#include <algorithm>
#include <malloc.h>
#include <memory>
#include <utility>
#include <vector>

// The DICOMDIR parser against DICOMDIRs written by DCMTK's dcmmkdir and by
// tests/fixtures/make_dicomdir.py (from the file layout, read back by DCMTK),
// and against what DCMTK's dcmdump reads of them.
class tst_huxProcessDicomDirParser : public QObject
{
    Q_OBJECT
private slots:
    void listsPatientsStudiesSeriesAndFiles();
    void readsEveryTransferSyntax_data();
    void readsEveryTransferSyntax();
    void skipsInactiveRecords();
    void readsOddMetaHeaders_data();
    void readsOddMetaHeaders();
    void longRecordChainsAndDeepNesting_data();
    void longRecordChainsAndDeepNesting();
    void boundedTimeAndMemory_data();
    void boundedTimeAndMemory();
    void failures();
    void decodesTextsByCharacterSet_data();
    void decodesTextsByCharacterSet();
    void readsAsDcmdumpDoes_data();
    void readsAsDcmdumpDoes();
    void damagedAsDcmdumpReadsThem_data();
    void damagedAsDcmdumpReadsThem();
    void damagedFilesAreNotDicomDirs_data();
    void damagedFilesAreNotDicomDirs();
    void fuzzSeedsAndRegressions();

private:
    huxDicomDirRecord parse(const QString &dicomDir, int *result = nullptr);
    QString written(const QString &name, const QStringList &arguments);
    QString tree(const QString &name, const huxDiscFixture::ImageValues &values,
                 const QStringList &dicomDirOptions);
    QTemporaryDir m_work;
};

huxDicomDirRecord tst_huxProcessDicomDirParser::parse(const QString &dicomDir, int *result)
{
    huxSmartPointer<huxAbstractProcess> parser =
        huxAbstractProcessFactory::instance()->createSmartPointer(
            QStringLiteral("huxProcessDicomDirParser"));
    huxSmartPointer<huxStringListData> input(new huxStringListData);
    input->setData({ dicomDir });
    parser->setInput(input.data(), 0);
    const int status = parser->run();
    if (result)
        *result = status;
    auto *output = qobject_cast<huxDicomDirData *>(parser->output());
    return status == 0 && output ? output->data() : huxDicomDirRecord();
}

QString tst_huxProcessDicomDirParser::written(const QString &name, const QStringList &arguments)
{
    const QString path = m_work.filePath(name);
    return huxDiscFixture::writeDicomDir(path, arguments) ? path : QString();
}

QString tst_huxProcessDicomDirParser::tree(const QString &name,
                                           const huxDiscFixture::ImageValues &values,
                                           const QStringList &dicomDirOptions)
{
    const QString disc = m_work.filePath(name);
    return huxDiscFixture::makeDicomTree(disc, 5, 16, 3, values, dicomDirOptions)
        ? disc + QStringLiteral("/DICOMDIR")
        : QString();
}

// every image of a record, series by series
static QList<huxDicomDirImage> imagesOf(const huxDicomDirRecord &record)
{
    QList<huxDicomDirImage> images;
    for (const huxDicomDirPatient &patient : record.patients) {
        for (const huxDicomDirStudy &study : patient.studies) {
            for (const huxDicomDirSeries &series : study.series)
                images += series.images;
        }
    }
    return images;
}

static QStringList filesOf(const huxDicomDirRecord &record)
{
    QStringList files;
    for (const huxDicomDirImage &image : imagesOf(record))
        files.append(image.referencedFile);
    return files;
}

// a number this process's file in /proc shows after a name; -1 when unknown
static qint64 processFigure(const QString &file, const QString &name)
{
    QFile figures(QStringLiteral("/proc/self/") + file);
    if (!figures.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch figure =
        QRegularExpression(name + QStringLiteral(":\\s*(\\d+)")).match(figures.readAll());
    return figure.hasMatch() ? figure.captured(1).toLongLong() : -1;
}

// the most memory the process held since the last reset, in kB
static qint64 peakKilobytes()
{
    return processFigure(QStringLiteral("status"), QStringLiteral("VmHWM"));
}

static bool resetPeakMemory()
{
    // what earlier rows freed goes back to the system first: a row that
    // reused it would seem to take no memory
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

static QByteArray digest(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

void tst_huxProcessDicomDirParser::listsPatientsStudiesSeriesAndFiles()
{
    const QString disc = m_work.filePath("tree");
    QVERIFY(huxDiscFixture::makeDicomTree(disc, 5, 16, 3)); // two series: 3 and 2 images
    const QByteArray before = digest(disc + "/DICOMDIR");
    const huxDicomDirRecord record = parse(disc + "/DICOMDIR");
    QCOMPARE(digest(disc + "/DICOMDIR"), before); // read only
    QCOMPARE(record.patients.size(), 1);
    QCOMPARE(record.patients.at(0).patientId, QStringLiteral("P1"));
    QCOMPARE(record.patients.at(0).studies.size(), 1);
    const QList<huxDicomDirSeries> series = record.patients.at(0).studies.at(0).series;
    QCOMPARE(series.size(), 2);
    QStringList files;
    for (const huxDicomDirSeries &s : series) {
        for (const huxDicomDirImage &image : s.images)
            files.append(image.referencedFile);
    }
    files.sort();
    QCOMPARE(files,
             QStringList({ "IMAGES\\S1\\IM1", "IMAGES\\S1\\IM2", "IMAGES\\S1\\IM3",
                           "IMAGES\\S2\\IM1", "IMAGES\\S2\\IM2" }));
}

void tst_huxProcessDicomDirParser::readsEveryTransferSyntax_data()
{
    QTest::addColumn<QString>("syntax");
    for (const char *syntax : { "explicit", "implicit", "big", "deflated" })
        QTest::newRow(syntax) << QString::fromLatin1(syntax);
}

void tst_huxProcessDicomDirParser::readsEveryTransferSyntax()
{
    QFETCH(QString, syntax);
    const QString path = written(syntax, { QStringLiteral("tree"), syntax });
    QVERIFY(!path.isEmpty());
    QVERIFY(huxDiscFixture::run(QStringLiteral("dcmdump"), { QStringLiteral("-q"), path }));
    const huxDicomDirRecord record = parse(path);
    QCOMPARE(record.patients.size(), 1);
    const huxDicomDirPatient patient = record.patients.at(0);
    QCOMPARE(patient.patientId, QStringLiteral("P1"));
    QCOMPARE(patient.patientName, QStringLiteral("Doe^Jane"));
    QCOMPARE(patient.studies.size(), 1);
    QCOMPARE(patient.studies.at(0).studyInstanceUid, QStringLiteral("1.2.3.1"));
    QCOMPARE(patient.studies.at(0).studyDescription, QStringLiteral("Head"));
    const QList<huxDicomDirSeries> series = patient.studies.at(0).series;
    QCOMPARE(series.size(), 2);
    QCOMPARE(series.at(1).seriesInstanceUid, QStringLiteral("1.2.3.1.2"));
    QCOMPARE(series.at(1).modality, QStringLiteral("OT"));
    QCOMPARE(series.at(1).images.at(1).sopInstanceUid, QStringLiteral("1.2.3.1.2.2"));
    QCOMPARE(filesOf(record),
             QStringList({ "IMAGES\\S1\\IM1", "IMAGES\\S1\\IM2", "IMAGES\\S1\\IM3",
                           "IMAGES\\S2\\IM1", "IMAGES\\S2\\IM2" }));
}

void tst_huxProcessDicomDirParser::skipsInactiveRecords()
{
    const QString disc = m_work.filePath("inactive");
    QVERIFY(huxDiscFixture::makeDicomTree(disc, 2, 16));
    // mark the record of the second image deleted: its in-use flag 0xFFFF becomes 0
    QFile file(disc + "/DICOMDIR");
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray contents = file.readAll();
    const int reference = contents.indexOf("IMAGES\\S1\\IM2");
    QVERIFY(reference > 0);
    const QByteArray inUseTag("\x04\x00\x10\x14", 4); // (0004,1410) little endian
    const int flag = contents.lastIndexOf(inUseTag, reference);
    QVERIFY(flag > 0);
    const int value = flag + 8; // tag, VR "US", length 2
    QCOMPARE(contents.mid(value, 2), QByteArray("\xff\xff", 2));
    contents.replace(value, 2, QByteArray(2, '\0'));
    QVERIFY(file.seek(0) && file.write(contents) == contents.size());
    file.close();

    const huxDicomDirRecord record = parse(disc + "/DICOMDIR");
    QCOMPARE(record.patients.size(), 1);
    const QList<huxDicomDirImage> images = record.patients.at(0).studies.at(0).series.at(0).images;
    QCOMPARE(images.size(), 1);
    QCOMPARE(images.at(0).referencedFile, QStringLiteral("IMAGES\\S1\\IM1"));
}

void tst_huxProcessDicomDirParser::readsOddMetaHeaders_data()
{
    QTest::addColumn<QByteArray>("contents");
    for (const char *syntax : { "explicit", "deflated" }) {
        const QString path = written(syntax, { QStringLiteral("tree"), syntax });
        QVERIFY(!path.isEmpty());
        const QByteArray good = huxFileSystemHelper::readFile(path);
        // the meta header's group length, after the preamble, "DICM", its tag, VR and length
        const quint32 groupLength = qFromLittleEndian<quint32>(good.constData() + 140);
        const auto withGroupLength = [&good](quint32 length) {
            char bytes[4];
            qToLittleEndian(length, bytes);
            return QByteArray(good).replace(140, 4, bytes, 4);
        };
        // the last element (34 bytes) ends 30 bytes past it
        QTest::addRow("%s, group length too small", syntax) << withGroupLength(groupLength - 30);
        QTest::addRow("%s, group length too large", syntax) << withGroupLength(groupLength + 100);
        QTest::addRow("%s, group length 0", syntax) << withGroupLength(0);
        QByteArray preamble = good;
        preamble.replace(0, 2, QByteArray("\x02\x00", 2)); // the bytes a meta element starts with
        QTest::addRow("%s, preamble starting with 02 00", syntax) << preamble;
        if (qstrcmp(syntax, "deflated") == 0) {
            // Two empty blocks in front of the compressed data set: a
            // non-final one of fixed codes and a stored one, bytes that read
            // like a meta element's start, 02 00 00 00, where the group
            // length says the header has ended.
            QByteArray emptyBlocksFirst = good;
            emptyBlocksFirst.insert(144 + int(groupLength),
                                    QByteArray("\x02\x00\x00\x00\xff\xff", 6));
            QTest::addRow("%s, compressed data starting with 02 00", syntax) << emptyBlocksFirst;
        }
    }
}

// a meta header ends where its group does, whatever its group length says,
// and follows the preamble whatever the preamble holds
void tst_huxProcessDicomDirParser::readsOddMetaHeaders()
{
    QFETCH(QByteArray, contents);
    const QString path = m_work.filePath(QStringLiteral("odd"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            && file.write(contents) == contents.size());
    file.close();
    QCOMPARE(filesOf(parse(path)),
             QStringList({ "IMAGES\\S1\\IM1", "IMAGES\\S1\\IM2", "IMAGES\\S1\\IM3",
                           "IMAGES\\S2\\IM1", "IMAGES\\S2\\IM2" }));
}

void tst_huxProcessDicomDirParser::longRecordChainsAndDeepNesting_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("files");
    // a patient, a study, a series and images, each the lower level of the
    // one before: the series lists its first image only
    QTest::newRow("30000 records chained by their lower-level offsets")
        << QStringList({ "chain", "30000" }) << 0 << QStringList({ "IMAGES\\IM3" });
    QTest::newRow("10000 nested sequences, deflated")
        << QStringList({ "nested", "10000", "deflated" }) << 2 << QStringList();
    QTest::newRow("10000 nested sequences, implicit")
        << QStringList({ "nested", "10000", "implicit" }) << 2 << QStringList();
}

// inputs that used to overflow the stack of the thread reading them
void tst_huxProcessDicomDirParser::longRecordChainsAndDeepNesting()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, result);
    QFETCH(QStringList, files);
    const QString path = written(QStringLiteral("hazard"), arguments);
    QVERIFY(!path.isEmpty());
    if (result != 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read.*nested more than"));
    int status = -1;
    const huxDicomDirRecord record = parse(path, &status);
    QCOMPARE(status, result);
    QCOMPARE(filesOf(record), files);
}

void tst_huxProcessDicomDirParser::boundedTimeAndMemory_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QVariantMap>("parameters"); // bounds tighter than the parser's
    QTest::addColumn<int>("images"); // -1: refused
    QTest::addColumn<QString>("refusal"); // what the warning names
    QTest::addColumn<int>("peakMb"); // the most memory the check may take
    QTest::addColumn<int>("expectedMs"); // on a busy machine; ten times that is a hang
    const QString gib = QString::number(qint64(1) << 30);
    const QVariantMap mib256 { { "maximumBytes", 256 << 20 } };
    const QString dataBound = QStringLiteral("more than 268435456 bytes");
    QTest::newRow("100000 images in one series")
        << QStringList({ "series", "100000" }) << QVariantMap() << 100000 << QString() << 64
        << 3000;
    // the README's figure: instance UIDs as long as a UID may be
    QTest::newRow("100000 images, instance UIDs of 64 characters")
        << QStringList({ "uids", "100000", "64" }) << QVariantMap() << 100000 << QString() << 96
        << 3000;
    QTest::newRow("1 MB deflated: one element of 1 GiB, at most 256 MiB")
        << QStringList({ "bomb", gib }) << mib256 << -1 << dataBound << 32 << 5000;
    QTest::newRow("1 MB deflated: 1 GiB in elements of 1 MiB, at most 256 MiB")
        << QStringList({ "bomb", gib, QString::number(1 << 20) }) << mib256 << -1 << dataBound << 32
        << 5000;
    // only the first KiB of a text is kept
    QTest::newRow("255 KB deflated: an instance UID of 250 MiB")
        << QStringList({ "longuid", QString::number(250 << 20) }) << QVariantMap() << 5 << QString()
        << 32 << 5000;
    // more than the 32 MiB of texts once refused
    const QStringList uids { "uids", "40000", "1000" };
    QTest::newRow("543 KB deflated: 40000 instance UIDs of 1000 bytes")
        << uids << QVariantMap() << 40000 << QString() << 192 << 5000;
    QTest::newRow("543 KB deflated: 40000 instance UIDs of 1000 bytes, at most 32 MiB of texts")
        << uids << QVariantMap { { "maximumKeptTextBytes", 32 << 20 } } << -1
        << QStringLiteral("more than 33554432 bytes of text") << 96 << 5000;
    QTest::newRow("2003 records, at most 1000")
        << QStringList({ "series", "2000" }) << QVariantMap { { "maximumRecords", 1000 } } << -1
        << QStringLiteral("more than 1000 directory records") << 32 << 1000;
}

// the bytes this process has read with read() and its like so far
static qint64 bytesRead()
{
    return processFigure(QStringLiteral("io"), QStringLiteral("rchar"));
}

// A check reads each byte of the file once, in memory that holds the
// records, never the file, nor more inflated data, records or texts than its
// bounds, nor a text longer than a KiB. Its time is not measured, only
// guarded against a hang.
void tst_huxProcessDicomDirParser::boundedTimeAndMemory()
{
    QFETCH(QStringList, arguments);
    QFETCH(QVariantMap, parameters);
    QFETCH(int, images);
    QFETCH(QString, refusal);
    QFETCH(int, peakMb);
    QFETCH(int, expectedMs);
    const QString path = written(QStringLiteral("large"), arguments);
    QVERIFY(!path.isEmpty());
    const qint64 fileBytes = QFileInfo(path).size();
    if (images < 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read.*" + refusal));
    huxSmartPointer<huxAbstractProcess> parser =
        huxAbstractProcessFactory::instance()->createSmartPointer(
            QStringLiteral("huxProcessDicomDirParser"));
    for (auto parameter = parameters.cbegin(); parameter != parameters.cend(); ++parameter)
        parser->setParameter(parameter.key(), parameter.value());
    huxSmartPointer<huxStringListData> input(new huxStringListData);
    input->setData({ path });
    parser->setInput(input.data(), 0);

    const bool measuresMemory = resetPeakMemory();
    const qint64 before = peakKilobytes();
    const qint64 readBefore = bytesRead();
    QElapsedTimer clock;
    clock.start();
    const int status = parser->run();
    const qint64 elapsedMs = clock.elapsed();
    const qint64 read = bytesRead() - readBefore;
    const qint64 grownKb = peakKilobytes() - before;
    qInfo("%s: %lld ms, %lld of %lld bytes read, peak memory grown by %lld kB",
          QTest::currentDataTag(), elapsedMs, read, fileBytes, measuresMemory ? grownKb : -1LL);
    QCOMPARE(status, images < 0 ? 2 : 0);
    auto *output = qobject_cast<huxDicomDirData *>(parser->output());
    const huxDicomDirRecord record = status == 0 && output ? output->data() : huxDicomDirRecord();
    if (images >= 0)
        QCOMPARE(filesOf(record).size(), images);
    for (const huxDicomDirImage &image : imagesOf(record))
        QVERIFY(image.sopInstanceUid.size() <= 1024);
    // the file once, and no more of it than the bounds let through
    if (readBefore >= 0)
        QVERIFY2(read <= fileBytes + 4096, qPrintable(QString::number(read)));
    if (measuresMemory)
        QVERIFY2(grownKb < peakMb * 1024, qPrintable(QString::number(grownKb)));
    // against a hang only (the old tree took 39 s for the series)
    QVERIFY2(elapsedMs < 10 * expectedMs, qPrintable(QString::number(elapsedMs)));
}

void tst_huxProcessDicomDirParser::failures()
{
    int result = 0;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no such file"));
    parse(m_work.filePath("missing"), &result);
    QCOMPARE(result, 2);
    QFile notDicom(m_work.filePath("notDicom"));
    QVERIFY(notDicom.open(QIODevice::WriteOnly) && notDicom.write("plain text") > 0);
    notDicom.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read"));
    parse(notDicom.fileName(), &result);
    QCOMPARE(result, 2);
    QCOMPARE(huxFileSystemHelper::readFile(notDicom.fileName()),
             QByteArray("plain text")); // left as it was
    huxProcessDicomDirParser parser;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no DICOMDIR path given"));
    QCOMPARE(parser.run(), 1);
}

namespace {
// the texts of a DICOMDIR's records in use, one line each, sorted per level
struct Listing
{
    QStringList patients; // "id|name"
    QStringList studies; // "uid|description"
    QStringList series; // "uid|modality"
    QStringList files; // "file|instance uid"

    void sort()
    {
        for (QStringList *level : { &patients, &studies, &series, &files })
            level->sort();
    }
    bool operator==(const Listing &other) const
    {
        return patients == other.patients && studies == other.studies && series == other.series
            && files == other.files;
    }
};

Listing listingOf(const huxDicomDirRecord &record)
{
    Listing listing;
    for (const huxDicomDirPatient &patient : record.patients) {
        listing.patients << patient.patientId + '|' + patient.patientName;
        for (const huxDicomDirStudy &study : patient.studies) {
            listing.studies << study.studyInstanceUid + '|' + study.studyDescription;
            for (const huxDicomDirSeries &series : study.series) {
                listing.series << series.seriesInstanceUid + '|' + series.modality;
                for (const huxDicomDirImage &image : series.images)
                    listing.files << image.referencedFile + '|' + image.sopInstanceUid;
            }
        }
    }
    listing.sort();
    return listing;
}

// what DCMTK reads of a file as a DICOMDIR
struct Reading
{
    bool read = false;
    Listing listing;
};

/*
 * A file's part of dcmdump's output: dcmdump +U8 prints every record of the
 * record sequence (items two spaces in, their elements four) with its texts
 * converted to UTF-8. Not read when DCMTK refuses the file, or cannot
 * convert its texts (it then reports an error, "E:", or a fatal one, "F:"),
 * or when the file has no record sequence.
 */
Reading readingOf(const QStringList &lines)
{
    static const QRegularExpression element(
        QStringLiteral("^    \\(([0-9a-f]{4},[0-9a-f]{4})\\) \\S\\S (.*?) +# +\\d+, +\\d+ \\S+$"));
    bool refused = false;
    bool recordSequence = false;
    QVector<QHash<QString, QString>> records;
    for (const QString &line : lines) {
        refused = refused || line.startsWith(QLatin1String("E: "))
            || line.startsWith(QLatin1String("F: "));
        recordSequence = recordSequence || line.startsWith(QLatin1String("(0004,1220)"));
        if (line.startsWith(QLatin1String("  (fffe,e000)"))) {
            records.append(QHash<QString, QString>());
            continue;
        }
        const QRegularExpressionMatch match = element.match(line);
        if (records.isEmpty() || !match.hasMatch())
            continue;
        QString value = match.captured(2);
        if (value.startsWith('[') && value.endsWith(']'))
            value = value.mid(1, value.size() - 2);
        else if (value.startsWith(QLatin1String("(no value")))
            value.clear();
        records.last().insert(match.captured(1), value);
    }
    Reading reading;
    reading.read = !refused && recordSequence;
    Listing &listing = reading.listing;
    for (const QHash<QString, QString> &record : qAsConst(records)) {
        if (record.value(QStringLiteral("0004,1410"), QStringLiteral("65535")) == "0")
            continue;
        const QString type = record.value(QStringLiteral("0004,1430"));
        const auto texts = [&record](const char *first, const char *second) {
            return record.value(QLatin1String(first)) + '|' + record.value(QLatin1String(second));
        };
        if (type == QLatin1String("PATIENT"))
            listing.patients << texts("0010,0020", "0010,0010");
        else if (type == QLatin1String("STUDY"))
            listing.studies << texts("0020,000d", "0008,1030");
        else if (type == QLatin1String("SERIES"))
            listing.series << texts("0020,000e", "0008,0060");
        else if (!record.value(QStringLiteral("0004,1500")).isEmpty())
            listing.files << texts("0004,1500", "0004,1511");
    }
    listing.sort();
    return reading;
}

// dcmdump started on files, each file's dump headed by its number (+F)
std::unique_ptr<QProcess> startDcmdump(const QStringList &paths)
{
    auto dump = std::make_unique<QProcess>();
    // its messages come in order with the dump: writing one flushes the dump before it
    dump->setProcessChannelMode(QProcess::MergedChannels);
    dump->start(QStringLiteral("dcmdump"),
                QStringList { QStringLiteral("+F"), QStringLiteral("+U8"), QStringLiteral("+L"),
                              QStringLiteral("-Un") }
                    + paths);
    return dump;
}

/*
 * Splits the output of a dcmdump run on paths into readings; returns how
 * many files it read. A file that made dcmdump crash counts as refused;
 * the files after it were not read. False when the output cannot be told
 * apart by file.
 */
bool takeDcmdump(QProcess &dump, const QStringList &paths, Reading *readings, int &done)
{
    done = 0;
    if (!dump.waitForFinished(300000)) {
        qWarning() << "dcmdump did not finish:" << dump.errorString();
        return false;
    }
    static const QRegularExpression head(QStringLiteral("^# dcmdump \\((\\d+)/\\d+\\): "));
    static const QRegularExpression namedFile(QStringLiteral(": reading file: (.*)$"));
    // values may hold zero bytes, where QString::fromUtf8(QByteArray) stops
    const QStringList lines =
        QTextCodec::codecForName("UTF-8")->toUnicode(dump.readAll()).split('\n');
    int current = -1;
    QStringList part;
    const auto close = [&] {
        if (current >= 0)
            readings[current] = readingOf(part);
        part.clear();
    };
    for (const QString &line : lines) {
        const QRegularExpressionMatch file = head.match(line);
        if (file.hasMatch()) {
            close();
            current = file.captured(1).toInt() - 1;
            if (current != done || current >= paths.size()) {
                qWarning() << "dcmdump's output holds file" << current + 1 << "after" << done;
                return false;
            }
            ++done;
            continue;
        }
        const QRegularExpressionMatch named = namedFile.match(line);
        if (named.hasMatch() && (current < 0 || named.captured(1) != paths.at(current))) {
            qWarning() << "dcmdump's message" << line << "is not in its file's part";
            return false;
        }
        part.append(line);
    }
    close();
    if (dump.exitStatus() == QProcess::CrashExit && current >= 0)
        readings[current].read = false;
    return true;
}

/*
 * What DCMTK reads of each file: dcmdump reads a quarter of them in each of
 * four runs side by side, since a run per file would take minutes.
 */
bool dcmdumpReadings(const QStringList &paths, QVector<Reading> &readings)
{
    readings = QVector<Reading>(paths.size());
    constexpr int runs = 4;
    const int share = std::max(1, int((paths.size() + runs - 1) / runs));
    std::vector<std::pair<int, std::unique_ptr<QProcess>>> started;
    for (int first = 0; first < paths.size(); first += share)
        started.emplace_back(first, startDcmdump(paths.mid(first, share)));
    for (auto &run : started) {
        int first = run.first;
        int left = std::min(share, int(paths.size()) - first);
        std::unique_ptr<QProcess> dump = std::move(run.second);
        for (;;) {
            int done = 0;
            if (!takeDcmdump(*dump, paths.mid(first, left), readings.data() + first, done))
                return false;
            if (done == left || dump->exitStatus() != QProcess::CrashExit)
                break;
            // the rest after the file that made it crash
            first += done;
            left -= done;
            dump = startDcmdump(paths.mid(first, left));
        }
    }
    return true;
}

bool dcmdumpListing(const QString &path, Listing &listing)
{
    QVector<Reading> readings;
    if (!dcmdumpReadings({ path }, readings))
        return false;
    listing = readings.constFirst().listing;
    return readings.constFirst().read;
}

// counts the warnings of a test that match a pattern
class WarningCounter
{
public:
    explicit WarningCounter(const QString &pattern)
    {
        s_pattern = QRegularExpression(pattern);
        s_count = 0;
        s_previous = qInstallMessageHandler(count);
    }
    ~WarningCounter() { qInstallMessageHandler(s_previous); }
    int count() const { return s_count; }
    QString last() const { return s_last; }

private:
    static void count(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg && s_pattern.match(message).hasMatch()) {
            ++s_count;
            s_last = message;
        } else {
            s_previous(type, context, message);
        }
    }
    static QRegularExpression s_pattern;
    static int s_count;
    static QString s_last;
    static QtMessageHandler s_previous;
};
QRegularExpression WarningCounter::s_pattern;
int WarningCounter::s_count = 0;
QString WarningCounter::s_last;
QtMessageHandler WarningCounter::s_previous = nullptr;
} // namespace

void tst_huxProcessDicomDirParser::decodesTextsByCharacterSet_data()
{
    QTest::addColumn<QString>("term"); // of make_dicomdir.py's charset fixtures
    QTest::addColumn<QString>("patientName");
    QTest::addColumn<QString>("studyDescription");
    QTest::addColumn<bool>("converted"); // false: shown readable, with one warning
    const QString replaced(QChar::ReplacementCharacter);
    QTest::newRow("ISO_IR 100") << "latin1" << QStringLiteral("Müller^Jürgen")
                                << QStringLiteral("Schädel") << true;
    QTest::newRow("ISO_IR 192") << "utf8" << QStringLiteral("Wang^Xiǎo=王^小")
                                << QStringLiteral("Tête 头部") << true;
    QTest::newRow("GB18030") << "gb18030" << QStringLiteral("Wang^XiaoDong=王^小东")
                             << QStringLiteral("头部") << true;
    // the ISO 2022 code extensions: Korean, as glibc's iconv has no ISO-IR-87
    QTest::newRow("\\ISO 2022 IR 149")
        << "iso2022" << QStringLiteral("Hong^Gildong=홍^길동") << QStringLiteral("머리") << true;
    QTest::newRow("a record's own, ISO_IR 192 in an ISO_IR 100 study")
        << "record" << QStringLiteral("Wang^Xiǎo=王^小") << QStringLiteral("Schädel") << true;
    QTest::newRow("the data set's, ISO_IR 192")
        << "dataset" << QStringLiteral("Wang^Xiǎo=王^小") << QStringLiteral("Tête 头部") << true;
    QTest::newRow("\\ISO 2022 IR 87, not converted")
        << "jis"
        << "Yamada^Tarou=" + replaced + '^' + replaced << replaced << false;
    // "\u307e" of the phonetic group is coded as "$^", two bytes that look like
    // ASCII, a delimiter among them
    QTest::newRow("\\ISO 2022 IR 87 with a phonetic group, not converted")
        << "jis-kana"
        << "Yamada^Tarou=" + replaced + '^' + replaced + '=' + replaced + '^' + replaced << replaced
        << false;
    QTest::newRow("ISO_IR 999, unknown") << "unknown"
                                         << "M" + replaced + "ller^J" + replaced + "rgen"
                                         << "Sch" + replaced + "del" << false;
}

// Names in the character set in force for their record, as dcmdump +U8 shows
// them; a set that cannot be converted leaves its ASCII and U+FFFD, and says
// so once.
void tst_huxProcessDicomDirParser::decodesTextsByCharacterSet()
{
    QFETCH(QString, term);
    QFETCH(QString, patientName);
    QFETCH(QString, studyDescription);
    QFETCH(bool, converted);
    const QString path = written("charset-" + term, { QStringLiteral("charset"), term });
    QVERIFY(!path.isEmpty());
    Listing reference;
    // DCMTK converts only the records' own sets
    QCOMPARE(dcmdumpListing(path, reference), converted && term != QLatin1String("dataset"));
    huxDicomDirRecord record;
    {
        WarningCounter warnings(QStringLiteral("character set .* cannot be converted"));
        record = parse(path);
        QCOMPARE(warnings.count(), converted ? 0 : 1);
    }
    QCOMPARE(record.patients.size(), 1);
    QCOMPARE(record.patients.at(0).patientName, patientName);
    QCOMPARE(record.patients.at(0).patientId, QStringLiteral("P1"));
    QCOMPARE(record.patients.at(0).studies.at(0).studyDescription, studyDescription);
    if (!reference.patients.isEmpty()) {
        QCOMPARE(listingOf(record).patients, reference.patients);
        QCOMPARE(listingOf(record).studies, reference.studies);
    }
}

void tst_huxProcessDicomDirParser::readsAsDcmdumpDoes_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("read"); // by DCMTK, and so by the parser
    const auto add = [](const QString &name, const QString &path, bool read = true) {
        QVERIFY2(!path.isEmpty(), qPrintable(name));
        QTest::newRow(qPrintable(name)) << path << read;
    };
    // written by dcmmkdir, with its options and names in several character sets
    using Values = huxDiscFixture::ImageValues;
    add("dcmmkdir", tree("diff-plain", {}, {}));
    add("dcmmkdir, undefined lengths", tree("diff-undefined", {}, { "-e" }));
    add("dcmmkdir, group lengths", tree("diff-grouplengths", {}, { "+g" }));
    add("dcmmkdir, icon images", tree("diff-icons", {}, { "+X" }));
    add("dcmmkdir, no new VRs", tree("diff-oldvrs", {}, { "-u" }));
    const QByteArray name = QStringLiteral("Wang^XiaoDong=王^小东").toUtf8();
    add("dcmmkdir, ISO_IR 192",
        tree("diff-dcmmkdir-utf8",
             Values { { "SpecificCharacterSet", "ISO_IR 192" }, { "PatientName", name } }, {}));
    add("dcmmkdir, GB18030",
        tree("diff-dcmmkdir-gb18030",
             Values {
                 { "SpecificCharacterSet", "GB18030" },
                 { "PatientName",
                   QTextCodec::codecForName("GB18030")->fromUnicode(QString::fromUtf8(name)) } },
             {}));
    add("dcmmkdir, ISO_IR 100",
        tree("diff-dcmmkdir-latin1",
             Values { { "SpecificCharacterSet", "ISO_IR 100" },
                      { "PatientName", QStringLiteral("Müller^Jürgen").toLatin1() } },
             {}));
    // written byte by byte: each transfer syntax, each character set DCMTK
    // converts, and the codings DCMTK reads in its own way
    for (const char *syntax : { "explicit", "implicit", "big", "deflated" })
        add(syntax, written(QStringLiteral("diff-%1").arg(syntax), { "tree", syntax }));
    for (const char *term : { "latin1", "utf8", "gb18030", "iso2022", "record" })
        add(QStringLiteral("charset %1").arg(term),
            written(QStringLiteral("diff-charset-%1").arg(term), { "charset", term }));
    for (const char *variant :
         { "un-sequence", "no-syntax", "inactive", "overlong-item", "nul-type", "repeated" })
        add(variant, written(QStringLiteral("diff-%1").arg(variant), { "variant", variant }));
    // damaged as DCMTK reads them: the last item of undefined length runs to
    // the file's end; a zero byte is part of a text, but for a UID's padding
    for (const char *variant :
         { "undefined-last-item", "item-delimitation-in-item", "nul-inside", "nul-padded" })
        add(variant, written(QStringLiteral("diff-%1").arg(variant), { "variant", variant }));
    for (const char *variant : { "no-item-delimitation", "item-delimitation-between" })
        add(variant, written(QStringLiteral("diff-%1").arg(variant), { "variant", variant }),
            false);

    // what DCMTK refuses stays refused: a sequence of undefined length cut
    // short, and a file that ends inside an element
    const QByteArray good =
        huxFileSystemHelper::readFile(written("diff-good", { "tree", "explicit" }));
    const QByteArray overlong =
        huxFileSystemHelper::readFile(written("diff-overlong", { "variant", "overlong-item" }));
    const auto cut = [this](const QString &name, const QByteArray &contents) {
        QFile file(m_work.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size()
                && file.flush()
            ? file.fileName()
            : QString();
    };
    add("no sequence delimitation", cut("cut-delimitation", good.chopped(8)), false);
    add("no item delimitation", cut("cut-item", good.chopped(16)), false);
    add("overlong item, cut inside an element", cut("cut-element", overlong.chopped(30)), false);
    // the record sequence's length 8 bytes past the file's end, whose last
    // item DCMTK then reads as cut short
    QByteArray longer = overlong;
    const int sequenceLength = longer.indexOf(QByteArray("\x04\x00\x20\x12SQ\0\0", 8)) + 8;
    QVERIFY(sequenceLength > 8);
    qToLittleEndian(qFromLittleEndian<quint32>(longer.constData() + sequenceLength) + 8,
                    longer.data() + sequenceLength);
    add("record sequence running past the file's end", cut("sequence-past-end", longer), false);
}

// A differential table: the parser finds the records, files and texts that
// DCMTK reads (dcmdump), and refuses what DCMTK refuses.
void tst_huxProcessDicomDirParser::readsAsDcmdumpDoes()
{
    QFETCH(QString, path);
    QFETCH(bool, read);
    Listing reference;
    QCOMPARE(dcmdumpListing(path, reference), read);
    if (!read)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read"));
    int status = -1;
    const Listing listing = listingOf(parse(path, &status));
    QCOMPARE(status, read ? 0 : 2);
    if (!read)
        return;
    QVERIFY(!reference.files.isEmpty());
    QCOMPARE(listing.patients, reference.patients);
    QCOMPARE(listing.studies, reference.studies);
    QCOMPARE(listing.series, reference.series);
    QCOMPARE(listing.files, reference.files);
}

// The offsets of the length fields of the items of defined length in a
// file in explicit little endian, found by walking its elements: into a
// sequence's or an item's value, over any other's.
static QVector<int> itemLengthFields(const QByteArray &file)
{
    static const QByteArrayList longVrs { "OB", "OD", "OF", "OL", "OV", "OW", "SQ",
                                          "SV", "UC", "UN", "UR", "UT", "UV" };
    const auto u16 = [&file](int at) {
        return qFromLittleEndian<quint16>(file.constData() + at);
    };
    const auto u32 = [&file](int at) {
        return qFromLittleEndian<quint32>(file.constData() + at);
    };
    QVector<int> fields;
    // the data set follows the preamble, "DICM" and the meta header's group
    int at = 132 + 12 + int(u32(140));
    while (at + 12 <= file.size()) {
        if (u16(at) == 0xfffe) {
            if (u16(at + 2) == 0xe000 && u32(at + 4) != 0xffffffff)
                fields.append(at + 4);
            at += 8;
            continue;
        }
        const QByteArray vr = file.mid(at + 4, 2);
        const bool longLength = longVrs.contains(vr);
        const quint32 length = longLength ? u32(at + 8) : u16(at + 6);
        at += longLength ? 12 : 8;
        if (vr != "SQ" && length != 0xffffffff)
            at += int(length);
    }
    return fields;
}

void tst_huxProcessDicomDirParser::damagedAsDcmdumpReadsThem_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("damage"); // "cut" at every length; "short": each item 2-8 bytes
    QTest::addColumn<int>("read"); // of the damaged files, how many DCMTK reads
    const auto tree = [this](const char *name, int files, int perSeries,
                             const QStringList &options) {
        const QString disc = m_work.filePath(QLatin1String(name));
        return huxDiscFixture::makeDicomTree(disc, files, 16, perSeries, {}, options)
            ? disc + QStringLiteral("/DICOMDIR")
            : QString();
    };
    // a patient, a study, two series: 2 images and 1. Of the cuts, DCMTK
    // reads the one right after the record sequence's header (an empty
    // sequence) and the whole file.
    QTest::newRow("dcmmkdir, cut at every length") << tree("cut-plain", 3, 2, {}) << "cut" << 2;
    QTest::newRow("dcmmkdir with undefined lengths, cut at every length")
        << tree("cut-undefined", 3, 2, { "-e" }) << "cut" << 2;
    // 17 records: a patient, a study, three series of four images. A record
    // shows its last element whole where its item ends inside it.
    QTest::newRow("dcmmkdir, each item 2, 4, 6 and 8 bytes short")
        << tree("short-twelve", 12, 4, {}) << "short" << 17 * 4;
    // ... but an icon image's item is damaged where its end falls inside
    // its pixels: 7 records read, 3 icons refused
    QTest::newRow("dcmmkdir with icon images, each item 2, 4, 6 and 8 bytes short")
        << tree("short-icons", 3, 2, { "+X" }) << "short" << 7 * 4;
}

// A differential over families of damaged files: the parser reads each as
// DCMTK (dcmdump) reads it, with the same records, or refuses it as DCMTK
// does; a file cut short is refused naming the byte where it ends, and an
// item a few bytes short leaves the tree whole.
void tst_huxProcessDicomDirParser::damagedAsDcmdumpReadsThem()
{
    QFETCH(QString, path);
    QFETCH(QString, damage);
    QFETCH(int, read);
    QVERIFY(!path.isEmpty());
    const QByteArray good = huxFileSystemHelper::readFile(path);
    const Listing whole = listingOf(parse(path));
    QVERIFY(!whole.files.isEmpty());
    QVector<QByteArray> damaged;
    if (damage == QLatin1String("cut")) {
        for (int size = 132; size <= good.size(); ++size)
            damaged.append(good.left(size));
    } else {
        const QVector<int> fields = itemLengthFields(good);
        QVERIFY(!fields.isEmpty());
        for (const int field : fields) {
            for (const quint32 shortBy : { 2, 4, 6, 8 }) {
                QByteArray bytes = good;
                qToLittleEndian(qFromLittleEndian<quint32>(good.constData() + field) - shortBy,
                                bytes.data() + field);
                damaged.append(bytes);
            }
        }
    }
    const QString folder = m_work.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(QDir().mkpath(folder));
    QStringList paths;
    for (int i = 0; i < damaged.size(); ++i) {
        QFile file(folder + QStringLiteral("/%1").arg(i));
        QVERIFY(file.open(QIODevice::WriteOnly)
                && file.write(damaged.at(i)) == damaged.at(i).size());
        paths.append(file.fileName());
    }
    QVector<Reading> dcmtk;
    QVERIFY(dcmdumpReadings(paths, dcmtk));

    // the record sequence's tag: from there on, a cut that is refused says where the file ends
    const int records = good.indexOf(QByteArray("\x04\x00\x20\x12SQ", 6));
    QVERIFY(records > 0);
    QStringList differences;
    int readByDcmtk = 0;
    WarningCounter refusals(QStringLiteral("cannot read"));
    for (int i = 0; i < paths.size(); ++i) {
        int status = -1;
        const Listing listing = listingOf(parse(paths.at(i), &status));
        const Reading &reference = dcmtk.at(i);
        readByDcmtk += reference.read ? 1 : 0;
        const QString size = QString::number(damaged.at(i).size());
        if ((status == 0) != reference.read || (reference.read && !(listing == reference.listing)))
            differences << QStringLiteral("%1 bytes: DCMTK %2, the parser %3")
                               .arg(size, reference.read ? "reads it" : "refuses it",
                                    status == 0 ? "reads it otherwise" : "refuses it");
        else if (status == 0 && damage == QLatin1String("short") && !(listing == whole))
            differences << QStringLiteral("%1: not the whole tree").arg(i);
        else if (status != 0 && damage == QLatin1String("cut") && damaged.at(i).size() > records
                 && !refusals.last().contains("the file ends at byte " + size + ' '))
            differences << QStringLiteral("%1 bytes refused as: %2").arg(size, refusals.last());
    }
    QVERIFY2(differences.isEmpty(),
             qPrintable(QStringLiteral("%1 of %2 files: ").arg(differences.size()).arg(paths.size())
                        + differences.mid(0, 10).join(QStringLiteral("; "))));
    QCOMPARE(readByDcmtk, read);
}

void tst_huxProcessDicomDirParser::damagedFilesAreNotDicomDirs_data()
{
    QTest::addColumn<QByteArray>("contents");
    const QString disc = m_work.filePath("damaged");
    QVERIFY(huxDiscFixture::makeDicomTree(disc, 1, 16));
    const QByteArray good = huxFileSystemHelper::readFile(disc + "/DICOMDIR");
    QVERIFY(good.contains("PATIENT "));

    // the length of the patient record's type raised by 0x100: DCMTK throws std::out_of_range
    QByteArray longer = good;
    const int recordType = longer.indexOf("PATIENT ");
    longer[recordType - 1] = char(longer.at(recordType - 1) + 1);
    QTest::newRow("length beyond its element") << longer;

    // the meta header of a real DICOMDIR, then 10,000 sequences nested in one another
    const int metaEnd = 132 + 12 + qFromLittleEndian<quint32>(good.constData() + 140);
    QByteArray nested = good.left(metaEnd);
    const QByteArray open = QByteArray::fromHex("0400201253510000ffffffff" // (0004,1220) SQ
                                                "feff00e0ffffffff"); // item, undefined length
    const QByteArray close = QByteArray::fromHex("feff0de000000000" // item delimitation
                                                 "feffdde000000000"); // sequence delimitation
    for (int i = 0; i < 10000; ++i)
        nested += open;
    for (int i = 0; i < 10000; ++i)
        nested += close;
    QTest::newRow("10000 nested sequences") << nested;

    // the image's next offset leads back to the patient: a loop
    QByteArray loop = good;
    const QByteArray next("\x04\x00\x00\x14UL\x04\x00", 8); // (0004,1400) UL, 4 bytes
    const QByteArray root("\x04\x00\x00\x12UL\x04\x00", 8); // (0004,1200) UL, 4 bytes
    const int imageNext = loop.lastIndexOf(next, loop.indexOf("IMAGES\\S1\\IM1"));
    QVERIFY(imageNext > 0 && loop.indexOf(root) > 0);
    loop.replace(imageNext + 8, 4, loop.mid(loop.indexOf(root) + 8, 4));
    QTest::newRow("records that loop") << loop;

    // files cut short: records may be missing
    QTest::newRow("no sequence delimitation") << good.chopped(8);
    const QString deflated = written(QStringLiteral("deflated"), { "tree", "deflated" });
    QVERIFY(!deflated.isEmpty());
    const QByteArray inflatable = huxFileSystemHelper::readFile(deflated);
    QTest::newRow("deflated, cut short") << inflatable.left(inflatable.size() * 3 / 4);
}

void tst_huxProcessDicomDirParser::damagedFilesAreNotDicomDirs()
{
    QFETCH(QByteArray, contents);
    const QString path = m_work.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size());
    file.close();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read"));
    int result = 0;
    parse(path, &result);
    QCOMPARE(result, 2);
}

// The fuzzer mutates small inputs only, so that it runs fast; what is larger
// it leaves to this test, which reads every seed and regression input.
void tst_huxProcessDicomDirParser::fuzzSeedsAndRegressions()
{
    const QString folder = m_work.filePath(QStringLiteral("fuzz"));
    QProcess script;
    script.setProcessChannelMode(QProcess::ForwardedChannels);
    script.start(QStringLiteral(HUX_FUZZ_SCRIPT),
                 { QStringLiteral("dicomdir"), QStringLiteral("--seeds"), folder });
    // some 30 DCMTK and Python runs: a while on a busy machine
    QVERIFY(script.waitForFinished(600000));
    QCOMPARE(script.exitCode(), 0);
    const QFileInfoList seeds = QDir(folder + "/seeds").entryInfoList(QDir::Files);
    const QFileInfoList regressions = QDir(folder + "/regressions").entryInfoList(QDir::Files);
    QVERIFY(seeds.size() >= 15);
    QVERIFY(!regressions.isEmpty());
    for (const QFileInfo &seed : seeds)
        QVERIFY2(seed.size() <= 65536, qPrintable(seed.fileName())); // the fuzzer's -max_len
    for (const QFileInfo &input : seeds + regressions) {
        int status = -1;
        const huxDicomDirRecord record = parse(input.filePath(), &status);
        // each a DICOMDIR, but for the records nested 10,000 deep
        QCOMPARE(status, input.fileName().contains(QLatin1String("nested")) ? 2 : 0);
        if (status == 0)
            QVERIFY2(!filesOf(record).isEmpty(), qPrintable(input.fileName()));
    }
}

QTEST_GUILESS_MAIN(tst_huxProcessDicomDirParser)
#include "tst_huxProcessDicomDirParser.moc"
