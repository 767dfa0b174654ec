#include "huxAbstractProcessFactory.h"
#include "huxDiscFixture.h"
#include "huxFileSystemHelper.h"
#include "huxProcessDicomDirParser.h"
#include "huxStringListData.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

// The DCMTK DICOMDIR parser against DICOMDIRs written by dcmmkdir.
class tst_huxProcessDicomDirParser : public QObject
{
    Q_OBJECT
private slots:
    void listsPatientsStudiesSeriesAndFiles();
    void skipsInactiveRecords();
    void failures();
    void damagedFilesAreNotDicomDirs_data();
    void damagedFilesAreNotDicomDirs();

private:
    huxDicomDirRecord parse(const QString &dicomDir, int *result = nullptr);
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
