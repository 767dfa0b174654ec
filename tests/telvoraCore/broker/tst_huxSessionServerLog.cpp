// The file that keeps a session server's output: its size bound, the bounds
// on the number and age of files (which spare the logs of running sessions),
// and files it must not write through.

#include "huxSessionServerLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class tst_huxSessionServerLog : public QObject
{
    Q_OBJECT

private slots:
    void keepsLinesUpToItsSize();
    void keepsTheNewestFiles();
    void oldLogsGo_data();
    void oldLogsGo();
    void shortSessionsLeaveARunningSessionsLog();
    void neverWritesThroughALink();
};

void tst_huxSessionServerLog::keepsLinesUpToItsSize()
{
    QTemporaryDir dir;
    huxSessionServerLog::Limits limits;
    limits.maxBytes = 12;
    const QString folder = dir.filePath(QStringLiteral("sessions"));
    huxSessionServerLog log(folder, QStringLiteral("a.log"), limits);
    QVERIFY(log.isOpen());
    // a folder of its owner's only
    QCOMPARE(QFileInfo(folder).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());

    log.append(QStringLiteral("first"));
    log.append(QStringLiteral("second")); // 6 + 7 bytes: over the bound
    log.append(QStringLiteral("3")); // would fit, but comes after a dropped line
    QCOMPARE(contents(log.path()),
             QByteArray("first\n[the session server's further output is not kept: this log is "
                        "full]\n"));
}

void tst_huxSessionServerLog::keepsTheNewestFiles()
{
    QTemporaryDir dir;
    huxSessionServerLog::Limits limits;
    limits.maxFiles = 3;
    QStringList made;
    for (int i = 0; i < 5; ++i) {
        huxSessionServerLog log(dir.path(), QStringLiteral("%1.log").arg(i), limits);
        QVERIFY(log.isOpen());
        log.append(QString::number(i));
        // distinct modification times, oldest first
        QFile file(log.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(i - 10),
                                 QFileDevice::FileModificationTime));
    }
    QFile other(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    huxSessionServerLog last(dir.path(), QStringLiteral("5.log"), limits);
    QVERIFY(last.isOpen());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name),
             QStringList({ QStringLiteral("3.log"), QStringLiteral("4.log"),
                           QStringLiteral("5.log"), QStringLiteral("notes.txt") }));
}

void tst_huxSessionServerLog::oldLogsGo_data()
{
    QTest::addColumn<int>("ageDays");
    QTest::addColumn<bool>("running");
    QTest::addColumn<bool>("kept");
    QTest::newRow("younger than the bound") << 29 << false << true;
    QTest::newRow("older than the bound") << 31 << false << false;
    QTest::newRow("older, but its session runs") << 400 << true << true;
}

void tst_huxSessionServerLog::oldLogsGo()
{
    QFETCH(int, ageDays);
    QFETCH(bool, running);
    QFETCH(bool, kept);

    QTemporaryDir dir;
    const QUuid session = QUuid::createUuid();
    const QString name =
        huxSessionServerLog::fileName(QStringLiteral("telvora-server-desktop"), session);
    QCOMPARE(name,
             QStringLiteral("telvora-server-desktop-%1.log")
                 .arg(session.toString(QUuid::WithoutBraces)));
    {
        huxSessionServerLog log(dir.path(), name, huxSessionServerLog::Limits());
        QVERIFY(log.isOpen());
        QFile file(log.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addDays(-ageDays),
                                 QFileDevice::FileModificationTime));
    }
    huxSessionServerLog::Limits limits;
    QCOMPARE(limits.maxAgeDays, 30);
    const QSet<QUuid> runningSessions = running ? QSet<QUuid> { session } : QSet<QUuid> {};
    huxSessionServerLog next(dir.path(), QStringLiteral("next.log"), limits, runningSessions);
    QVERIFY(next.isOpen());
    QCOMPARE(QFileInfo::exists(dir.filePath(name)), kept);
}

// Sixty sessions that start and end while one runs on: each new log rotates
// the folder, and the running session's log is never among those that go.
void tst_huxSessionServerLog::shortSessionsLeaveARunningSessionsLog()
{
    QTemporaryDir dir;
    const huxSessionServerLog::Limits limits;
    QCOMPARE(limits.maxFiles, 50);
    const QString program = QStringLiteral("telvora-server-desktop");
    const QUuid runningSession = QUuid::createUuid();
    huxSessionServerLog running(dir.path(), huxSessionServerLog::fileName(program, runningSession),
                                limits, { runningSession });
    QVERIFY(running.isOpen());
    running.append(QStringLiteral("the running session's first line"));

    QStringList shortLogs;
    for (int i = 0; i < 60; ++i) {
        const QUuid session = QUuid::createUuid();
        huxSessionServerLog log(dir.path(), huxSessionServerLog::fileName(program, session), limits,
                                { runningSession, session });
        QVERIFY(log.isOpen());
        log.append(QStringLiteral("short session %1").arg(i));
        shortLogs << QFileInfo(log.path()).fileName();
        // the running session wrote longer ago than every short one
        QFile file(log.path());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(i - 100),
                                 QFileDevice::FileModificationTime));
    }
    running.append(QStringLiteral("the running session's last line"));

    QCOMPARE(contents(running.path()),
             QByteArray("the running session's first line\nthe running session's last line\n"));
    // the newest short sessions fill the places left
    const QStringList left = QDir(dir.path()).entryList({ QStringLiteral("*.log") }, QDir::Files);
    QCOMPARE(left.size(), limits.maxFiles);
    for (int i = 0; i < shortLogs.size(); ++i)
        QCOMPARE(left.contains(shortLogs.at(i)), i >= shortLogs.size() - (limits.maxFiles - 1));
}

void tst_huxSessionServerLog::neverWritesThroughALink()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("target"));
    QFile file(target);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(target, dir.filePath(QStringLiteral("a.log"))));

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Cannot create private file")));
    huxSessionServerLog log(dir.path(), QStringLiteral("a.log"), huxSessionServerLog::Limits());
    QVERIFY(!log.isOpen());
    log.append(QStringLiteral("secret"));
    QCOMPARE(contents(target), QByteArray());
}

QTEST_GUILESS_MAIN(tst_huxSessionServerLog)
#include "tst_huxSessionServerLog.moc"
