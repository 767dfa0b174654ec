#include "huxCDRomCopyWorker.h"
#include "huxDiscFixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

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
    QTest::newRow("link out of the disc")
        << QStringLiteral("IMAGES\\LINK00") << QStringLiteral("Refusing file reference");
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

QTEST_GUILESS_MAIN(tst_huxCDRomCopyWorker)
#include "tst_huxCDRomCopyWorker.moc"
