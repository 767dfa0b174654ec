// The broker's own file of the sessions it runs: what it writes comes back
// whole, is its owner's alone, replaces the old file only once complete, and
// what it did not write is refused.

#include "fileModes.h"
#include "huxLeaseHolder.h"
#include "huxLocalSessionRecord.h"
#include "huxStorage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

using Entry = huxLocalSessionRecord::Entry;
using testSupport::modeOf;

Q_DECLARE_METATYPE(Entry)

namespace {

constexpr int ChildWaitMs = 10000;

Entry entry(qint64 id, const QString &startedBy)
{
    Entry entry;
    huxBrokerDatabase::Session &row = entry.session;
    row.id = id;
    row.sessionUid = QUuid::createUuid();
    row.size = QSize(1920, 1080);
    row.hostname = QStringLiteral("10.0.0.7");
    row.port = 3456;
    row.startTime = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59, 999), Qt::UTC);
    row.appType = QStringLiteral("telvora-server-desktop");
    row.shortId = QStringLiteral("01234567");
    row.viewerCount = 3;
    row.startedBy = startedBy;
    entry.serverPid = 4242;
    entry.serverStartTicks = 123456789;
    return entry;
}

// Every text as long as save() takes, of characters JSON writes six bytes
// for, and every number at its widest.
Entry largestEntry()
{
    Entry entry;
    huxBrokerDatabase::Session &row = entry.session;
    const QString text(huxLocalSessionRecord::MaxTextLength, QChar(0x01));
    row.id = std::numeric_limits<qint64>::min();
    row.sessionUid = QUuid(QStringLiteral("{ffffffff-ffff-ffff-ffff-ffffffffffff}"));
    row.size = QSize(std::numeric_limits<int>::min(), std::numeric_limits<int>::min());
    row.hostname = text;
    row.port = std::numeric_limits<int>::min();
    row.startTime = QDateTime::fromMSecsSinceEpoch(-8000000000000000000LL, Qt::UTC);
    row.appType = text;
    row.shortId = text;
    row.viewerCount = std::numeric_limits<int>::min();
    row.startedBy = text;
    entry.serverPid = std::numeric_limits<int>::max();
    entry.serverStartTicks = std::numeric_limits<quint64>::max();
    return entry;
}

void compareEntries(const QList<Entry> &actual, const QList<Entry> &expected)
{
    QCOMPARE(actual.size(), expected.size());
    for (int i = 0; i < actual.size(); ++i) {
        const huxBrokerDatabase::Session &a = actual.at(i).session;
        const huxBrokerDatabase::Session &e = expected.at(i).session;
        QCOMPARE(a.id, e.id);
        QCOMPARE(a.sessionUid, e.sessionUid);
        QCOMPARE(a.size, e.size);
        QCOMPARE(a.hostname, e.hostname);
        QCOMPARE(a.port, e.port);
        QCOMPARE(a.startTime.isValid(), e.startTime.isValid());
        QCOMPARE(a.startTime, e.startTime);
        QCOMPARE(a.appType, e.appType);
        QCOMPARE(a.shortId, e.shortId);
        QCOMPARE(a.viewerCount, e.viewerCount);
        QCOMPARE(a.startedBy, e.startedBy);
        QCOMPARE(actual.at(i).serverPid, expected.at(i).serverPid);
        QCOMPARE(actual.at(i).serverStartTicks, expected.at(i).serverStartTicks);
    }
}

bool writeFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(bytes) == bytes.size() && file.setPermissions(permissions);
}

constexpr QFile::Permissions OwnerOnly = QFile::ReadOwner | QFile::WriteOwner;

// One session as save() writes it.
const QByteArray ValidSession = R"({"appType":"telvora-server-desktop","height":1080,)"
                                R"("hostname":"10.0.0.7","id":"7","port":3456,)"
                                R"("serverPid":4242,"serverStartTicks":"123456789",)"
                                R"("sessionUid":"{1f5a3c57-3d5e-4a8e-9a33-2b0c1d7e6f42}",)"
                                R"("shortId":"01234567","startTime":"1709251199999",)"
                                R"("startedBy":"Zoë","viewerCount":3,"width":1920})";

QByteArray recordText(const QByteArray &sessions, const QString &boot)
{
    return R"({"boot":")" + boot.toLatin1() + R"(","sessions":[)" + sessions + R"(],"version":1})";
}

QString thisBoot()
{
    return huxLeaseHolder::bootId();
}

} // namespace

