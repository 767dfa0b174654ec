#include "huxCDRomCopyWorker.h"
#include "huxDiscFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

// The copy worker against discs made with DCMTK's tools: what lands in the
// import folder, progress, failures that clean up, and references that try
// to leave the disc.
class tst_huxCDRomCopyWorker : public QObject
{
    Q_OBJECT
private slots:
    void copiesEveryReferencedFileUnderUpperCaseNames();
    void resolvesNamesInAnyCase();
    void failureRemovesThePartialImport_data();
    void failureRemovesThePartialImport();
    void cancelBeforeStartLeavesNothing();
    void cancelFromAnotherThreadStopsTheCopy();
    void importFolderIsNotWritableByOthers();
    void refusesAnImportFolderSomeoneElseFilled();
    void copiesOnlyRegularFiles_data();
    void copiesOnlyRegularFiles();
    void twoReferencesToOneUpperCaseName_data();
    void twoReferencesToOneUpperCaseName();
    void referenceThatWouldReplaceTheDicomDirFailsTheImport();
    void dicomDirWithoutFilesLeavesNothing();
    void lockFileThatCannotBeRemovedFailsTheImport();
    void discNamesStayOnOneLineInTheLog();

private:
    QString makeDisc(int files, int perSeries = 100);
    QTemporaryDir m_work;
    int m_discs = 0;
};

QString tst_huxCDRomCopyWorker::makeDisc(int files, int perSeries)
{
    const QString folder = m_work.filePath(QStringLiteral("disc%1").arg(++m_discs));
    return huxDiscFixture::makeDicomTree(folder, files, 64, perSeries) ? folder : QString();
}

static QStringList relativeFiles(const QString &folder)
{
    QStringList files;
    QDir root(folder);
    const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    files += all;
    for (const QString &sub : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QString &file : relativeFiles(root.filePath(sub)))
            files.append(sub + QLatin1Char('/') + file);
    }
    files.sort();
    return files;
}

void tst_huxCDRomCopyWorker::copiesEveryReferencedFileUnderUpperCaseNames()
{
    const QString disc = makeDisc(3);
    QVERIFY(!disc.isEmpty());
    QTemporaryDir imports;
    huxCDRomCopyWorker worker;
    worker.initialize(disc + QStringLiteral("/DICOMDIR"), imports.path());
    const QString folder = worker.destinationDirectory();
    QVERIFY(QRegularExpression(QStringLiteral("/\\{[0-9a-f-]{36}\\}$")).match(folder).hasMatch());

    QSignalSpy progress(&worker, &huxCDRomCopyWorker::progress);
    QSignalSpy success(&worker, &huxCDRomCopyWorker::success);
    QSignalSpy failure(&worker, &huxCDRomCopyWorker::failure);
    worker.copy();
    QCOMPARE(success.count(), 1);
    QCOMPARE(failure.count(), 0);
    QCOMPARE(progress.count(), 3);
    QCOMPARE(progress.at(0).at(0).toInt(), 33);
    QCOMPARE(progress.at(1).at(0).toInt(), 66);
    QCOMPARE(progress.at(2).at(0).toInt(), 100);
    // subfolders as open as the import folder, so that its group can remove them
    for (const char *subfolder : { "/IMAGES", "/IMAGES/S1" })
        QCOMPARE(QFileInfo(folder + QLatin1String(subfolder)).permissions(),
                 QFileInfo(folder).permissions());
    // no lock file left, every byte the same
    QCOMPARE(relativeFiles(folder),
             QStringList({ "DICOMDIR", "IMAGES/S1/IM1", "IMAGES/S1/IM2", "IMAGES/S1/IM3" }));
    for (const QString &file : relativeFiles(folder)) {
        QFile a(disc + QLatin1Char('/') + file), b(folder + QLatin1Char('/') + file);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), b.readAll());
    }
}

