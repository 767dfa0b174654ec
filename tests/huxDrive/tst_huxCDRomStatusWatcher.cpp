#include "huxCDRomStatusWatcher.h"
#include "huxCDRomStatusWatcher_p.h"
#include "huxOpticalDrive.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using Status = huxCDRomStatusWatcher::DriveMediaStatus;

// The status watcher's change reports over a scripted drive, and the real
// status query on things that are not optical drives.
class tst_huxCDRomStatusWatcher : public QObject
{
    Q_OBJECT
private slots:
    void reportsChangesOnly_data();
    void reportsChangesOnly();
    void notAnOpticalDriveIsAnError();
};

void tst_huxCDRomStatusWatcher::reportsChangesOnly_data()
{
    QTest::addColumn<QList<int>>("polls");
    QTest::addColumn<QStringList>("signals_");
    QTest::newRow("first poll only records") << QList<int> { 2 } << QStringList {};
    QTest::newRow("ready, ready, tray open")
        << QList<int> { 2, 2, 1 } << QStringList { "driveOpen" };
    QTest::newRow("every kind") << QList<int> { -1, 0, 1, 2, -1 }
                                << QStringList { "driveNoDisk", "driveOpen", "driveReady",
                                                 "driveNotReady" };
    QTest::newRow("ready then gone") << QList<int> { 2, -1, -1 } << QStringList { "driveNotReady" };
}

void tst_huxCDRomStatusWatcher::reportsChangesOnly()
{
    QFETCH(QList<int>, polls);
    QFETCH(QStringList, signals_);
    huxCDRomStatusWatcher watcher(QStringLiteral("/media/cdrom"));
    QStringList polledDrives;
    QList<int> script = polls;
    huxCDRomStatusWatcherPrivate::get(&watcher)->queryMediaStatus = [&](const QString &drive) {
        polledDrives.append(drive);
        return Status(script.takeFirst());
    };
    QStringList emitted;
    connect(&watcher, &huxCDRomStatusWatcher::driveNoDisk, [&] { emitted << "driveNoDisk"; });
    connect(&watcher, &huxCDRomStatusWatcher::driveOpen, [&] { emitted << "driveOpen"; });
    connect(&watcher, &huxCDRomStatusWatcher::driveReady, [&] { emitted << "driveReady"; });
    connect(&watcher, &huxCDRomStatusWatcher::driveNotReady, [&] { emitted << "driveNotReady"; });
    connect(&watcher, &huxCDRomStatusWatcher::driveError, [&] { emitted << "driveError"; });
    for (int i = 0; i < polls.size(); ++i)
        QVERIFY(QMetaObject::invokeMethod(&watcher, "onCDStatusPollingTimeout"));
    QCOMPARE(emitted, signals_);
    QCOMPARE(polledDrives.count(QStringLiteral("/media/cdrom")), polls.size());
}

void tst_huxCDRomStatusWatcher::notAnOpticalDriveIsAnError()
{
    QTemporaryDir folder;
    QCOMPARE(huxCDRomStatusWatcherPrivate::queryDrive(folder.path()),
             huxCDRomStatusWatcher::MediaStatusError);
    QCOMPARE(huxCDRomStatusWatcherPrivate::queryDrive(QStringLiteral("/dev/null")),
             huxCDRomStatusWatcher::MediaStatusError);
    QCOMPARE(huxCDRomStatusWatcherPrivate::queryDrive(QStringLiteral("/dev/nonexistent")),
             huxCDRomStatusWatcher::MediaStatusError);
    // with no drive named, the machine's first optical drive is asked, if it has one
    if (huxOpticalDrive::findCdRomDrive().isEmpty())
        QCOMPARE(huxCDRomStatusWatcherPrivate::queryDrive(QString()),
                 huxCDRomStatusWatcher::MediaStatusError);
}

QTEST_GUILESS_MAIN(tst_huxCDRomStatusWatcher)
#include "tst_huxCDRomStatusWatcher.moc"
