#include "huxCDRomCopyController.h"
#include "huxCDRomCopyController_p.h"
#include "huxCDRomStatusWatcher_p.h"
#include "huxDiscFixture.h"
#include "huxFileSystemHelper.h"
#include "huxSettingsManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHostInfo>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QUuid>

#include <atomic>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>

// The import controller: its eleven-state machine, and whole imports from a
// folder and from disc images mounted in the test's own mount namespace.
class tst_huxCDRomCopyController : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void transitions_data();
    void transitions();
    void importsAFolderAndMirrorsIt();
    void mountedDisc_data();
    void mountedDisc();
    void linkedDicomDirIsNoDicomDir();
    void cancelDoesNotWaitForADiscThatHangs();
    void discCheckNeverReadsTheDiscInTheHostsThread();
    void driveReportDuringACopyNeverAsksForAnEjection();
    void aShareThatStopsAnsweringNeverHoldsTheHost_data();
    void aShareThatStopsAnsweringNeverHoldsTheHost();
    void aCleanUpStuckOnTheShareNeverHoldsTheApplication();

private:
    static QString stateOf(huxCDRomCopyController &controller)
    {
        return huxCDRomCopyControllerPrivate::get(&controller)->activeStateName();
    }
    static bool waitForState(huxCDRomCopyController &controller, const QString &state);

    QTemporaryDir m_work;
    QString m_imports;
    QString m_remote;
};

// a drive report as the device watcher makes it
class DriveReportingController : public huxCDRomCopyController
{
public:
    using huxCDRomCopyController::onDriveAdded;
};

using Trigger = void (huxCDRomCopyController::*)();
Q_DECLARE_METATYPE(Trigger)

namespace {
const QStringList states = { "default",       "driveNotReady", "driveReady",      "copyReady",
                             "copying",       "copySuccess",   "copyCancelled",   "copyError",
                             "notDicomError", "noDiscError",   "noSpaceLeftError" };
using C = huxCDRomCopyController;
const QList<QPair<const char *, Trigger>> triggers = {
    { "resetState", &C::resetState },
    { "cdInserted", &C::cdInserted },
    { "noDisk", &C::noDisk },
    { "cdOpen", &C::cdOpen },
    { "cdReady", &C::cdReady },
    { "copyReady", &C::copyReady },
    { "startCopy", &C::startCopy },
    { "copySuccess", &C::copySuccess },
    { "notDicomError", &C::notDicomError },
    { "noSpaceLeftError", &C::noSpaceLeftError },
    { "cancelCopy", &C::cancelCopy },
    { "copyError", &C::copyError },
};
// the way from "default" to each state
const QHash<QString, QList<Trigger>> paths = {
    { "default", {} },
    { "driveNotReady", { &C::cdInserted } },
    { "driveReady", { &C::cdInserted, &C::cdReady } },
    { "copyReady", { &C::copyReady } },
    { "copying", { &C::startCopy } },
    { "copySuccess", { &C::startCopy, &C::copySuccess } },
    { "copyCancelled", { &C::startCopy, &C::cancelCopy } },
    { "copyError", { &C::startCopy, &C::copyError } },
    { "notDicomError", { &C::notDicomError } },
    { "noDiscError", { &C::noDisk } },
    { "noSpaceLeftError", { &C::cdInserted, &C::noSpaceLeftError } },
};
// every transition; any other trigger leaves the state as it is
const QHash<QString, QHash<QString, QString>> table = {
    { "default",
      { { "cdInserted", "driveNotReady" },
        { "cdReady", "driveNotReady" },
        { "startCopy", "copying" },
        { "noDisk", "noDiscError" },
        { "notDicomError", "notDicomError" },
        { "copyReady", "copyReady" } } },
    { "driveNotReady",
      { { "cdReady", "driveReady" },
        { "noDisk", "noDiscError" },
        { "resetState", "default" },
        { "cdOpen", "default" },
        { "copyReady", "copyReady" },
        { "notDicomError", "notDicomError" },
        { "noSpaceLeftError", "noSpaceLeftError" } } },
    { "driveReady",
      { { "noSpaceLeftError", "noSpaceLeftError" },
        { "notDicomError", "notDicomError" },
        { "copyReady", "copyReady" },
        { "noDisk", "noDiscError" } } },
    { "copyReady",
      { { "startCopy", "copying" },
        { "cdOpen", "default" },
        { "noDisk", "default" },
        { "resetState", "default" } } },
    { "copying",
      { { "cancelCopy", "copyCancelled" },
        { "copyError", "copyError" },
        { "copySuccess", "copySuccess" } } },
    { "copyError", { { "resetState", "default" }, { "cdInserted", "driveNotReady" } } },
    { "noSpaceLeftError",
      { { "resetState", "default" },
        { "cdInserted", "driveNotReady" },
        { "cdOpen", "default" },
        { "cdReady", "driveReady" } } },
    { "noDiscError",
      { { "resetState", "default" },
        { "cdInserted", "driveNotReady" },
        { "cdOpen", "default" },
        { "cdReady", "driveReady" },
        { "copyReady", "copyReady" } } },
    { "notDicomError",
      { { "resetState", "default" },
        { "cdInserted", "driveNotReady" },
        { "cdReady", "driveNotReady" },
        { "cdOpen", "default" },
        { "copyReady", "copyReady" } } },
    { "copyCancelled", { { "resetState", "default" }, { "cdInserted", "driveNotReady" } } },
    { "copySuccess",
      { { "resetState", "default" },
        { "cdInserted", "driveNotReady" },
        { "cdOpen", "default" },
        { "copyReady", "copyReady" } } },
};
} // namespace