void tst_huxCDRomCopyWorker::resolvesNamesInAnyCase()
{
    // a disc shown in lower case, with the DICOMDIR named "dicomdir"
    const QString disc = makeDisc(2);
    QVERIFY(!disc.isEmpty());
    QDir root(disc);
    QVERIFY(root.rename(QStringLiteral("IMAGES/S1/IM2"), QStringLiteral("IMAGES/S1/im2")));
    QVERIFY(root.rename(QStringLiteral("IMAGES/S1"), QStringLiteral("IMAGES/s1")));
    QVERIFY(root.rename(QStringLiteral("IMAGES"), QStringLiteral("Images")));
    QVERIFY(root.rename(QStringLiteral("DICOMDIR"), QStringLiteral("dicomdir")));

    QTemporaryDir imports;
    huxCDRomCopyWorker worker;
    worker.initialize(disc + QStringLiteral("/dicomdir"), imports.path());
    QSignalSpy success(&worker, &huxCDRomCopyWorker::success);
    worker.copy();
    QCOMPARE(success.count(), 1);
    QCOMPARE(relativeFiles(worker.destinationDirectory()),
             QStringList({ "DICOMDIR", "IMAGES/S1/IM1", "IMAGES/S1/IM2" }));
}

void tst_huxCDRomCopyWorker::failureRemovesThePartialImport_data()
{
    QTest::addColumn<QString>("fileId");
    QTest::addColumn<QString>("message");
    // each replaces the third image's reference "IMAGES\\S1\\IM3" (same length)
    QTest::newRow("missing file") << QStringLiteral("IMAGES\\S1\\GON")
                                  << QStringLiteral("\\[Failure\\] copying file");
    QTest::newRow("parent folder")
        << QStringLiteral("..\\SECRETFIL1") << QStringLiteral("Refusing file reference");
    QTest::newRow("dot component")
        << QStringLiteral("IMAGES\\.\\S1\\X") << QStringLiteral("Refusing file reference");
    QTest::newRow("absolute") << QStringLiteral("\\ETC\\PASSWORD")
                              << QStringLiteral("Refusing file reference");
    QTest::newRow("empty component")
        << QStringLiteral("IMAGES\\\\S1\\IM") << QStringLiteral("Refusing file reference");
    // never read as the shorter path before the zero byte
    QTest::newRow("zero byte") << QString::fromLatin1("IMAGES\\S1\0IM3", 13)
                               << QStringLiteral("Refusing file reference");
    // a link is never followed, wherever it leads
    QTest::newRow("link out of the disc")
        << QStringLiteral("IMAGES\\LINK00") << QStringLiteral("\\[Failure\\] copying file");
}

void tst_huxCDRomCopyWorker::failureRemovesThePartialImport()
{
    QFETCH(QString, fileId);
    QFETCH(QString, message);
    const QString disc = makeDisc(4);
    QVERIFY(!disc.isEmpty());
    // a file beside the disc, and a link on the disc that leads to it
    QFile secret(m_work.filePath(QStringLiteral("SECRETFIL1")));
    QVERIFY(secret.open(QIODevice::WriteOnly) && secret.write("secret") == 6);
    secret.close();
    QFile::remove(disc + QStringLiteral("/IMAGES/LINK00"));
    QVERIFY(QFile::link(secret.fileName(), disc + QStringLiteral("/IMAGES/LINK00")));
    QVERIFY(huxDiscFixture::replaceReferencedFile(disc + QStringLiteral("/DICOMDIR"),
                                                  QStringLiteral("IMAGES\\S1\\IM3"), fileId));

    QTemporaryDir imports;
    huxCDRomCopyWorker worker;
    worker.initialize(disc + QStringLiteral("/DICOMDIR"), imports.path());
    QSignalSpy progress(&worker, &huxCDRomCopyWorker::progress);
    QSignalSpy failure(&worker, &huxCDRomCopyWorker::failure);
    QSignalSpy success(&worker, &huxCDRomCopyWorker::success);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(message));
    worker.copy();
    QCOMPARE(failure.count(), 1);
    QCOMPARE(success.count(), 0);
    QVERIFY(progress.count() < 4); // the copy stops at the bad reference
    QVERIFY(!QFileInfo::exists(worker.destinationDirectory()));
    QVERIFY(QDir(imports.path()).isEmpty());
}

void tst_huxCDRomCopyWorker::cancelBeforeStartLeavesNothing()
{
    const QString disc = makeDisc(2);
    QVERIFY(!disc.isEmpty());
    QTemporaryDir imports;
    huxCDRomCopyWorker worker;
    worker.initialize(disc + QStringLiteral("/DICOMDIR"), imports.path());
    QSignalSpy failure(&worker, &huxCDRomCopyWorker::failure);
    QSignalSpy success(&worker, &huxCDRomCopyWorker::success);
    worker.cancel();
    worker.copy();
    QCOMPARE(failure.count() + success.count(), 0);
    QVERIFY(QDir(imports.path()).isEmpty());
}

