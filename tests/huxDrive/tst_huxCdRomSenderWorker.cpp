#include "huxCdRomSenderWorker.h"
#include "huxDiscFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// The remote sender: which import folders it mirrors, and that it removes a
// local folder only once its remote copy is complete.
class tst_huxCdRomSenderWorker : public QObject
{
    Q_OBJECT
private slots:
    void mirrorsFinishedImportsOnly();
    void partialRemoteCopyIsCompletedOnTheNextPass();
    void cancelledSenderCopiesNothing();
    void unreachableRemoteKeepsEverything();
    void locationsReachedThroughALinkAreMirrored_data();
    void locationsReachedThroughALinkAreMirrored();
    void refusesAnImportHoldingWhatTheImportDidNotWrite();
    void failedRemoteWriteKeepsTheLocalImport();

private:
    static void writeFile(const QString &path, const QByteArray &contents = "data");
};

void tst_huxCdRomSenderWorker::writeFile(const QString &path, const QByteArray &contents)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), qint64(contents.size()));
}

void tst_huxCdRomSenderWorker::mirrorsFinishedImportsOnly()
{
    QTemporaryDir local, remote;
    writeFile(local.filePath("{done}/DICOMDIR"), "dicomdir");
    writeFile(local.filePath("{done}/IMAGES/S1/IM1"), "image");
    writeFile(local.filePath("{running}/DICOMDIR"));
    writeFile(local.filePath("{running}/wbqCdRomLockFile"));
    QVERIFY(QDir().mkpath(local.filePath("{empty}")));

    huxCdRomSenderWorker sender;
    sender.setLocalPath(local.path());
    sender.setRemotePath(remote.path());
    sender.checkCopyFolder();

    QCOMPARE(QFile(remote.filePath("{done}/IMAGES/S1/IM1")).size(), qint64(5));
    QVERIFY(QFileInfo::exists(remote.filePath("{done}/DICOMDIR")));
    QVERIFY(!QFileInfo::exists(remote.filePath("{done}/wbqCdRomLockFile")));
    QVERIFY(!QFileInfo::exists(local.filePath("{done}")));
    // a running copy and an empty folder stay where they are
    QVERIFY(QFileInfo::exists(local.filePath("{running}/DICOMDIR")));
    QVERIFY(QFileInfo::exists(local.filePath("{empty}")));
    QCOMPARE(QDir(remote.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList { "{done}" });
}

void tst_huxCdRomSenderWorker::partialRemoteCopyIsCompletedOnTheNextPass()
{
    QTemporaryDir local, remote;
    writeFile(local.filePath("{a}/DICOMDIR"), "complete");
    // left by an interrupted pass: a partial file and the remote lock with a longer stamp
    writeFile(remote.filePath("{a}/DICOMDIR"), "part");
    writeFile(remote.filePath("{a}/wbqCdRomLockFile"), "an older, much longer stamp");

    huxCdRomSenderWorker sender;
    sender.setLocalPath(local.path());
    sender.setRemotePath(remote.path());
    sender.checkCopyFolder();
    QFile copied(remote.filePath("{a}/DICOMDIR"));
    QVERIFY(copied.open(QIODevice::ReadOnly));
    QCOMPARE(copied.readAll(), QByteArray("complete"));
    QVERIFY(!QFileInfo::exists(remote.filePath("{a}/wbqCdRomLockFile")));
    QVERIFY(!QFileInfo::exists(local.filePath("{a}")));
}

void tst_huxCdRomSenderWorker::cancelledSenderCopiesNothing()
{
    QTemporaryDir local, remote;
    writeFile(local.filePath("{a}/DICOMDIR"));
    huxCdRomSenderWorker sender;
    sender.setLocalPath(local.path());
    sender.setRemotePath(remote.path());
    sender.cancel();
    for (int pass = 0; pass < 2; ++pass) {
        sender.checkCopyFolder();
        // the remote copy stays marked incomplete and the local folder stays
        QVERIFY(QFileInfo::exists(remote.filePath("{a}/wbqCdRomLockFile")));
        QVERIFY(!QFileInfo::exists(remote.filePath("{a}/DICOMDIR")));
        QVERIFY(QFileInfo::exists(local.filePath("{a}/DICOMDIR")));
    }
}

void tst_huxCdRomSenderWorker::unreachableRemoteKeepsEverything()
{
    QTemporaryDir local, remote;
    writeFile(local.filePath("{a}/DICOMDIR"));
    huxCdRomSenderWorker sender;
    sender.setLocalPath(local.path());
    // no remote path, or a remote location that is not there (the sender makes
    // only this machine's folder in it)
    for (const QString &path : { QString(), remote.filePath("missing/host") }) {
        sender.setRemotePath(path);
        sender.checkCopyFolder();
        QVERIFY(QFileInfo::exists(local.filePath("{a}/DICOMDIR")));
    }
    QVERIFY(QDir(remote.path()).isEmpty());
}

void tst_huxCdRomSenderWorker::locationsReachedThroughALinkAreMirrored_data()
{
    QTest::addColumn<bool>("remoteIsLink");
    QTest::addColumn<bool>("localIsLink");
    QTest::newRow("remote location") << true << false;
    QTest::newRow("import location") << false << true;
}

void tst_huxCdRomSenderWorker::locationsReachedThroughALinkAreMirrored()
{
    QFETCH(bool, remoteIsLink);
    QFETCH(bool, localIsLink);
    // links an administrator set up, as in /mnt/pacs -> the mounted share
    QTemporaryDir local, remote;
    writeFile(local.filePath("imports/{a}/DICOMDIR"), "dicomdir");
    QVERIFY(QFile::link(local.filePath("imports"), local.filePath("linkedImports")));
    QVERIFY(QDir().mkpath(remote.filePath("share")));
    QVERIFY(QFile::link(remote.filePath("share"), remote.filePath("pacs")));

    huxCdRomSenderWorker sender;
    sender.setLocalPath(local.filePath(localIsLink ? "linkedImports" : "imports"));
    sender.setRemotePath(remote.filePath(remoteIsLink ? "pacs/host" : "share/host"));
    sender.checkCopyFolder();
    // this machine's folder is made in the share, never as a link
    QVERIFY(QFileInfo(remote.filePath("share/host")).isDir());
    QVERIFY(!QFileInfo(remote.filePath("share/host")).isSymLink());
    QVERIFY(QFileInfo::exists(remote.filePath("share/host/{a}/DICOMDIR")));
    // and the mirrored import is removed, not mirrored again on every pass
    QVERIFY(!QFileInfo::exists(local.filePath("imports/{a}")));
}

void tst_huxCdRomSenderWorker::refusesAnImportHoldingWhatTheImportDidNotWrite()
{
    QTemporaryDir local, remote, elsewhere;
    writeFile(elsewhere.filePath("secret"), "secret");
    writeFile(local.filePath("{a}/DICOMDIR"));
    // planted into a finished import: a link to a file the sender may read
    QVERIFY(QFile::link(elsewhere.filePath("secret"), local.filePath("{a}/SHADOW")));

    huxCdRomSenderWorker sender;
    sender.setLocalPath(local.path());
    sender.setRemotePath(remote.path());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("was not written by the import"));
    sender.checkCopyFolder();
    QVERIFY(!QFileInfo::exists(remote.filePath("{a}/SHADOW")));
    QVERIFY(!QFileInfo::exists(remote.filePath("{a}/DICOMDIR")));
    QVERIFY(QFileInfo::exists(local.filePath("{a}/DICOMDIR")));
}