bool tst_huxCDRomCopyController::waitForState(huxCDRomCopyController &controller,
                                              const QString &state)
{
    QDeadlineTimer deadline(30000);
    while (stateOf(controller) != state && !deadline.hasExpired())
        QTest::qWait(10);
    if (stateOf(controller) != state)
        qWarning() << "state" << stateOf(controller) << "instead of" << state;
    return stateOf(controller) == state;
}

void tst_huxCDRomCopyController::init()
{
    // a drive that does not exist: the status watcher reports nothing
    huxSettingsManager *settings = huxSettingsManager::instance();
    m_imports =
        m_work.filePath(QStringLiteral("imports%1").arg(QDateTime::currentMSecsSinceEpoch()));
    m_remote = m_work.filePath(QStringLiteral("remote"));
    QDir().mkpath(m_remote);
    settings->setValue(huxSettings::CDRom::drivePath, m_work.filePath("noDrive"));
    settings->setValue(huxSettings::CDRom::copyLocation, m_imports);
    settings->setValue(huxSettings::CDRom::copyRemoteLocation, QString());
    settings->setValue(huxSettings::CDRom::retentionTime, 0);
    settings->setValue(huxSettings::CDRom::senderCheckInterval, 1);
}

void tst_huxCDRomCopyController::transitions_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<Trigger>("trigger");
    QTest::addColumn<QString>("target");
    for (const QString &source : states) {
        for (const auto &trigger : triggers) {
            const QString target = table.value(source).value(QLatin1String(trigger.first), source);
            QTest::addRow("%s --%s-> %s", qPrintable(source), trigger.first, qPrintable(target))
                << source << trigger.second << target;
        }
    }
}

void tst_huxCDRomCopyController::transitions()
{
    QFETCH(QString, source);
    QFETCH(Trigger, trigger);
    QFETCH(QString, target);
    huxCDRomCopyController controller;
    QVERIFY(waitForState(controller, QStringLiteral("default")));
    for (Trigger step : paths.value(source))
        (controller.*step)();
    QCOMPARE(stateOf(controller), source);
    (controller.*trigger)();
    QCOMPARE(stateOf(controller), target);
}

void tst_huxCDRomCopyController::importsAFolderAndMirrorsIt()
{
    huxSettingsManager::instance()->setValue(huxSettings::CDRom::copyRemoteLocation, m_remote);
    const QString disc = m_work.filePath(QStringLiteral("folderDisc"));
    QVERIFY(huxDiscFixture::makeDicomTree(disc, 4));

    huxCDRomCopyController controller;
    QVERIFY(controller.initialize());
    QVERIFY(waitForState(controller, QStringLiteral("default")));
    QSignalSpy errors(&controller, &huxCDRomCopyController::errorStateActive);
    controller.onImportFolder(m_work.path()); // no DICOMDIR there
    QCOMPARE(stateOf(controller), QStringLiteral("notDicomError"));
    QCOMPARE(errors.value(0).value(0).toString(), QStringLiteral("No DICOMDIR found"));

    QSignalSpy progress(&controller, &huxCDRomCopyController::copyProgress);
    controller.onImportFolder(disc);
    QCOMPARE(stateOf(controller), QStringLiteral("copyReady"));
    controller.copy();
    QVERIFY(waitForState(controller, QStringLiteral("copySuccess")));
    QCOMPARE(progress.count(), 4);
    QCOMPARE(progress.last().value(0).toInt(), 100);

    // the remote sender mirrors the import and removes it locally
    const QString mirror = m_remote + QLatin1Char('/')
        + huxFileSystemHelper::sanitizeFilename(QHostInfo::localHostName(), QStringLiteral("_"));
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_imports).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot),
                             30000);
    const QStringList mirrored = QDir(mirror).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(mirrored.size(), 1);
    QVERIFY(QFileInfo::exists(mirror + QLatin1Char('/') + mirrored.first()
                              + QStringLiteral("/IMAGES/S1/IM4")));
    QVERIFY(!QFileInfo::exists(mirror + QLatin1Char('/') + mirrored.first()
                               + QStringLiteral("/wbqCdRomLockFile")));
}

