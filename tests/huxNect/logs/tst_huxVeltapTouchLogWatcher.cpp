#include "huxVeltapTouchLog.h"
#include "huxVeltapTouchLogWatcher.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using Status = huxVeltapTouchLogWatcher::Status;
using Role = QVeltapTouchDataController::ControllerType;

Q_DECLARE_METATYPE(Status)

class tst_huxVeltapTouchLogWatcher : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void judgesTheLastCompleteLine_data();
    void judgesTheLastCompleteLine();
    void readsOnlyTheEndOfTheLog_data();
    void readsOnlyTheEndOfTheLog();
    void missingFileIsOpenedOnceItExists();
    void judgesWhileAnotherProcessWrites();

private:
    // writes the log with printf(1) and the given format
    static bool printfLog(const QString &format)
    {
        QProcess printf;
        printf.setStandardOutputFile(huxVeltapTouchLog::canonicalLogFilepath());
        printf.start(QStringLiteral("printf"), { format });
        return printf.waitForFinished(30000) && printf.exitCode() == 0;
    }
};

void tst_huxVeltapTouchLogWatcher::init()
{
    QVERIFY(QDir().mkpath(QFileInfo(huxVeltapTouchLog::canonicalLogFilepath()).absolutePath()));
    QFile::remove(huxVeltapTouchLog::canonicalLogFilepath());
}

void tst_huxVeltapTouchLogWatcher::judgesTheLastCompleteLine_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("role");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");

    const QString time = QStringLiteral("2017-03-01 14:05:09.120\\t");
    const QString both = time
        + "PrimaryName=FOGALE\\tPrimaryStatus=ACTIVE\\t"
          "SecondaryName=INTEL\\tSecondaryStatus=STOPPED\\t\\r\\n";
    const QString primaryOnly = time + "PrimaryName=FOGALE\\tPrimaryStatus=ACTIVE\\t\\r\\n";
    const QString badly = QStringLiteral("log file badly formatted");

    QTest::newRow("primary active") << both << 0 << Status::OK << QString();
    QTest::newRow("secondary stopped")
        << both << 1 << Status::CRITICAL
        << "controller: INTEL ( Secondary ) has critical status: STOPPED";
    QTest::newRow("only primary, asked for primary") << primaryOnly << 0 << Status::OK << QString();
    // a role without a producer when the line was written has no status
    QTest::newRow("only primary, asked for secondary")
        << primaryOnly << 1 << Status::UNAVAILABLE << QString();
    QTest::newRow("only secondary, asked for primary")
        << time + "SecondaryName=INTEL\\tSecondaryStatus=ACTIVE\\t\\r\\n"
        << 0 << Status::UNAVAILABLE << QString();
    QTest::newRow("inactive, LF only")
        << time + "PrimaryName=LEAP\\tPrimaryStatus=INACTIVE\\t\\n"
        << 0 << Status::CRITICAL << "controller: LEAP ( Primary ) has critical status: INACTIVE";
    QTest::newRow("earlier lines do not count")
        << time + "PrimaryName=LEAP\\tPrimaryStatus=STOPPED\\t\\r\\n" + primaryOnly << 0
        << Status::OK << QString();
    // a line still being written hides nothing: the one before it is judged
    QTest::newRow("partial last line")
        << time + "PrimaryName=LEAP\\tPrimaryStatus=STOPPED\\t\\r\\n" + time + "PrimaryName=LE" << 0
        << Status::CRITICAL << "controller: LEAP ( Primary ) has critical status: STOPPED";
    QTest::newRow("only a partial line")
        << time + "PrimaryName=LEAP" << 0 << Status::UNAVAILABLE << "log file empty";
    QTest::newRow("empty file") << QString() << 0 << Status::UNAVAILABLE << "log file empty";
    // a log that starts with a line feed: the only complete line is the empty first one
    QTest::newRow("leading line feed, then a partial line")
        << "\\n" + time + "PrimaryName=LEAP\\tPrimaryStatus=STOPPED\\t" << 0 << Status::UNAVAILABLE
        << "log file empty";
    QTest::newRow("leading line feed, then a line")
        << "\\n" + time + "PrimaryName=LEAP\\tPrimaryStatus=STOPPED\\t\\r\\n"
        << 0 << Status::CRITICAL << "controller: LEAP ( Primary ) has critical status: STOPPED";
    QTest::newRow("a line and a partial line after a leading line feed")
        << "\\n" + primaryOnly + time + "PrimaryName=LEAP\\tPrimaryStatus=STOPPED" << 0
        << Status::OK << QString();
    QTest::newRow("empty last line") << primaryOnly + "\\r\\n"
                                     << 0 << Status::UNAVAILABLE << "log file empty";
    QTest::newRow("only tabs") << "\\t\\t\\r\\n" << 0 << Status::UNAVAILABLE << badly;
    QTest::newRow("only a time") << time + "\\r\\n" << 0 << Status::UNAVAILABLE << badly;
    QTest::newRow("not a time") << "yesterday\\tPrimaryName=LEAP\\tPrimaryStatus=ACTIVE\\t\\r\\n"
                                << 0 << Status::UNAVAILABLE << badly;
    QTest::newRow("three fields") << time
            + "PrimaryName=LEAP\\tPrimaryStatus=ACTIVE\\tExtra\\t\\r\\n"
                                  << 0 << Status::UNAVAILABLE << badly;
    QTest::newRow("one field") << time + "PrimaryName=LEAP\\r\\n"
                               << 0 << Status::UNAVAILABLE << badly;
    QTest::newRow("empty name") << time + "PrimaryName=\\tPrimaryStatus=ACTIVE\\t\\r\\n"
                                << 0 << Status::UNAVAILABLE << badly;
}

