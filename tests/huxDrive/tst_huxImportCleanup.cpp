#include "huxImportCleanup.h"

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

QTEST_GUILESS_MAIN(tst_huxImportCleanup)
#include "tst_huxImportCleanup.moc"
