#include "huxDicomDirLinker.h"

#include <QTest>

Q_DECLARE_METATYPE(QVector<huxDicomDirEntry>)

// Linking directory records by their offsets, on record lists written here:
// offsets are 100 times the record's number.
class tst_huxDicomDirLinker : public QObject
{
    Q_OBJECT
private slots:
    void linksLevelsInChainOrder();
    void leavesOutInactiveRecordsAndOtherKinds();
    void recordReachedTwiceIsRefused_data();
    void recordReachedTwiceIsRefused();
    void lowerLevelsOfInactiveRecordsAreNotFollowed_data();
    void lowerLevelsOfInactiveRecordsAreNotFollowed();
};

namespace {
struct Links
{
    quint32 next = 0;
    quint32 lower = 0;
};

huxDicomDirEntry record(int number, huxDicomDirEntry::Kind kind, Links links,
                        const QString &text = QString())
{
    huxDicomDirEntry entry;
    entry.offset = quint32(number * 100);
    entry.next = links.next * 100;
    entry.lower = links.lower * 100;
    entry.kind = kind;
    const huxDicomDirEntry::Text field = kind == huxDicomDirEntry::Patient
        ? huxDicomDirEntry::PatientId
        : kind == huxDicomDirEntry::Study  ? huxDicomDirEntry::StudyInstanceUid
        : kind == huxDicomDirEntry::Series ? huxDicomDirEntry::SeriesInstanceUid
                                           : huxDicomDirEntry::ReferencedFile;
    entry.texts[field] = text;
    return entry;
}

// what a record holds, one line per record, indented by level
QStringList outline(const huxDicomDirRecord &record)
{
    QStringList lines;
    for (const huxDicomDirPatient &patient : record.patients) {
        lines << patient.patientId;
        for (const huxDicomDirStudy &study : patient.studies) {
            lines << " " + study.studyInstanceUid;
            for (const huxDicomDirSeries &series : study.series) {
                lines << "  " + series.seriesInstanceUid;
                for (const huxDicomDirImage &image : series.images)
                    lines << "   " + image.referencedFile;
            }
        }
    }
    return lines;
}

constexpr auto Patient = huxDicomDirEntry::Patient;
constexpr auto Study = huxDicomDirEntry::Study;
constexpr auto Series = huxDicomDirEntry::Series;
constexpr auto Other = huxDicomDirEntry::Other;
} // namespace

void tst_huxDicomDirLinker::linksLevelsInChainOrder()
{
    huxDicomDirEntries entries;
    entries.rootOffset = 700; // records listed in another order than linked
    entries.entries = {
        record(1, Patient, { 0, 2 }, "P2"), record(2, Study, { 0, 3 }, "S2"),
        record(3, Series, { 0, 4 }, "R2"),  record(4, Other, { 9, 0 }, "F2"),
        record(7, Patient, { 1, 8 }, "P1"), record(8, Study, { 0, 5 }, "S1"),
        record(5, Series, { 0, 6 }, "R1"),  record(6, Other, {}, "F1"),
        // after F2: an offset that leads to no record ends the chain
    };
    huxDicomDirLinker linker(entries);
    huxDicomDirRecord result;
    QVERIFY(linker.link(result));
    QCOMPARE(outline(result),
             QStringList({ "P1", " S1", "  R1", "   F1", "P2", " S2", "  R2", "   F2" }));
}

void tst_huxDicomDirLinker::leavesOutInactiveRecordsAndOtherKinds()
{
    huxDicomDirEntries entries;
    entries.rootOffset = 100;
    entries.entries = {
        record(1, Other, { 2, 0 }), // not a patient: left out, its chain goes on
        record(2, Patient, { 0, 3 }, "P1"),
        record(3, Study, { 0, 4 }, "S1"),
        record(4, Series, { 5, 6 }, "R1"),
        record(5, Series, { 0, 9 }, "R2"), // inactive: with its images
        record(6, Other, { 7, 0 }, "F1"),
        record(7, Other, { 8, 0 }), // references no file
        record(8, Other, { 0, 0 }, "F3"), // inactive
        record(9, Other, { 0, 0 }, "F4"),
    };
    entries.entries[4].inUse = false;
    entries.entries[7].inUse = false;
    huxDicomDirLinker linker(entries);
    huxDicomDirRecord result;
    QVERIFY(linker.link(result));
    QCOMPARE(outline(result), QStringList({ "P1", " S1", "  R1", "   F1" }));
}