void tst_huxCDRomCopyController::mountedDisc_data()
{
    QTest::addColumn<QString>("disc");
    QTest::addColumn<bool>("smallImportVolume");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("error");
    QTest::newRow("DICOM disc") << "dicom" << false << "copySuccess"
                                << "";
    QTest::newRow("not a DICOM disc") << "plain" << false << "notDicomError"
                                      << "Not a Dicom CD";
    QTest::newRow("no room for the disc") << "dicom" << true << "noSpaceLeftError"
                                          << "Insufficient space";
    QTest::newRow("reference out of the disc") << "traversal" << false << "copyError"
                                               << "Cannot copy the CD";
    // only the DICOMDIR and the files it references count, not the rest of the disc
    QTest::newRow("unreferenced data beyond the import volume")
        << "unreferenced" << true << "copySuccess"
        << "";
    QTest::newRow("damaged DICOMDIR") << "damaged" << false << "notDicomError"
                                      << "Not a Dicom CD";
}

void tst_huxCDRomCopyController::mountedDisc()
{
    QFETCH(QString, disc);
    QFETCH(bool, smallImportVolume);
    QFETCH(QString, state);
    QFETCH(QString, error);
    if (!huxDiscFixture::canMount())
        QSKIP(qPrintable(huxDiscFixture::cannotMountReason()));

    const QString content =
        m_work.filePath(QStringLiteral("content-") + QString::fromLatin1(QTest::currentDataTag()));
    if (disc == QLatin1String("plain")) {
        QVERIFY(QDir().mkpath(content + QStringLiteral("/photos")));
        QFile file(content + QStringLiteral("/photos/holiday.jpg"));
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (disc == QLatin1String("unreferenced")) {
        // 20 small images and 3 MB the DICOMDIR does not reference
        QVERIFY(huxDiscFixture::makeDicomTree(content, 20, 16));
        QFile extra(content + QStringLiteral("/VIDEO.MPG"));
        QVERIFY(extra.open(QIODevice::WriteOnly));
        QVERIFY(extra.write(QByteArray(3 << 20, 'v')) == 3 << 20);
    } else {
        // 20 images of about 300 kB: more than the small import volume holds
        QVERIFY(huxDiscFixture::makeDicomTree(content, 20, 320));
        if (disc == QLatin1String("traversal"))
            QVERIFY(huxDiscFixture::replaceReferencedFile(content + QStringLiteral("/DICOMDIR"),
                                                          QStringLiteral("IMAGES\\S1\\IM9"),
                                                          QStringLiteral("..\\..\\ETC\\PWD")));
        if (disc == QLatin1String("damaged")) {
            // the length of the patient record's type raised by 0x100
            QFile dicomDir(content + QStringLiteral("/DICOMDIR"));
            QVERIFY(dicomDir.open(QIODevice::ReadWrite));
            QByteArray bytes = dicomDir.readAll();
            const int recordType = bytes.indexOf("PATIENT ");
            QVERIFY(recordType > 0);
            bytes[recordType - 1] = char(bytes.at(recordType - 1) + 1);
            QVERIFY(dicomDir.seek(0) && dicomDir.write(bytes) == bytes.size());
        }
    }
    huxDiscFixture::Mount importVolume;
    if (smallImportVolume) {
        QVERIFY(importVolume.mountTmpfs(QStringLiteral("1m")));
        huxSettingsManager::instance()->setValue(huxSettings::CDRom::copyLocation,
                                                 importVolume.mountPoint());
    }

    huxDiscFixture::Mount image;
    huxCDRomCopyController controller;
    QVERIFY(controller.initialize());
    QVERIFY(waitForState(controller, QStringLiteral("default")));
    QSignalSpy errors(&controller, &huxCDRomCopyController::errorStateActive);
    // the mount point is the drive: watch it before the disc arrives
    const QString mountPoint =
        m_work.filePath(QStringLiteral("drive-") + QString::fromLatin1(QTest::currentDataTag()));
    controller.setCurrentDrive(mountPoint);
    // as the host does when it learns of a disc: the machine waits for the drive
    emit controller.cdInserted();
    QCOMPARE(stateOf(controller), QStringLiteral("driveNotReady"));
    QVERIFY(image.mountImage(content, huxDiscFixture::Mount::Ext2));
    // the fixture mounted it elsewhere: a bind mount makes the drive's folder
    QVERIFY(QDir().mkpath(mountPoint));
    QVERIFY(huxDiscFixture::run("mount", { "--bind", image.mountPoint(), mountPoint }));
    const bool copies =
        state == QLatin1String("copySuccess") || state == QLatin1String("copyError");
    QVERIFY(waitForState(controller, copies ? QStringLiteral("copyReady") : state));
    if (copies) {
        controller.copy();
        QVERIFY(waitForState(controller, state));
    }
    if (!error.isEmpty())
        QCOMPARE(errors.value(0).value(0).toString(), error);
    const QString importFolder = smallImportVolume ? importVolume.mountPoint() : m_imports;
    const QStringList imports = QDir(importFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (state == QLatin1String("copySuccess")) {
        QCOMPARE(imports.size(), 1);
        QVERIFY(QFileInfo::exists(importFolder + '/' + imports.first()
                                  + QStringLiteral("/IMAGES/S1/IM20")));
    } else {
        QVERIFY(imports.isEmpty()); // nothing copied, or the partial import removed
    }
    QVERIFY(huxDiscFixture::run("umount", { mountPoint }));
}

void tst_huxCDRomCopyController::linkedDicomDirIsNoDicomDir()
{
    // a folder whose DICOMDIR is a link to the DICOMDIR of another tree
    const QString other = m_work.filePath(QStringLiteral("otherTree"));
    QVERIFY(huxDiscFixture::makeDicomTree(other, 1, 16));
    const QString folder = m_work.filePath(QStringLiteral("linkedDicomDir"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QFile::link(other + QStringLiteral("/DICOMDIR"), folder + QStringLiteral("/DICOMDIR")));

    huxCDRomCopyController controller;
    QVERIFY(waitForState(controller, QStringLiteral("default")));
    QSignalSpy errors(&controller, &huxCDRomCopyController::errorStateActive);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("contains no DICOMDIR"));
    controller.onImportFolder(folder);
    QCOMPARE(stateOf(controller), QStringLiteral("notDicomError"));
    QCOMPARE(errors.value(0).value(0).toString(), QStringLiteral("No DICOMDIR found"));
}

void tst_huxCDRomCopyController::cancelDoesNotWaitForADiscThatHangs()
{
    // an image that is a pipe: opening it to read would wait for a writer
    const QString disc = m_work.filePath(QStringLiteral("pipeDisc"));
    QVERIFY(huxDiscFixture::makeDicomTree(disc, 3, 16));
    const QString pipe = disc + QStringLiteral("/IMAGES/S1/IM1");
    QVERIFY(QFile::remove(pipe));
    QVERIFY(huxDiscFixture::run(QStringLiteral("mkfifo"), { pipe }));
    // should the copy block after all, a writer lets it go after 12 s
    std::atomic<bool> done { false };
    std::thread release([pipe, &done] {
        const QDeadlineTimer patience(12000);
        while (!patience.hasExpired() && !done)
            QThread::msleep(50);
        const QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired() && !done) {
            const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                ::close(fd);
                return;
            }
            QThread::msleep(100);
        }
    });

    QElapsedTimer elapsed;
    {
        huxCDRomCopyController controller;
        QVERIFY(waitForState(controller, QStringLiteral("default")));
        controller.onImportFolder(disc);
        QCOMPARE(stateOf(controller), QStringLiteral("copyReady"));
        controller.copy();
        // give the copy the time to reach the pipe: by then it has failed on it or is still at it
        const bool leftCopying =
            QTest::qWaitFor([&] { return stateOf(controller) != QLatin1String("copying"); }, 3000);
        Q_UNUSED(leftCopying)
        elapsed.start();
        controller.cancel();
        // the copy stops (cancelled or failed on the pipe) within the bounded wait
        QVERIFY(elapsed.elapsed() < 7000);
        QVERIFY(stateOf(controller) == QLatin1String("copyCancelled")
                || stateOf(controller) == QLatin1String("copyError"));
    }
    QVERIFY(elapsed.elapsed() < 10000); // the controller's destruction does not wait either
    done = true;
    release.join();
    QVERIFY(QDir(m_imports).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
}

void tst_huxCDRomCopyController::discCheckNeverReadsTheDiscInTheHostsThread()
{
    using huxDiscFixture::StallingMount;
    if (!StallingMount::isAvailable())
        QSKIP(qPrintable(StallingMount::unavailableReason()));
    const QString content = m_work.filePath(QStringLiteral("scratchedDisc"));
    QVERIFY(huxDiscFixture::makeDicomTree(content, 3, 16));
    StallingMount disc;
    QVERIFY(disc.start(content, StallingMount::Reads, 3));

    DriveReportingController controller;
    QVERIFY(waitForState(controller, QStringLiteral("default")));
    controller.setCurrentDrive(disc.mountPoint());
    QSignalSpy ejections(&controller, &huxCDRomCopyController::requestEjection);
    // the reading time-out, shortened: a disc that gives no answer in time is ejected
    huxCDRomCopyControllerPrivate::get(&controller)->readingTimer.setInterval(300);
    QVERIFY(disc.stall());
    QElapsedTimer elapsed;
    elapsed.start();
    controller.onDriveAdded(disc.mountPoint());
    QVERIFY2(
        elapsed.elapsed() < 100,
        qPrintable(QStringLiteral("the disc check held the host %1 ms").arg(elapsed.elapsed())));
    QVERIFY(disc.waitForStalled(QStringLiteral("read /DICOMDIR")));
    QTRY_COMPARE(ejections.count(), 1);
    QCOMPARE(ejections.first().value(0).toString(), disc.mountPoint());
    QCOMPARE(stateOf(controller), QStringLiteral("default"));
    // the answer, when it comes at last, still counts
    disc.release();
    QVERIFY(waitForState(controller, QStringLiteral("copyReady")));
}

void tst_huxCDRomCopyController::driveReportDuringACopyNeverAsksForAnEjection()
{
    const QString disc = m_work.filePath(QStringLiteral("reportedDisc"));
    QVERIFY(huxDiscFixture::makeDicomTree(disc, 1, 16));
    DriveReportingController controller;
    QVERIFY(waitForState(controller, QStringLiteral("default")));
    controller.setCurrentDrive(disc);
    emit controller.startCopy();
    QCOMPARE(stateOf(controller), QStringLiteral("copying"));
    huxCDRomCopyControllerPrivate *d = huxCDRomCopyControllerPrivate::get(&controller);
    QSignalSpy ejections(&controller, &huxCDRomCopyController::requestEjection);
    // the drive is reported again while the copy reads it: however slow the
    // check of its DICOMDIR, its reading time-out never asks to eject the disc
    controller.onDriveAdded(disc);
    QVERIFY(!d->readingTimer.isActive());
    QVERIFY(QTest::qWaitFor([&] { return !d->checkRunning; }, 30000));
    QCOMPARE(ejections.count(), 0);
    QCOMPARE(stateOf(controller), QStringLiteral("copying"));
}

void tst_huxCDRomCopyController::aShareThatStopsAnsweringNeverHoldsTheHost_data()
{
    QTest::addColumn<bool>("stopsBeforeTheController");
    QTest::newRow("share gone when the controller is made") << true;
    QTest::newRow("share gone while the controller runs") << false;
}

void tst_huxCDRomCopyController::aShareThatStopsAnsweringNeverHoldsTheHost()
{
    QFETCH(bool, stopsBeforeTheController);
    using huxDiscFixture::StallingMount;
    if (!StallingMount::isAvailable())
        QSKIP(qPrintable(StallingMount::unavailableReason()));
    const QString content = m_work.filePath(QStringLiteral("shareContent"));
    QVERIFY(QDir().mkpath(content));
    StallingMount share;
    QVERIFY(share.start(content, StallingMount::Everything, 5));
    huxSettingsManager::instance()->setValue(huxSettings::CDRom::copyRemoteLocation,
                                             share.mountPoint());
    if (stopsBeforeTheController)
        QVERIFY(share.stall());

    QElapsedTimer elapsed;
    elapsed.start();
    auto controller = std::make_unique<huxCDRomCopyController>();
    QVERIFY2(elapsed.elapsed() < 100,
             qPrintable(QStringLiteral("construction took %1 ms").arg(elapsed.elapsed())));
    QVERIFY(share.stall());
    huxCDRomCopyControllerPrivate *d = huxCDRomCopyControllerPrivate::get(controller.get());
    const QPointer<QThread> senderThread = d->senderThread;
    const QPointer<QThread> watcherThread = d->statusWatcherThread;
    // and a drive whose status query does not return either
    std::atomic<bool> querying { false };
    std::atomic<bool> driveAnswers { false };
    huxCDRomStatusWatcher *watcher = d->statusWatcher;
    QMetaObject::invokeMethod(
        watcher,
        [&, watcher] {
            huxCDRomStatusWatcherPrivate::get(watcher)->queryMediaStatus = [&](const QString &) {
                querying = true;
                const QDeadlineTimer deadline(10000);
                while (!driveAnswers && !deadline.hasExpired())
                    QThread::msleep(10);
                return huxCDRomStatusWatcher::MediaStatusError;
            };
        },
        Qt::BlockingQueuedConnection);
    // the sender's first pass waits on the share, the watcher's first poll on the drive
    QVERIFY(share.waitForStalled());
    QTRY_VERIFY(querying);

    // each is waited for briefly, then left to end on its own
    QTest::ignoreMessage(QtWarningMsg,
                         "The remote sender thread does not stop; leaving it to end on its own");
    QTest::ignoreMessage(QtWarningMsg,
                         "The status watcher thread does not stop; leaving it to end on its own");
    elapsed.restart();
    controller.reset();
    QVERIFY2(elapsed.elapsed() < 100,
             qPrintable(QStringLiteral("destruction took %1 ms").arg(elapsed.elapsed())));
    share.release();
    driveAnswers = true;
    // both threads end on their own once their calls return, and are deleted
    QTRY_VERIFY_WITH_TIMEOUT(senderThread.isNull() && watcherThread.isNull(), 15000);
}

void tst_huxCDRomCopyController::aCleanUpStuckOnTheShareNeverHoldsTheApplication()
{
    using huxDiscFixture::StallingMount;
    if (!StallingMount::isAvailable())
        QSKIP(qPrintable(StallingMount::unavailableReason()));
    const QString content = m_work.filePath(QStringLiteral("cleanupShare"));
    QVERIFY(QDir().mkpath(content));
    StallingMount share;
    QVERIFY(share.start(content, StallingMount::Everything, 5));
    huxSettingsManager *settings = huxSettingsManager::instance();
    settings->setValue(huxSettings::CDRom::copyRemoteLocation, share.mountPoint());
    settings->setValue(huxSettings::CDRom::retentionTime, 1);
    // the sender stays off the share: only the clean-up asks it
    settings->setValue(huxSettings::CDRom::senderCheckInterval, 3600);
    // an import past its retention: the clean-up asks the share for its mirror
    const QString import =
        m_imports + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithBraces);
    QVERIFY(QDir().mkpath(import));
    QFile dicomDir(import + QStringLiteral("/DICOMDIR"));
    QVERIFY(dicomDir.open(QIODevice::WriteOnly) && dicomDir.write("dicomdir") == 8);
    dicomDir.close();
    QTRY_VERIFY_WITH_TIMEOUT(
        QFileInfo(import).metadataChangeTime().secsTo(QDateTime::currentDateTime()) >= 2, 10000);

    auto controller = std::make_unique<huxCDRomCopyController>();
    const QSharedPointer<QAtomicInt> cleanupRunning =
        huxCDRomCopyControllerPrivate::get(controller.get())->cleanupRunning;
    QVERIFY(share.stall());
    QVERIFY(controller->initialize());
    QVERIFY(share.waitForStalled());
    QCOMPARE(cleanupRunning->loadAcquire(), 1);

    // the application waits for Qt's global pool when it ends: nothing of ours is in it
    QVERIFY(QThreadPool::globalInstance()->waitForDone(100));
    QElapsedTimer elapsed;
    elapsed.start();
    controller.reset();
    QVERIFY2(elapsed.elapsed() < 100,
             qPrintable(QStringLiteral("destruction took %1 ms").arg(elapsed.elapsed())));
    QCOMPARE(cleanupRunning->loadAcquire(), 1);
    // the clean-up ends on its own once the share answers again
    share.release();
    QTRY_COMPARE_WITH_TIMEOUT(cleanupRunning->loadAcquire(), 0, 15000);
}

HUX_MOUNTING_TEST_MAIN(tst_huxCDRomCopyController)
#include "tst_huxCDRomCopyController.moc"