class tst_huxLocalSessionRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void roundTripsEveryField();
    void missingFileHoldsNoSession();
    void fileIsTheOwnersAlone();
    void failedWriteKeepsTheOldFile();
    void refusesWhatItCannotReadBack_data();
    void refusesWhatItCannotReadBack();
    void replacesALinkWithoutFollowingIt();
    void refusesAFileOthersCouldHaveWritten_data();
    void refusesAFileOthersCouldHaveWritten();
    void refusesCorruptContent_data();
    void refusesCorruptContent();
    void boundAdmitsTheLargestRecord();
    void sessionsOfAnEarlierBootAreOver_data();
    void sessionsOfAnEarlierBootAreOver();
    void serverStillRuns();
    void pathForNamesAFileOfTheDataFolder_data();
    void pathForNamesAFileOfTheDataFolder();

private:
    QString recordPath() const { return m_folder->filePath(QStringLiteral("sessions-a.json")); }

    QScopedPointer<QTemporaryDir> m_folder;
};

void tst_huxLocalSessionRecord::init()
{
    m_folder.reset(new QTemporaryDir);
    QVERIFY(m_folder->isValid());
}

void tst_huxLocalSessionRecord::roundTripsEveryField()
{
    Entry unusual = entry(std::numeric_limits<qint64>::max(),
                          QStringLiteral("山田 太郎 😀 \"quoted\" \\ tab\t"));
    unusual.session.size = QSize(8191, 1);
    unusual.session.port = 65535;
    unusual.session.startTime = QDateTime();
    unusual.session.appType.clear();
    unusual.session.hostname = QStringLiteral("hôte.example");
    unusual.session.viewerCount = 0;
    unusual.serverPid = 0;
    unusual.serverStartTicks = std::numeric_limits<quint64>::max();
    Entry negative = entry(std::numeric_limits<qint64>::min(), QString());
    negative.session.startTime = QDateTime::fromMSecsSinceEpoch(-1);
    const QList<Entry> entries { entry(1, QStringLiteral("Zoë Ångström")), unusual, negative };

    huxLocalSessionRecord record(recordPath());
    QVERIFY2(record.save(entries), qPrintable(record.errorString()));
    QVERIFY(record.errorString().isEmpty());
    bool ok = false;
    compareEntries(huxLocalSessionRecord(recordPath()).load(&ok), entries);
    QVERIFY(ok);

    // each save replaces the whole list
    QVERIFY(record.save({ entries.at(1) }));
    compareEntries(record.load(&ok), { entries.at(1) });
    QVERIFY(record.save({}));
    QVERIFY(record.load(&ok).isEmpty());
    QVERIFY(ok);
}

void tst_huxLocalSessionRecord::missingFileHoldsNoSession()
{
    for (const QString &path :
         { recordPath(), m_folder->filePath(QStringLiteral("no/such.json")) }) {
        huxLocalSessionRecord record(path);
        bool ok = false;
        QVERIFY(record.load(&ok).isEmpty());
        QVERIFY2(ok, qPrintable(record.errorString()));
        QVERIFY(record.errorString().isEmpty());
    }
}

void tst_huxLocalSessionRecord::fileIsTheOwnersAlone()
{
    // with no umask to narrow them, the modes are the class's own
    const mode_t oldMask = ::umask(0);
    const QString folder = m_folder->filePath(QStringLiteral("data"));
    huxLocalSessionRecord record(folder + QStringLiteral("/sessions-a.json"));
    const bool saved = record.save({ entry(1, QStringLiteral("zoe")) });
    const bool savedAgain = record.save({ entry(2, QStringLiteral("zoe")) });
    ::umask(oldMask);

    QVERIFY2(saved && savedAgain, qPrintable(record.errorString()));
    QCOMPARE(int(modeOf(folder)), 0700);
    QCOMPARE(int(modeOf(record.path())), 0600);
    // nothing else is left in the folder: no temporary file
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList { QStringLiteral("sessions-a.json") });
}