void tst_huxCDRomCopyWorker::cancelFromAnotherThreadStopsTheCopy()
{
    const QString disc = makeDisc(200);
    QVERIFY(!disc.isEmpty());
    QTemporaryDir imports;
    QThread thread;
    auto *worker = new huxCDRomCopyWorker;
    worker->moveToThread(&thread);
    worker->initialize(disc + QStringLiteral("/DICOMDIR"), imports.path());
    const QString folder = worker->destinationDirectory();
    connect(&thread, &QThread::started, worker, &huxCDRomCopyWorker::copy);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    QSignalSpy progress(worker, &huxCDRomCopyWorker::progress);
    QSignalSpy success(worker, &huxCDRomCopyWorker::success);
    // the worker stops after the file that saw the request: no signal, no folder
    connect(
        worker, &huxCDRomCopyWorker::progress, worker,
        [worker](int value) {
            if (value == 1)
                worker->cancel();
        },
        Qt::DirectConnection);
    thread.start();
    thread.quit();
    QVERIFY(thread.wait(60000));
    QCOMPARE(success.count(), 0);
    QVERIFY(progress.count() < 200);
    QVERIFY(!QFileInfo::exists(folder));
}

void tst_huxCDRomCopyWorker::importFolderIsNotWritableByOthers()
{
    QTemporaryDir imports;
    huxCDRomCopyWorker worker;
    worker.initialize(m_work.filePath(QStringLiteral("none/DICOMDIR")), imports.path());
    const QFileInfo folder(worker.destinationDirectory());
    QVERIFY(folder.isDir());
    QVERIFY(!(folder.permissions() & (QFile::WriteOther | QFile::ExeOther)));
}

void tst_huxCDRomCopyWorker::refusesAnImportFolderSomeoneElseFilled()
{
    const QString disc = makeDisc(3);
    QVERIFY(!disc.isEmpty());
    QTemporaryDir imports, elsewhere;
    huxCDRomCopyWorker worker;
    worker.initialize(disc + QStringLiteral("/DICOMDIR"), imports.path());
    // between initialize() and copy(): a link where the import's first folder goes
    const QString planted = worker.destinationDirectory() + QStringLiteral("/IMAGES");
    QVERIFY(QFile::link(elsewhere.path(), planted));
    QSignalSpy failure(&worker, &huxCDRomCopyWorker::failure);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("holds files the import did not write"));
    worker.copy();
    QCOMPARE(failure.count(), 1);
    QVERIFY(QDir(elsewhere.path()).isEmpty());
}

void tst_huxCDRomCopyWorker::copiesOnlyRegularFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("image that is a pipe") << "pipe";
    QTest::newRow("DICOMDIR that is a link to another disc's") << "linked DICOMDIR";
}

void tst_huxCDRomCopyWorker::copiesOnlyRegularFiles()
{
    QFETCH(QString, kind);
    const QString disc = makeDisc(3);
    QVERIFY(!disc.isEmpty());
    const QString pipe = disc + QStringLiteral("/IMAGES/S1/IM2");
    if (kind == QLatin1String("pipe")) {
        QVERIFY(QFile::remove(pipe));
        QVERIFY(huxDiscFixture::run(QStringLiteral("mkfifo"), { pipe }));
    } else {
        const QString foreign = makeDisc(2);
        QVERIFY(!foreign.isEmpty());
        QVERIFY(QFile::remove(disc + QStringLiteral("/DICOMDIR")));
        QVERIFY(
            QFile::link(foreign + QStringLiteral("/DICOMDIR"), disc + QStringLiteral("/DICOMDIR")));
    }
    QTemporaryDir imports;
    QThread thread;
    auto *worker = new huxCDRomCopyWorker;
    worker->moveToThread(&thread);
    worker->initialize(disc + QStringLiteral("/DICOMDIR"), imports.path());
    connect(&thread, &QThread::started, worker, &huxCDRomCopyWorker::copy);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    QSignalSpy failure(worker, &huxCDRomCopyWorker::failure);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Cannot read"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("\\[Failure\\] copying file|failed to copy DICOMDIR"));
    thread.start();
    thread.quit();
    const bool ended = thread.wait(20000);
    if (!ended) { // a copy blocked on the pipe: let it go before failing
        QFile writer(pipe);
        writer.open(QIODevice::WriteOnly);
        writer.close();
        thread.wait();
    }
    QVERIFY(ended);
    QCOMPARE(failure.count(), 1);
    QVERIFY(QDir(imports.path()).isEmpty());
}

