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

// The DCMTK DICOMDIR parser against DICOMDIRs written by dcmmkdir.
class tst_huxProcessDicomDirParser : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void listsPatientsStudiesSeriesAndFiles();
    void skipsInactiveRecords();
    void failures();

private:
    huxDicomDirRecord parse(const QString &dicomDir, int *result = nullptr);
    QTemporaryDir m_work;
};

void tst_huxProcessDicomDirParser::initTestCase()
{
    QVERIFY(huxProcessDicomDirParser::registerProcess());
    QVERIFY(huxProcessDicomDirParser::registerProcess()); // twice does no harm
}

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

QTEST_GUILESS_MAIN(tst_huxProcessDicomDirParser)
#include "tst_huxProcessDicomDirParser.moc"