// A write that fails part-way (here: the file size limit) must leave the
// record as it was, and no partial file behind.
void tst_huxLocalSessionRecord::failedWriteKeepsTheOldFile()
{
    huxLocalSessionRecord record(recordPath());
    const QList<Entry> old { entry(1, QStringLiteral("old")) };
    QVERIFY(record.save(old));
    QList<Entry> larger;
    for (int i = 0; i < 50; ++i)
        larger.append(entry(i, QStringLiteral("new")));

    struct rlimit limit = {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    const struct rlimit unlimited = limit;
    limit.rlim_cur = 2048; // more than the old file, less than the new one
    const sighandler_t oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const bool saved = record.save(larger);
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    ::signal(SIGXFSZ, oldHandler);

    QVERIFY(!saved);
    QVERIFY2(record.errorString().contains(QLatin1String("cannot write")),
             qPrintable(record.errorString()));
    bool ok = false;
    compareEntries(record.load(&ok), old);
    QVERIFY(ok);
    QCOMPARE(
        QDir(m_folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { QStringLiteral("sessions-a.json") });
}

// Entries beyond what a broker runs would make a file larger than load()
// reads: save() refuses them and keeps the old file.
void tst_huxLocalSessionRecord::refusesWhatItCannotReadBack_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<QString>("reason");

    const QString tooLong(huxLocalSessionRecord::MaxTextLength + 1, QLatin1Char('x'));
    Entry longUser = entry(1, tooLong);
    Entry longHost = entry(1, QString());
    longHost.session.hostname = tooLong;
    Entry negativePid = entry(1, QString());
    negativePid.serverPid = -1;
    Entry hugePid = entry(1, QString());
    hugePid.serverPid = qint64(std::numeric_limits<int>::max()) + 1;

    QTest::newRow("user name too long")
        << QList<Entry> { longUser } << QStringLiteral("startedBy is longer");
    QTest::newRow("host name too long")
        << QList<Entry> { longHost } << QStringLiteral("hostname is longer");
    QTest::newRow("negative pid") << QList<Entry> { negativePid } << QStringLiteral("process id");
    QTest::newRow("pid beyond any") << QList<Entry> { hugePid } << QStringLiteral("process id");
    QTest::newRow("more sessions than ports")
        << QList<Entry>().toVector().fill(Entry(), huxLocalSessionRecord::MaxEntries + 1).toList()
        << QStringLiteral("more than the 65535");
}

void tst_huxLocalSessionRecord::refusesWhatItCannotReadBack()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(QString, reason);

    huxLocalSessionRecord record(recordPath());
    const QList<Entry> old { entry(1, QStringLiteral("old")) };
    QVERIFY(record.save(old));
    QVERIFY(!record.save(entries));
    QVERIFY2(record.errorString().contains(reason), qPrintable(record.errorString()));
    bool ok = false;
    compareEntries(record.load(&ok), old);
}

void tst_huxLocalSessionRecord::replacesALinkWithoutFollowingIt()
{
    const QString victim = m_folder->filePath(QStringLiteral("victim"));
    QVERIFY(writeFile(victim, "precious", OwnerOnly));
    QVERIFY(QFile::link(victim, recordPath()));

    huxLocalSessionRecord record(recordPath());
    QVERIFY2(record.save({ entry(1, QStringLiteral("zoe")) }), qPrintable(record.errorString()));
    QFile kept(victim);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("precious"));
    QVERIFY(!QFileInfo(recordPath()).isSymLink());
    QCOMPARE(int(modeOf(recordPath())), 0600);
}

void tst_huxLocalSessionRecord::refusesAFileOthersCouldHaveWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("link to a valid record")
        << QStringLiteral("link") << QStringLiteral("symbolic link");
    QTest::newRow("group may write")
        << QStringLiteral("0620") << QStringLiteral("may be used by others");
    QTest::newRow("others may read")
        << QStringLiteral("0604") << QStringLiteral("may be used by others");
    QTest::newRow("folder") << QStringLiteral("folder") << QStringLiteral("no regular file");
    QTest::newRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("no regular file");
    QTest::newRow("larger than any record")
        << QStringLiteral("oversize") << QStringLiteral("larger than");
}