void tst_huxCDRomCopyWorker::twoReferencesToOneUpperCaseName_data()
{
    QTest::addColumn<bool>("anotherFile");
    // "IM1" and "im1" are two images: in upper case one would replace the other
    QTest::newRow("two files: the import fails") << true;
    // "im1" leads to IM1 itself
    QTest::newRow("the same file: copied once") << false;
}

void tst_huxCDRomCopyWorker::twoReferencesToOneUpperCaseName()
{
    QFETCH(bool, anotherFile);
    const QString disc = makeDisc(3);
    QVERIFY(!disc.isEmpty());
    if (anotherFile)
        QVERIFY(
            QDir(disc).rename(QStringLiteral("IMAGES/S1/IM3"), QStringLiteral("IMAGES/S1/im1")));
    QVERIFY(huxDiscFixture::replaceReferencedFile(disc + QStringLiteral("/DICOMDIR"),
                                                  QStringLiteral("IMAGES\\S1\\IM3"),
                                                  QStringLiteral("IMAGES\\S1\\im1")));
    QTemporaryDir imports;
    huxCDRomCopyWorker worker;
    worker.initialize(disc + QStringLiteral("/DICOMDIR"), imports.path());
    QSignalSpy progress(&worker, &huxCDRomCopyWorker::progress);
    QSignalSpy success(&worker, &huxCDRomCopyWorker::success);
    QSignalSpy failure(&worker, &huxCDRomCopyWorker::failure);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("already exists in destination"));
    if (anotherFile)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("same name in upper case"));
    worker.copy();
    QCOMPARE(success.count(), anotherFile ? 0 : 1);
    QCOMPARE(failure.count(), anotherFile ? 1 : 0);
    if (anotherFile) {
        QVERIFY(QDir(imports.path()).isEmpty());
    } else {
        QCOMPARE(progress.count(), 3);
        QCOMPARE(relativeFiles(worker.destinationDirectory()),
                 QStringList({ "DICOMDIR", "IMAGES/S1/IM1", "IMAGES/S1/IM2" }));
    }
}

void tst_huxCDRomCopyWorker::referenceThatWouldReplaceTheDicomDirFailsTheImport()
{
    // an image at the disc's root named "dicomdir": in upper case it is the DICOMDIR
    const QString disc = makeDisc(2);
    QVERIFY(!disc.isEmpty());
    QDir root(disc);
    QVERIFY(root.rename(QStringLiteral("IMAGES/S1/IM2"), QStringLiteral("DICOMDIX")));
    QVERIFY(root.remove(QStringLiteral("DICOMDIR")));
    QVERIFY(huxDiscFixture::run(
        QStringLiteral("dcmmkdir"),
        { QStringLiteral("+I"), QStringLiteral("IMAGES/S1/IM1"), QStringLiteral("DICOMDIX") },
        disc));
    QVERIFY(huxDiscFixture::replaceReferencedFile(root.filePath(QStringLiteral("DICOMDIR")),
                                                  QStringLiteral("DICOMDIX"),
                                                  QStringLiteral("dicomdir")));
    QVERIFY(root.rename(QStringLiteral("DICOMDIX"), QStringLiteral("dicomdir")));

    QTemporaryDir imports;
    huxCDRomCopyWorker worker;
    worker.initialize(root.filePath(QStringLiteral("DICOMDIR")), imports.path());
    QSignalSpy success(&worker, &huxCDRomCopyWorker::success);
    QSignalSpy failure(&worker, &huxCDRomCopyWorker::failure);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("would replace the import's"));
    worker.copy();
    QCOMPARE(success.count(), 0);
    QCOMPARE(failure.count(), 1);
    QVERIFY(QDir(imports.path()).isEmpty());
}