void tst_huxDicomDirLinker::recordReachedTwiceIsRefused_data()
{
    QTest::addColumn<QVector<huxDicomDirEntry>>("records");
    QTest::newRow("a level that loops")
        << QVector<huxDicomDirEntry> { record(1, Patient, { 2, 0 }, "P1"),
                                       record(2, Patient, { 1, 0 }, "P2") };
    QTest::newRow("a lower level that leads back up")
        << QVector<huxDicomDirEntry> { record(1, Patient, { 0, 2 }, "P1"),
                                       record(2, Study, { 0, 1 }, "S1") };
    // DCMTK refused such a file too: a record of two parents
    QTest::newRow("two series sharing their images") << QVector<huxDicomDirEntry> {
        record(1, Patient, { 0, 2 }, "P1"), record(2, Study, { 0, 3 }, "S1"),
        record(3, Series, { 4, 5 }, "R1"), record(4, Series, { 0, 5 }, "R2"),
        record(5, Other, {}, "F1")
    };
    // the next offsets of inactive records are followed as well
    QVector<huxDicomDirEntry> inactive { record(1, Patient, { 2, 0 }, "P1"),
                                         record(2, Patient, { 1, 0 }, "P2") };
    inactive[1].inUse = false;
    QTest::newRow("a level that loops through an inactive record") << inactive;
}

void tst_huxDicomDirLinker::lowerLevelsOfInactiveRecordsAreNotFollowed_data()
{
    QTest::addColumn<QVector<huxDicomDirEntry>>("records");
    QTest::addColumn<QStringList>("outline");
    QVector<huxDicomDirEntry> own { record(1, Patient, { 0, 2 }, "P1"),
                                    record(2, Study, { 0, 2 }, "S1") };
    own[1].inUse = false;
    QTest::newRow("an inactive record its own lower level") << own << QStringList({ "P1" });
    // as an updater leaves a replaced record: its replacement took its lower level
    QVector<huxDicomDirEntry> replaced { record(1, Patient, { 2, 3 }, "P1"),
                                         record(2, Patient, { 0, 3 }, "P0"),
                                         record(3, Study, { 0, 0 }, "S1") };
    replaced[1].inUse = false;
    QTest::newRow("an inactive record sharing an active one's lower level")
        << replaced << QStringList({ "P1", " S1" });
}

void tst_huxDicomDirLinker::lowerLevelsOfInactiveRecordsAreNotFollowed()
{
    QFETCH(QVector<huxDicomDirEntry>, records);
    QFETCH(QStringList, outline);
    huxDicomDirEntries entries;
    entries.rootOffset = 100;
    entries.entries = records;
    huxDicomDirLinker linker(entries);
    huxDicomDirRecord result;
    QVERIFY2(linker.link(result), qPrintable(linker.errorString()));
    QCOMPARE(::outline(result), outline);
}

void tst_huxDicomDirLinker::recordReachedTwiceIsRefused()
{
    QFETCH(QVector<huxDicomDirEntry>, records);
    huxDicomDirEntries entries;
    entries.rootOffset = 100;
    entries.entries = records;
    huxDicomDirLinker linker(entries);
    huxDicomDirRecord result;
    QVERIFY(!linker.link(result));
    QVERIFY(linker.errorString().contains("reached twice"));
    QVERIFY(result.patients.isEmpty());
}

QTEST_GUILESS_MAIN(tst_huxDicomDirLinker)
#include "tst_huxDicomDirLinker.moc"