void tst_huxLocalSessionRecord::refusesAFileOthersCouldHaveWritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    // a record load() would take, were it not for what the row makes of it
    const QString valid = m_folder->filePath(QStringLiteral("valid.json"));
    QVERIFY(huxLocalSessionRecord(valid).save({ entry(1, QStringLiteral("zoe")) }));
    const QByteArray path = QFile::encodeName(recordPath());
    if (kind == QLatin1String("link")) {
        QVERIFY(QFile::link(valid, recordPath()));
    } else if (kind.startsWith(QLatin1Char('0'))) {
        QVERIFY(QFile::copy(valid, recordPath()));
        QCOMPARE(::chmod(path.constData(), mode_t(kind.toUInt(nullptr, 8))), 0);
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(recordPath()));
    } else if (kind == QLatin1String("fifo")) {
        QCOMPARE(::mkfifo(path.constData(), 0600), 0); // no writer: a blocking open would hang
    } else {
        // sparse: no disc space taken
        QFile file(recordPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize(huxLocalSessionRecord::MaxFileBytes + 1));
        QVERIFY(file.setPermissions(OwnerOnly));
    }

    huxLocalSessionRecord record(recordPath());
    bool ok = true;
    QVERIFY(record.load(&ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY2(record.errorString().contains(reason), qPrintable(record.errorString()));
}

void tst_huxLocalSessionRecord::refusesCorruptContent_data()
{
    QTest::addColumn<QByteArray>("content");

    const QByteArray valid = recordText(ValidSession, thisBoot());
    // the fixture itself is read: each row breaks one thing of it
    huxLocalSessionRecord record(recordPath());
    QVERIFY(writeFile(recordPath(), valid, OwnerOnly));
    bool ok = false;
    QCOMPARE(record.load(&ok).size(), 1);
    QVERIFY2(ok, qPrintable(record.errorString()));

    const auto replaced = [&valid](const char *before, const char *after) {
        QByteArray text = valid;
        return text.replace(before, after);
    };
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not JSON") << QByteArray("sessions: none");
    QTest::newRow("cut short") << valid.left(valid.size() / 2);
    QTest::newRow("last brace missing") << valid.chopped(1);
    QTest::newRow("an array") << QByteArray("[]");
    QTest::newRow("another version") << replaced(R"("version":1)", R"("version":2)");
    QTest::newRow("version as text") << replaced(R"("version":1)", R"("version":"1")");
    QTest::newRow("no boot") << replaced(R"("boot":)", R"("bootX":)");
    QTest::newRow("a key more") << replaced(R"("version":1)", R"("version":1,"more":0)");
    QTest::newRow("sessions not a list") << recordText("", thisBoot()).replace("[]", R"({"a":1})");
    QTest::newRow("session not an object") << recordText("7", thisBoot());
    QTest::newRow("session key missing") << replaced(R"("port":3456,)", "");
    QTest::newRow("session key more") << replaced(R"("port":3456,)", R"("port":3456,"x":1,)");
    QTest::newRow("port as text") << replaced(R"("port":3456)", R"("port":"3456")");
    QTest::newRow("port with a fraction") << replaced(R"("port":3456)", R"("port":3456.5)");
    QTest::newRow("width beyond int") << replaced(R"("width":1920)", R"("width":2147483648)");
    QTest::newRow("id as number") << replaced(R"("id":"7")", R"("id":7)");
    QTest::newRow("id with leading zero") << replaced(R"("id":"7")", R"("id":"07")");
    QTest::newRow("id beyond 64 bits") << replaced(R"("id":"7")", R"("id":"9223372036854775808")");
    QTest::newRow("ticks negative")
        << replaced(R"("serverStartTicks":"123456789")", R"("serverStartTicks":"-1")");
    QTest::newRow("pid negative") << replaced(R"("serverPid":4242)", R"("serverPid":-1)");
    QTest::newRow("pid beyond any") << replaced(R"("serverPid":4242)", R"("serverPid":2147483648)");
    QTest::newRow("uuid not one") << replaced("{1f5a3c57-", "{xf5a3c57-");
    QTest::newRow("uuid without braces") << replaced(R"("{1f5a3c57-3d5e-4a8e-9a33-2b0c1d7e6f42}")",
                                                     R"("1f5a3c57-3d5e-4a8e-9a33-2b0c1d7e6f42")");
    QTest::newRow("start time not a number")
        << replaced(R"("startTime":"1709251199999")", R"("startTime":"yesterday")");
    QTest::newRow("user name too long") << replaced(
        R"("Zoë")", '"' + QByteArray(huxLocalSessionRecord::MaxTextLength + 1, 'z') + '"');
    QTest::newRow("more sessions than ports") << recordText(
        QByteArray("{},").repeated(huxLocalSessionRecord::MaxEntries) + "{}", thisBoot());
}

void tst_huxLocalSessionRecord::refusesCorruptContent()
{
    QFETCH(QByteArray, content);
    QVERIFY(writeFile(recordPath(), content, OwnerOnly));
    huxLocalSessionRecord record(recordPath());
    bool ok = true;
    QVERIFY(record.load(&ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(!record.errorString().isEmpty());
}

// MaxFileBytes must admit the largest record save() writes: MaxEntries of
// the largest entries. What one more entry adds to the file is measured.
void tst_huxLocalSessionRecord::boundAdmitsTheLargestRecord()
{
    huxLocalSessionRecord record(recordPath());
    const auto sizeWith = [&record](int count) {
        QList<Entry> entries;
        for (int i = 0; i < count; ++i)
            entries.append(largestEntry());
        return record.save(entries) ? QFileInfo(record.path()).size() : -1;
    };
    const qint64 none = sizeWith(0);
    const qint64 one = sizeWith(1);
    const qint64 two = sizeWith(2);
    QVERIFY2(none > 0 && one > 0 && two > 0, qPrintable(record.errorString()));
    QVERIFY(one - none <= huxLocalSessionRecord::MaxEntryBytes);
    QVERIFY(two - one <= huxLocalSessionRecord::MaxEntryBytes + 1);
    QVERIFY(none + huxLocalSessionRecord::MaxEntries * (two - one)
            <= huxLocalSessionRecord::MaxFileBytes);

    // and it is read back whole
    bool ok = false;
    compareEntries(record.load(&ok), { largestEntry(), largestEntry() });
    QVERIFY2(ok, qPrintable(record.errorString()));
}

// A process id and start time name a process only within one boot: the
// sessions of an earlier boot have ended, whatever process has their numbers now.
void tst_huxLocalSessionRecord::sessionsOfAnEarlierBootAreOver_data()
{
    QTest::addColumn<QString>("boot");
    QTest::addColumn<int>("count");

    QTest::newRow("this boot") << thisBoot() << 1;
    QTest::newRow("another boot") << QStringLiteral("00000000-0000-0000-0000-000000000000") << 0;
    QTest::newRow("boot unknown") << QString() << 1;
}

void tst_huxLocalSessionRecord::sessionsOfAnEarlierBootAreOver()
{
    QFETCH(QString, boot);
    QFETCH(int, count);
    QVERIFY(writeFile(recordPath(), recordText(ValidSession, boot), OwnerOnly));
    huxLocalSessionRecord record(recordPath());
    bool ok = false;
    QCOMPARE(record.load(&ok).size(), count);
    QVERIFY2(ok, qPrintable(record.errorString()));
}

void tst_huxLocalSessionRecord::serverStillRuns()
{
    Entry own = entry(1, QString());
    own.serverPid = ::getpid();
    QVERIFY(huxLeaseHolder::readStartTicks(own.serverPid, &own.serverStartTicks));
    QVERIFY(huxLocalSessionRecord::serverStillRuns(own));
    Entry reused = own;
    ++reused.serverStartTicks;
    QVERIFY(!huxLocalSessionRecord::serverStillRuns(reused));
    Entry unknown = own;
    unknown.serverPid = 0;
    QVERIFY(!huxLocalSessionRecord::serverStillRuns(unknown));

    QProcess server;
    server.start(QStringLiteral("cat"), QStringList());
    QVERIFY(server.waitForStarted(ChildWaitMs));
    Entry child = entry(2, QString());
    child.serverPid = server.processId();
    QVERIFY(huxLeaseHolder::readStartTicks(child.serverPid, &child.serverStartTicks));
    // what the record keeps is what serverStillRuns() is asked
    huxLocalSessionRecord record(recordPath());
    QVERIFY(record.save({ child }));
    bool ok = false;
    const QList<Entry> loaded = record.load(&ok);
    QCOMPARE(loaded.size(), 1);
    QVERIFY(huxLocalSessionRecord::serverStillRuns(loaded.first()));
    server.closeWriteChannel();
    QVERIFY(server.waitForFinished(ChildWaitMs));
    QVERIFY(!huxLocalSessionRecord::serverStillRuns(loaded.first()));
}

void tst_huxLocalSessionRecord::pathForNamesAFileOfTheDataFolder_data()
{
    QTest::addColumn<QString>("brokerName");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("host name") << QStringLiteral("host-a.example")
                               << QStringLiteral("sessions-host-a.example.json");
    QTest::newRow("slash and space")
        << QStringLiteral("a/b c") << QStringLiteral("sessions-a%2Fb%20c.json");
    QTest::newRow("dots") << QStringLiteral("..") << QStringLiteral("sessions-...json");
    QTest::newRow("unicode") << QStringLiteral("hôte") << QStringLiteral("sessions-h%C3%B4te.json");
    QTest::newRow("percent") << QStringLiteral("50%") << QStringLiteral("sessions-50%25.json");
}

void tst_huxLocalSessionRecord::pathForNamesAFileOfTheDataFolder()
{
    QFETCH(QString, brokerName);
    QFETCH(QString, fileName);
    const QString path = huxLocalSessionRecord::pathFor(brokerName);
    QCOMPARE(QFileInfo(path).fileName(), fileName);
    QCOMPARE(QFileInfo(path).absolutePath(),
             QFileInfo(huxStorage::applicationDataLocation()).absoluteFilePath());
}

QTEST_GUILESS_MAIN(tst_huxLocalSessionRecord)
#include "tst_huxLocalSessionRecord.moc"