void tst_huxCDRomCopyWorker::dicomDirWithoutFilesLeavesNothing()
{
    // the patient record marked deleted: nothing below it is listed
    const QString disc = makeDisc(2);
    QVERIFY(!disc.isEmpty());
    QFile dicomDir(disc + QStringLiteral("/DICOMDIR"));
    QVERIFY(dicomDir.open(QIODevice::ReadWrite));
    QByteArray contents = dicomDir.readAll();
    const int flag = contents.indexOf(QByteArray("\x04\x00\x10\x14US\x02\x00\xff\xff", 10));
    QVERIFY(flag > 0);
    contents.replace(flag + 8, 2, QByteArray(2, '\0'));
    QVERIFY(dicomDir.seek(0) && dicomDir.write(contents) == contents.size());
    dicomDir.close();

    QTemporaryDir imports;
    huxCDRomCopyWorker worker;
    worker.initialize(dicomDir.fileName(), imports.path());
    QSignalSpy failure(&worker, &huxCDRomCopyWorker::failure);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No files found in dicomdir"));
    worker.copy();
    QCOMPARE(failure.count(), 1);
    QVERIFY(QDir(imports.path()).isEmpty());
}

// Sets or clears the immutable attribute of a file (root, on a file system
// that has it); an immutable file cannot be removed.
static bool setImmutable(const QString &path, bool immutable)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    int flags = 0;
    bool changed = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    flags = immutable ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    changed = changed && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    if (fd >= 0)
        ::close(fd);
    return changed;
}

void tst_huxCDRomCopyWorker::lockFileThatCannotBeRemovedFailsTheImport()
{
    const QString disc = makeDisc(2);
    QVERIFY(!disc.isEmpty());
    QTemporaryDir imports;
    QFile probe(imports.filePath(QStringLiteral("probe")));
    QVERIFY(probe.open(QIODevice::WriteOnly));
    if (!setImmutable(probe.fileName(), true))
        QSKIP("the import folder's file system has no immutable attribute, or not as root");
    QVERIFY(setImmutable(probe.fileName(), false) && probe.remove());

    huxCDRomCopyWorker worker;
    worker.initialize(disc + QStringLiteral("/DICOMDIR"), imports.path());
    const QString lock = worker.destinationDirectory() + QStringLiteral("/wbqCdRomLockFile");
    // once the last file is copied, the lock file can no longer be removed
    bool pinned = false;
    const auto unpin = qScopeGuard([&] {
        if (pinned)
            setImmutable(lock, false);
    });
    connect(&worker, &huxCDRomCopyWorker::progress, this,
            [&](int value) { pinned = pinned || (value == 100 && setImmutable(lock, true)); });
    QSignalSpy success(&worker, &huxCDRomCopyWorker::success);
    QSignalSpy failure(&worker, &huxCDRomCopyWorker::failure);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("Cannot remove lock file")));
    worker.copy();
    QVERIFY(pinned);
    // an import still marked as running is no finished import: the clean-up would remove it
    QCOMPARE(success.count(), 0);
    QCOMPARE(failure.count(), 1);
}

void tst_huxCDRomCopyWorker::discNamesStayOnOneLineInTheLog()
{
    // a disc mounted under its label, which holds a line feed; its DICOMDIR cannot be read
    const QString disc = m_work.filePath(QStringLiteral("PATIENT\nBAD"));
    QVERIFY(QDir().mkpath(disc));
    QVERIFY(huxDiscFixture::run(QStringLiteral("mkfifo"), { disc + QStringLiteral("/DICOMDIR") }));
    QTemporaryDir imports;
    huxCDRomCopyWorker worker;
    worker.initialize(disc + QStringLiteral("/DICOMDIR"), imports.path());
    QSignalSpy failure(&worker, &huxCDRomCopyWorker::failure);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("\\ACannot read [^\\n]*\\z")));
    QTest::ignoreMessage(
        QtWarningMsg, QRegularExpression(QStringLiteral("\\Afailed to copy DICOMDIR [^\\n]*\\z")));
    worker.copy();
    QCOMPARE(failure.count(), 1);
}

QTEST_GUILESS_MAIN(tst_huxCDRomCopyWorker)
#include "tst_huxCDRomCopyWorker.moc"
