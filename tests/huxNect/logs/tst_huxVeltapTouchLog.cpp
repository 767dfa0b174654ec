#include "huxStorage.h"
#include "huxVeltapTouchLog.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using Info = huxVeltapTouchLog::ControllerInformation;

class tst_huxVeltapTouchLog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void writesTheDocumentedLine();
    void unknownValuesAndEmptyLists_data();
    void unknownValuesAndEmptyLists();
    void appendsAndMovesToANewPath();
    void unusableFolderLosesTheLine();

private:
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // dos2unix's own count of DOS and Unix line ends
    static QString lineEnds(const QString &path)
    {
        QProcess dos2unix;
        dos2unix.start(QStringLiteral("dos2unix"), { QStringLiteral("--info=duc"), path });
        if (!dos2unix.waitForFinished(30000))
            return QStringLiteral("dos2unix (scripts/install-deps) did not run");
        return QString::fromLatin1(dos2unix.readAllStandardOutput()).simplified();
    }

    QTemporaryDir m_dir;
};

void tst_huxVeltapTouchLog::init()
{
    QFile::remove(huxVeltapTouchLog::canonicalLogFilepath());
}

void tst_huxVeltapTouchLog::writesTheDocumentedLine()
{
    huxVeltapTouchLog log;
    const QDateTime time(QDate(2017, 3, 1), QTime(14, 5, 9, 120));
    log.logSensorState({ Info { 5, 0, 3 }, Info { 0, 1, 2 } }, time);

    const QString path = huxStorage::logDirectory() + QStringLiteral("/sensor_logs/sensor.txt");
    QCOMPARE(log.logFilepath(), path);
    QCOMPARE(contents(path),
             QByteArray("2017-03-01 14:05:09.120\tPrimaryName=FOGALE\tPrimaryStatus=ACTIVE\t"
                        "SecondaryName=INTEL\tSecondaryStatus=STOPPED\t\r\n"));
    QCOMPARE(lineEnds(path), QStringLiteral("1 0 %1").arg(path));
}

void tst_huxVeltapTouchLog::unknownValuesAndEmptyLists_data()
{
    QTest::addColumn<QList<Info>>("infos");
    QTest::addColumn<QByteArray>("fields");
    QTest::newRow("state 0") << QList<Info> { { 1, 0, 0 } }
                             << QByteArray("PrimaryName=SOFTKINETIC\tPrimaryStatus=UNKNOWN\t");
    QTest::newRow("state 7") << QList<Info> { { 2, 0, 7 } }
                             << QByteArray("PrimaryName=LEAP\tPrimaryStatus=UNKNOWN\t");
    QTest::newRow("kind 9") << QList<Info> { { 9, 1, 4 } }
                            << QByteArray("SecondaryName=UNKNOWN\tSecondaryStatus=INACTIVE\t");
    QTest::newRow("role 2") << QList<Info> { { 3, 2, 1 } }
                            << QByteArray("PrimaryName=KINECT2\tPrimaryStatus=STARTED\t");
    QTest::newRow("empty list") << QList<Info>() << QByteArray();
}

void tst_huxVeltapTouchLog::unknownValuesAndEmptyLists()
{
    QFETCH(QList<Info>, infos);
    QFETCH(QByteArray, fields);
    huxVeltapTouchLog log;
    log.logSensorState(infos);
    const QByteArray written = contents(huxVeltapTouchLog::canonicalLogFilepath());
    QVERIFY(QFile::exists(huxVeltapTouchLog::canonicalLogFilepath())); // opened even when empty
    if (fields.isEmpty()) {
        QVERIFY(written.isEmpty());
        return;
    }
    // the time of writing, then the fields
    QVERIFY2(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\t"))
            .match(QString::fromLatin1(written))
            .hasMatch(),
        written.constData());
    QCOMPARE(written.mid(24), fields + "\r\n");
}

void tst_huxVeltapTouchLog::appendsAndMovesToANewPath()
{
    const QString first = m_dir.filePath(QStringLiteral("first/sensor.txt"));
    QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("first"))));
    {
        QFile old(first);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old line\r\n");
    }
    huxVeltapTouchLog log;
    log.setLogFilepath(first);
    log.logSensorState({ Info { 5, 0, 3 } });
    log.logSensorState({ Info { 5, 0, 4 } });
    QCOMPARE(lineEnds(first), QStringLiteral("3 0 %1").arg(first));
    QVERIFY(contents(first).startsWith("old line\r\n"));

    const QString second = m_dir.filePath(QStringLiteral("second/deeper/sensor.txt"));
    log.setLogFilepath(second);
    QCOMPARE(log.logFilepath(), second);
    log.logSensorState({ Info { 5, 0, 2 } });
    QCOMPARE(lineEnds(first), QStringLiteral("3 0 %1").arg(first));
    QVERIFY(contents(second).endsWith("PrimaryStatus=STOPPED\t\r\n"));
}

void tst_huxVeltapTouchLog::unusableFolderLosesTheLine()
{
    // a file where the folder should be
    const QString blocker = m_dir.filePath(QStringLiteral("blocker"));
    QFile file(blocker);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    huxVeltapTouchLog log;
    log.setLogFilepath(blocker + QStringLiteral("/sensor.txt"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot make log file path"));
        log.logSensorState({ Info { 5, 0, 3 } });
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Cannot make log file path"));
    QVERIFY(!log.initialize());
}

QTEST_GUILESS_MAIN(tst_huxVeltapTouchLog)
#include "tst_huxVeltapTouchLog.moc"