void tst_huxVeltapTouchLogWatcher::judgesTheLastCompleteLine()
{
    QFETCH(QString, format);
    QFETCH(int, role);
    QFETCH(Status, status);
    QFETCH(QString, message);
    QVERIFY(printfLog(format));
    if (!message.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    huxVeltapTouchLogWatcher watcher;
    QCOMPARE(watcher.currentStatus(Role(role)), status);
}

void tst_huxVeltapTouchLogWatcher::readsOnlyTheEndOfTheLog_data()
{
    QTest::addColumn<qint64>("hole"); // bytes the file system does not store, at the start
    QTest::addColumn<QByteArray>("text"); // written after the hole
    QTest::addColumn<int>("role");
    QTest::addColumn<Status>("status");
    QTest::addColumn<QString>("message");

    const QByteArray time = "2017-03-01 14:05:09.120\t";
    const QByteArray active = time + "PrimaryName=LEAP\tPrimaryStatus=ACTIVE\t\r\n";
    const QByteArray stopped = time + "PrimaryName=LEAP\tPrimaryStatus=STOPPED\t\r\n";
    const QString stoppedMessage =
        QStringLiteral("controller: LEAP ( Primary ) has critical status: STOPPED");
    const QString badly = QStringLiteral("log file badly formatted");
    const qint64 gib = qint64(1) << 30;
    // far longer than any line the log writes, far shorter than the holes
    const QByteArray longName(100000, 'X');

    // What a copy-truncate rotation leaves when the writer goes on at its offset:
    // a hole reading as NULs, then the writer's next line. 3 GiB is more than one
    // byte array can hold.
    QTest::newRow("only line after a 1 GiB hole")
        << gib << stopped << 0 << Status::CRITICAL << stoppedMessage;
    QTest::newRow("only line after a 3 GiB hole")
        << 3 * gib
        << time
            + "PrimaryName=LEAP\tPrimaryStatus=ACTIVE\tSecondaryName=INTEL\t"
              "SecondaryStatus=INACTIVE\t\r\n"
        << 1 << Status::CRITICAL << "controller: INTEL ( Secondary ) has critical status: INACTIVE";
    QTest::newRow("lines and a partial line after a 3 GiB hole")
        << 3 * gib << "\n" + active + stopped + time + "PrimaryName=LE" << 0 << Status::CRITICAL
        << stoppedMessage;
    QTest::newRow("empty line after a 1 GiB hole")
        << gib << QByteArray("\r\n") << 0 << Status::UNAVAILABLE << "log file empty";

    QTest::newRow("long line within the bound")
        << qint64(0)
        << stopped + time + "PrimaryName=" + QByteArray(10000, 'X') + "\tPrimaryStatus=ACTIVE\t\r\n"
        << 0 << Status::OK << QString();
    QTest::newRow("last line too long")
        << qint64(0) << active + time + "PrimaryName=" + longName + "\tPrimaryStatus=STOPPED\t\r\n"
        << 0 << Status::UNAVAILABLE << badly;
    QTest::newRow("last line too long after a hole")
        << gib << "PrimaryName=" + longName + "\tPrimaryStatus=STOPPED\t\r\n"
        << 0 << Status::UNAVAILABLE << badly;
    QTest::newRow("line being written too long")
        << qint64(0) << stopped + longName << 0 << Status::UNAVAILABLE << badly;
    QTest::newRow("partial line after a hole, too long")
        << gib << longName << 0 << Status::UNAVAILABLE << badly;
}

void tst_huxVeltapTouchLogWatcher::readsOnlyTheEndOfTheLog()
{
    QFETCH(qint64, hole);
    QFETCH(QByteArray, text);
    QFETCH(int, role);
    QFETCH(Status, status);
    QFETCH(QString, message);

    const QString path = huxVeltapTouchLog::canonicalLogFilepath();
    QFile log(path);
    QVERIFY(log.open(QIODevice::WriteOnly));
    QVERIFY(log.resize(hole));
    QVERIFY(log.seek(hole));
    QCOMPARE(log.write(text), qint64(text.size()));
    log.close();

    huxVeltapTouchLogWatcher watcher;
    if (!message.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(message));
    QCOMPARE(watcher.currentStatus(Role(role)), status);
    QVERIFY(QFile::remove(path));
}

void tst_huxVeltapTouchLogWatcher::missingFileIsOpenedOnceItExists()
{
    QLoggingCategory::setFilterRules(QStringLiteral("hux.nect.debug=true"));
    huxVeltapTouchLogWatcher watcher;
    QTest::ignoreMessage(QtDebugMsg, "log file missing or unable to open it");
    QCOMPARE(watcher.currentStatus(QVeltapTouchDataController::Primary), Status::UNAVAILABLE);

    huxVeltapTouchLog log;
    log.logSensorState({ { 5, 0, 3 } });
    QCOMPARE(watcher.currentStatus(QVeltapTouchDataController::Primary), Status::OK);
    log.logSensorState({ { 5, 0, 4 } });
    QTest::ignoreMessage(QtWarningMsg,
                         "controller: FOGALE ( Primary ) has critical status: INACTIVE");
    QCOMPARE(watcher.currentStatus(QVeltapTouchDataController::Primary), Status::CRITICAL);
    QLoggingCategory::setFilterRules(QString());
}

void tst_huxVeltapTouchLogWatcher::judgesWhileAnotherProcessWrites()
{
    // A shell appends STOPPED lines, each in two writes with a pause between:
    // every answer once the first line is complete must be CRITICAL.
    const QString line = QStringLiteral("2017-03-01 14:05:09.120\\tPrimaryName=MEERE\\t");
    const QString rest = QStringLiteral("PrimaryStatus=STOPPED\\t\\r\\n");
    QProcess writer;
    writer.start(QStringLiteral("sh"),
                 { QStringLiteral("-c"),
                   QStringLiteral("for i in $(seq 1 40); do printf '%1' >> \"$0\"; sleep 0.01; "
                                  "printf '%2' >> \"$0\"; sleep 0.005; done")
                       .arg(line, rest),
                   huxVeltapTouchLog::canonicalLogFilepath() });
    QVERIFY(writer.waitForStarted());

    QLoggingCategory::setFilterRules(QStringLiteral("hux.nect.warning=false"));
    huxVeltapTouchLogWatcher watcher;
    int critical = 0;
    int other = 0;
    bool firstLineSeen = false;
    QDeadlineTimer deadline(60000);
    while (writer.state() != QProcess::NotRunning && !deadline.hasExpired()) {
        const Status status = watcher.currentStatus(QVeltapTouchDataController::Primary);
        if (status == Status::CRITICAL) {
            firstLineSeen = true;
            ++critical;
        } else if (firstLineSeen) {
            ++other;
        }
        writer.waitForFinished(1);
    }
    QLoggingCategory::setFilterRules(QString());
    QCOMPARE(writer.state(), QProcess::NotRunning);
    QCOMPARE(writer.exitCode(), 0);
    QVERIFY(critical > 0);
    QCOMPARE(other, 0);
}

QTEST_GUILESS_MAIN(tst_huxVeltapTouchLogWatcher)
#include "tst_huxVeltapTouchLogWatcher.moc"