void tst_huxCdRomSenderWorker::failedRemoteWriteKeepsTheLocalImport()
{
    if (!huxDiscFixture::canMount())
        QSKIP(qPrintable(huxDiscFixture::cannotMountReason()));
    // a 64 MB share whose disk holds only 6 MB: 16 MB of images are accepted
    // by write() and fail when they reach the disk
    huxDiscFixture::Mount share;
    QVERIFY(share.mountOverfullImage(QStringLiteral("6m"), QStringLiteral("64m")));
    QTemporaryDir local;
    QByteArray image(1 << 20, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char(i * 7 + i / 4096);
    for (int i = 1; i <= 16; ++i)
        writeFile(local.filePath(QStringLiteral("{a}/IMAGES/IM%1").arg(i)), image);
    writeFile(local.filePath("{a}/DICOMDIR"), "dicomdir");

    huxCdRomSenderWorker sender;
    sender.setLocalPath(local.path());
    sender.setRemotePath(share.mountPoint());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot complete"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("failure when copying file"));
    sender.checkCopyFolder();
    // the local import is whole, the remote copy still marked incomplete
    QCOMPARE(QDir(local.filePath("{a}/IMAGES")).entryList(QDir::Files).size(), 16);
    for (int i = 1; i <= 16; ++i)
        QCOMPARE(QFile(local.filePath(QStringLiteral("{a}/IMAGES/IM%1").arg(i))).size(),
                 qint64(image.size()));
    QVERIFY(QFileInfo::exists(share.mountPoint() + QStringLiteral("/{a}/wbqCdRomLockFile")));
}

HUX_MOUNTING_TEST_MAIN(tst_huxCdRomSenderWorker)
#include "tst_huxCdRomSenderWorker.moc"
