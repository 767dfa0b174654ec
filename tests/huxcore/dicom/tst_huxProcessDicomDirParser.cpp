#include "huxAbstractProcessFactory.h"
#include "huxDiscFixture.h"
#include "huxFileSystemHelper.h"
#include "huxProcessDicomDirParser.h"
#include "huxStringListData.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// The DICOMDIR parser against DICOMDIRs written by DCMTK's dcmmkdir and by
// tests/fixtures/make_dicomdir.py (from the file layout, read back by DCMTK).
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
    void damagedFilesAreNotDicomDirs_data();
    void damagedFilesAreNotDicomDirs();

private:
    huxDicomDirRecord parse(const QString &dicomDir, int *result = nullptr);
    QString written(const QString &name, const QStringList &arguments);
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

// the most memory the process held since the last reset, in kB; -1 when unknown
static qint64 peakKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch peak =
        QRegularExpression(QStringLiteral("VmHWM:\\s*(\\d+) kB")).match(status.readAll());
    return peak.hasMatch() ? peak.captured(1).toLongLong() : -1;
}

static bool resetPeakMemory()
{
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
    QTest::addColumn<int>("images"); // -1: refused
    QTest::addColumn<QString>("refusal"); // what the warning names
    const QString gib = QString::number(qint64(1) << 30);
    const QString dataBound = QStringLiteral("more than 268435456 bytes");
    QTest::newRow("100000 images in one series")
        << QStringList({ "series", "100000" }) << 100000 << QString();
    QTest::newRow("1 MB deflated: one element of 1 GiB")
        << QStringList({ "bomb", gib }) << -1 << dataBound;
    QTest::newRow("1 MB deflated: 1 GiB in elements of 1 MiB")
        << QStringList({ "bomb", gib, QString::number(1 << 20) }) << -1 << dataBound;
    // only the first KiB of a text is kept
    QTest::newRow("255 KB deflated: an instance UID of 250 MiB")
        << QStringList({ "longuid", QString::number(250 << 20) }) << 5 << QString();
    QTest::newRow("543 KB deflated: 40000 instance UIDs of 1000 bytes")
        << QStringList({ "uids", "40000", "1000" }) << -1
        << QStringLiteral("more than 33554432 bytes of text");
}

// A check runs in a time that grows with the records and in memory that
// holds the records, never the file, nor more than 256 MB of inflated data,
// nor a text longer than a KiB, nor more than 32 MiB of texts.
void tst_huxProcessDicomDirParser::boundedTimeAndMemory()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, images);
    QFETCH(QString, refusal);
    const QString path = written(QStringLiteral("large"), arguments);
    QVERIFY(!path.isEmpty());
    if (images < 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot read.*" + refusal));
    const bool measuresMemory = resetPeakMemory();
    const qint64 before = peakKilobytes();
    QElapsedTimer clock;
    clock.start();
    int status = -1;
    const huxDicomDirRecord record = parse(path, &status);
    const qint64 elapsedMs = clock.elapsed();
    const qint64 grownKb = peakKilobytes() - before;
    qInfo("%s: %lld ms, peak memory grown by %lld kB", QTest::currentDataTag(), elapsedMs,
          measuresMemory ? grownKb : -1LL);
    QCOMPARE(status, images < 0 ? 2 : 0);
    if (images >= 0)
        QCOMPARE(filesOf(record).size(), images);
    for (const huxDicomDirImage &image : imagesOf(record))
        QVERIFY(image.sopInstanceUid.size() <= 1024);
    // a fraction of this on an idle machine (the old tree took 39 s and 420 MB
    // for the series, 4 s and 2 GB for the deflated element)
    QVERIFY2(elapsedMs < 5000, qPrintable(QString::number(elapsedMs)));
    if (measuresMemory)
        QVERIFY2(grownKb < 96 * 1024, qPrintable(QString::number(grownKb)));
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

QTEST_GUILESS_MAIN(tst_huxProcessDicomDirParser)
#include "tst_huxProcessDicomDirParser.moc"
