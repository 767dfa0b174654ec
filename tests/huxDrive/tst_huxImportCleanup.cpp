#include "huxCDRomCopyWorker.h"
#include "huxImportCleanup.h"
#include "huxOpenedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

// Retention clean-up with an injected cut-off: which folders go and which stay.
class tst_huxImportCleanup : public QObject
{
    Q_OBJECT
private slots:
    void removesOnlyFinishedOldImports();
    void keepsImportsNotYetMirrored();
    void removesPartialImportsNoCopyWillFinish_data();
    void removesPartialImportsNoCopyWillFinish();
    void keepsThePartialImportOfACopyWorkerThatLives();
};

static QString makeImport(const QString &location, const QStringList &files = { "DICOMDIR" })
{
    const QString name = QUuid::createUuid().toString(QUuid::WithBraces);
    const QString folder = location + QLatin1Char('/') + name;
    QDir().mkpath(folder);
    for (const QString &file : files) {
        QFile f(folder + QLatin1Char('/') + file);
        f.open(QIODevice::WriteOnly);
    }
    return folder;
}

void tst_huxImportCleanup::removesOnlyFinishedOldImports()
{
    QTemporaryDir location;
    const QString finished = makeImport(location.path());
    const QString locked = makeImport(location.path(), { "DICOMDIR", "wbqCdRomLockFile" });
    // as its copy does while it runs
    const huxOpenedFolder copying = huxOpenedFolder::open(locked);
    QVERIFY(copying.tryLock());
    const QString busy = makeImport(location.path());
    const QString empty = makeImport(location.path(), {});
    QVERIFY(QDir().mkpath(location.filePath("notAnImport")));
    QFile plainFile(location.filePath("{00000000-0000-0000-0000-000000000000}.txt"));
    QVERIFY(plainFile.open(QIODevice::WriteOnly));

    huxImportCleanup cleanup;
    cleanup.location = location.path();
    cleanup.busyFolders = QStringList { busy };
    // a cut-off in the past removes nothing
    cleanup.cutoff = QDateTime::currentDateTime().addSecs(-3600);
    QVERIFY(cleanup.run().isEmpty());

    cleanup.cutoff = QDateTime::currentDateTime().addSecs(3600);
    QStringList removed = cleanup.run();
    removed.sort();
    QStringList expected = { finished, empty };
    expected.sort();
    QCOMPARE(removed, expected);
    QVERIFY(QFileInfo::exists(locked));
    QVERIFY(QFileInfo::exists(busy));
    QVERIFY(QFileInfo::exists(location.filePath("notAnImport")));
    QVERIFY(plainFile.exists());
}

void tst_huxImportCleanup::keepsImportsNotYetMirrored()
{
    QTemporaryDir location, remote;
    const QString mirrored = makeImport(location.path());
    const QString pending = makeImport(location.path());
    const QString halfMirrored = makeImport(location.path());
    QVERIFY(QDir(remote.path()).mkdir(QFileInfo(mirrored).fileName()));
    const QString remoteHalf = remote.filePath(QFileInfo(halfMirrored).fileName());
    QVERIFY(QDir().mkpath(remoteHalf));
    QFile remoteLock(remoteHalf + "/wbqCdRomLockFile");
    QVERIFY(remoteLock.open(QIODevice::WriteOnly));

    huxImportCleanup cleanup;
    cleanup.location = location.path();
    cleanup.remotePath = remote.path();
    cleanup.cutoff = QDateTime::currentDateTime().addSecs(3600);
    QCOMPARE(cleanup.run(), QStringList { mirrored });
    QVERIFY(QFileInfo::exists(pending));
    QVERIFY(QFileInfo::exists(halfMirrored));
}

void tst_huxImportCleanup::removesPartialImportsNoCopyWillFinish_data()
{
    QTest::addColumn<QDateTime>("cutoff");
    QTest::newRow("retention disabled") << QDateTime();
    QTest::newRow("nothing old enough") << QDateTime::currentDateTime().addSecs(-3600);
}

void tst_huxImportCleanup::removesPartialImportsNoCopyWillFinish()
{
    QFETCH(QDateTime, cutoff);
    QTemporaryDir location;
    const QStringList partial = { "DICOMDIR", "IMAGES", "wbqCdRomLockFile" };
    // left by a copy whose process ended (a crash): nobody holds its lock
    const QString abandoned = makeImport(location.path(), partial);
    // a copy that runs
    const QString running = makeImport(location.path(), partial);
    const huxOpenedFolder runningCopy = huxOpenedFolder::open(running);
    QVERIFY(runningCopy.tryLock());
    // a copy given up long ago on a disc that never answered, in a process that goes on
    const QString givenUp = makeImport(location.path(), partial);
    const huxOpenedFolder givenUpCopy = huxOpenedFolder::open(givenUp);
    QVERIFY(givenUpCopy.tryLock());
    QFile givenUpLock(givenUp + "/wbqCdRomLockFile");
    QVERIFY(givenUpLock.open(QIODevice::ReadWrite));
    QVERIFY(givenUpLock.setFileTime(QDateTime::currentDateTime().addSecs(-25 * 3600),
                                    QFileDevice::FileModificationTime));
    givenUpLock.close();
    const QString finished = makeImport(location.path());

    huxImportCleanup cleanup;
    cleanup.location = location.path();
    cleanup.cutoff = cutoff;
    QStringList removed = cleanup.run();
    removed.sort();
    QStringList expected = { abandoned, givenUp };
    expected.sort();
    QCOMPARE(removed, expected);
    QVERIFY(!QFileInfo::exists(abandoned) && !QFileInfo::exists(givenUp));
    QVERIFY(QFileInfo::exists(running));
    QVERIFY(QFileInfo::exists(finished));
}

void tst_huxImportCleanup::keepsThePartialImportOfACopyWorkerThatLives()
{
    QTemporaryDir location;
    huxImportCleanup cleanup;
    cleanup.location = location.path();
    QString folder;
    {
        huxCDRomCopyWorker worker;
        worker.initialize(location.filePath("disc/DICOMDIR"), location.path());
        folder = worker.destinationDirectory();
        // as the copy marks it when it starts
        QFile lock(folder + "/wbqCdRomLockFile");
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.close();
        QVERIFY(cleanup.run().isEmpty());
    }
    // the worker is gone without finishing, as with a crash
    QCOMPARE(cleanup.run(), QStringList { folder });
}

QTEST_GUILESS_MAIN(tst_huxImportCleanup)
#include "tst_huxImportCleanup.moc"
