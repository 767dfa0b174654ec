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
    void longLogIsReadBackFromItsEnd();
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
    QTest::newRow("only primary, asked for secondary")
        << primaryOnly << 1 << Status::OK << QString();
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

void tst_huxVeltapTouchLogWatcher::longLogIsReadBackFromItsEnd()
{
    // 3 GiB of log (a hole the file system does not store) before the last lines:
    // more than one byte array can hold, so only reading back from the end answers
    const QString path = huxVeltapTouchLog::canonicalLogFilepath();
    QFile log(path);
    QVERIFY(log.open(QIODevice::WriteOnly));
    QVERIFY(log.resize(qint64(3) << 30));
    QVERIFY(log.seek(log.size()));
    const QByteArray time = "2017-03-01 14:05:09.120\t";
    const QByteArray lines = "\n" + time + "PrimaryName=LEAP\tPrimaryStatus=ACTIVE\t\r\n" + time
        + "PrimaryName=LEAP\tPrimaryStatus=STOPPED\t\r\n" + time + "PrimaryName=LE";
    QCOMPARE(log.write(lines), qint64(lines.size()));
    log.close();

    huxVeltapTouchLogWatcher watcher;
    QTest::ignoreMessage(QtWarningMsg, "controller: LEAP ( Primary ) has critical status: STOPPED");
    QCOMPARE(watcher.currentStatus(QVeltapTouchDataController::Primary), Status::CRITICAL);
    // the partial line completed, and a last line much longer than the first look back
    QVERIFY(log.open(QIODevice::Append));
    const QByteArray more =
        "\r\n" + time + "PrimaryName=" + QByteArray(100000, 'X') + "\tPrimaryStatus=ACTIVE\t\r\n";
    QCOMPARE(log.write(more), qint64(more.size()));
    log.close();
    QCOMPARE(watcher.currentStatus(QVeltapTouchDataController::Primary), Status::OK);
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
