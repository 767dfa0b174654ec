#include "huxCDRomCopyController.h"
#include "huxCDRomCopyController_p.h"
#include "huxCDRomCopyWorker.h"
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
    void folderWithADicomDirCutShortIsNeverImported();
    void cancelDoesNotWaitForADiscThatHangs();
    void discCheckNeverReadsTheDiscInTheHostsThread();
    void hostCallsNeverWaitForAHungDisc_data();
    void hostCallsNeverWaitForAHungDisc();
    void aHungDiscIsCheckedOncePerFileSystem_data();
    void aHungDiscIsCheckedOncePerFileSystem();
    void cancelOrDestructionLeavesAHungCopyBehind_data();
    void cancelOrDestructionLeavesAHungCopyBehind();
    void copyRetriesOnAHungImageHoldOneCopy_data();
    void copyRetriesOnAHungImageHoldOneCopy();
    void hostEndsWhileItsCopyHangs();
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
    // Cuts the DICOMDIR of a tree made under folder short between two of its
    // records, before the fourth; the warning the parser then logs
    static bool cutDicomDirShort(const QString &folder, QString &warning);
    // mirrors a DICOM tree of three small images, made once under name, on disc
    bool startDisc(huxDiscFixture::StallingMount &disc, const QString &name, int stall);

    QTemporaryDir m_work;
    QString m_imports;
    QString m_remote;
};

// a drive report as the device watcher makes it, and a disc check as a drive
// report starts it
class DriveReportingController : public huxCDRomCopyController
{
public:
    using huxCDRomCopyController::checkCurrentDrive;
    using huxCDRomCopyController::onDriveAdded;
};

namespace {
// How long a disc that hangs holds a request (unless the test lets it go
// earlier): a host call that waits for the disc takes that long.
constexpr int discHoldSeconds = 20;
// A host call takes a few milliseconds, cancel() and the destructor 100 ms at
// most by design: ten times that tells a call that waited for the disc from
// one that did not, on a loaded machine too.
constexpr qint64 hostCallBoundMs = 1000;

// Times the host's calls and checks each against the bound; the figures are
// logged, so that a run shows what each call took.
class HostCallClock
{
public:
    template<typename Call> bool time(const char *name, Call call)
    {
        QElapsedTimer clock;
        clock.start();
        call();
        const qint64 tookMs = clock.elapsed();
        qInfo("%s returned in %lld ms", name, tookMs);
        if (tookMs < hostCallBoundMs)
            return true;
        qWarning("%s held the host %lld ms: it waited for the disc", name, tookMs);
        return false;
    }
};

// the threads of this process
int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task"))
        .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
        .size();
}

// n different spellings of one folder: absolute and relative to the working
// folder, with doubled slashes, "." and ".." components and trailing slashes
QStringList spellingsOf(const QString &folder, int n)
{
    const QString parent = QFileInfo(folder).path();
    const QString name = QFileInfo(folder).fileName();
    const QString relative = QDir::current().relativeFilePath(folder);
    const QStringList bases = { folder,
                                relative,
                                QStringLiteral("./") + relative,
                                parent + QStringLiteral("//") + name,
                                parent + QStringLiteral("/./") + name,
                                folder + QStringLiteral("/../") + name };
    QStringList spellings;
    for (int i = 0; spellings.size() < n; ++i) {
        const QString spelling = bases.at(i % bases.size())
            + QStringLiteral("/.").repeated(i / bases.size())
            + (i % 2 ? QStringLiteral("/") : QString());
        if (!spellings.contains(spelling))
            spellings.append(spelling);
    }
    return spellings;
}
} // namespace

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

bool tst_huxCDRomCopyController::startDisc(huxDiscFixture::StallingMount &disc, const QString &name,
                                           int stall)
{
    const QString content = m_work.filePath(name);
    return (QFileInfo::exists(content) || huxDiscFixture::makeDicomTree(content, 3, 16))
        && disc.start(content, huxDiscFixture::StallingMount::Stall(stall), discHoldSeconds);
}

bool tst_huxCDRomCopyController::cutDicomDirShort(const QString &folder, QString &warning)
{
    QFile dicomDir(folder + QStringLiteral("/DICOMDIR"));
    if (!dicomDir.open(QIODevice::ReadWrite))
        return false;
    // the fourth record's item: its tag, (fffe,e000), in little endian
    const QByteArray contents = dicomDir.readAll();
    const QByteArray item("\xfe\xff\x00\xe0", 4);
    int cut = -1;
    for (int record = 0; record < 4; ++record)
        cut = contents.indexOf(item, cut + 1);
    if (cut <= 0 || !dicomDir.resize(cut))
        return false;
    warning = QStringLiteral("the file ends at byte %1 inside a sequence or item").arg(cut);
    return true;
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
    QVERIFY(waitForState(controller, QStringLiteral("notDicomError")));
    QCOMPARE(errors.value(0).value(0).toString(), QStringLiteral("No DICOMDIR found"));

    QSignalSpy progress(&controller, &huxCDRomCopyController::copyProgress);
    controller.onImportFolder(disc);
    QVERIFY(waitForState(controller, QStringLiteral("copyReady")));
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
    // the records before the cut would import as a smaller disc
    QTest::newRow("DICOMDIR cut short between two records") << "cut" << false << "notDicomError"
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
        if (disc == QLatin1String("cut")) {
            QString warning;
            QVERIFY(cutDicomDirShort(content, warning));
            // the check says why the disc is no DICOM disc
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        }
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
    QVERIFY(waitForState(controller, QStringLiteral("notDicomError")));
    QCOMPARE(errors.value(0).value(0).toString(), QStringLiteral("No DICOMDIR found"));
}

// A folder's check only finds the DICOMDIR; the copy reads it, refuses it
// and leaves nothing behind.
void tst_huxCDRomCopyController::folderWithADicomDirCutShortIsNeverImported()
{
    const QString folder = m_work.filePath(QStringLiteral("cutFolder"));
    QVERIFY(huxDiscFixture::makeDicomTree(folder, 6, 16, 3));
    QString warning;
    QVERIFY(cutDicomDirShort(folder, warning));

    huxCDRomCopyController controller;
    QVERIFY(controller.initialize());
    QVERIFY(waitForState(controller, QStringLiteral("default")));
    QSignalSpy errors(&controller, &huxCDRomCopyController::errorStateActive);
    QSignalSpy successes(&controller, &huxCDRomCopyController::copySuccess);
    controller.onImportFolder(folder);
    QVERIFY(waitForState(controller, QStringLiteral("copyReady")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No files found in dicomdir"));
    controller.copy();
    QVERIFY(waitForState(controller, QStringLiteral("copyError")));
    QCOMPARE(errors.value(0).value(0).toString(), QStringLiteral("Cannot copy the CD"));
    QCOMPARE(successes.count(), 0);
    QVERIFY(QDir(m_imports).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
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
        QVERIFY(waitForState(controller, QStringLiteral("copyReady")));
        controller.copy();
        // give the copy the time to reach the pipe: by then it has failed on it or is still at it
        const bool leftCopying =
            QTest::qWaitFor([&] { return stateOf(controller) != QLatin1String("copying"); }, 3000);
        Q_UNUSED(leftCopying)
        elapsed.start();
        controller.cancel();
        // the copy stops (cancelled or failed on the pipe), or is left to end on its own
        QVERIFY2(elapsed.elapsed() < hostCallBoundMs,
                 qPrintable(QString::number(elapsed.elapsed())));
        QVERIFY(stateOf(controller) == QLatin1String("copyCancelled")
                || stateOf(controller) == QLatin1String("copyError"));
    }
    // the controller's destruction does not wait either
    QVERIFY2(elapsed.elapsed() < 2 * hostCallBoundMs,
             qPrintable(QString::number(elapsed.elapsed())));
    // the partial import goes once the copy has ended
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_imports).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot),
                             40000);
    done = true;
    release.join();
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
    HostCallClock host;
    QVERIFY(host.time("onDriveAdded", [&] { controller.onDriveAdded(disc.mountPoint()); }));
    QVERIFY(disc.waitForStalled(QStringLiteral("read /DICOMDIR")));
    QTRY_COMPARE(ejections.count(), 1);
    QCOMPARE(ejections.first().value(0).toString(), disc.mountPoint());
    QCOMPARE(stateOf(controller), QStringLiteral("default"));
    // the answer, when it comes at last, still counts
    disc.release();
    QVERIFY(waitForState(controller, QStringLiteral("copyReady")));
}

void tst_huxCDRomCopyController::hostCallsNeverWaitForAHungDisc_data()
{
    using huxDiscFixture::StallingMount;
    QTest::addColumn<int>("stall");
    QTest::addColumn<QString>("stalledRequest");
    QTest::addColumn<bool>("ejected");
    QTest::addColumn<QString>("state");
    const struct
    {
        const char *name;
        StallingMount::Stall stall;
        const char *request;
    } discs[] = {
        // a scratched directory sector
        { "listing hangs", StallingMount::Listings, "readdir /" },
        // a scratched DICOMDIR
        { "reads hang", StallingMount::Reads, "read /DICOMDIR" },
        { "every request hangs", StallingMount::Everything, "" },
    };
    for (const auto &disc : discs) {
        QTest::addRow("%s, then answers", disc.name)
            << int(disc.stall) << disc.request << false << "copyReady";
        QTest::addRow("%s, then ejected", disc.name)
            << int(disc.stall) << disc.request << true << "notDicomError";
    }
}

void tst_huxCDRomCopyController::hostCallsNeverWaitForAHungDisc()
{
    QFETCH(int, stall);
    QFETCH(QString, stalledRequest);
    QFETCH(bool, ejected);
    QFETCH(QString, state);
    using huxDiscFixture::StallingMount;
    if (!StallingMount::isAvailable())
        QSKIP(qPrintable(StallingMount::unavailableReason()));
    StallingMount disc;
    QVERIFY(startDisc(disc, QStringLiteral("hungDisc"), stall));
    // the drive the controller watches from its start
    huxSettingsManager::instance()->setValue(huxSettings::CDRom::drivePath, disc.mountPoint());
    QVERIFY(disc.stall());

    HostCallClock host;
    std::unique_ptr<DriveReportingController> controller;
    QVERIFY(host.time("constructor", [&] { controller.reset(new DriveReportingController); }));
    QVERIFY(waitForState(*controller, QStringLiteral("default")));
    huxCDRomCopyControllerPrivate *d = huxCDRomCopyControllerPrivate::get(controller.get());
    // the listing and reading time-outs, shortened
    d->listingTimer.setInterval(300);
    d->readingTimer.setInterval(300);
    QSignalSpy ejections(controller.get(), &huxCDRomCopyController::requestEjection);
    QSignalSpy errors(controller.get(), &huxCDRomCopyController::errorStateActive);

    QVERIFY(host.time("onDriveAdded", [&] { controller->onDriveAdded(disc.mountPoint()); }));
    QVERIFY(disc.waitForStalled(stalledRequest));
    // the time-outs still fire: the host is asked to eject the disc
    QTRY_VERIFY(ejections.count() >= 1);
    QCOMPARE(ejections.first().value(0).toString(), disc.mountPoint());
    QVERIFY(host.time("checkCurrentDrive", [&] { controller->checkCurrentDrive(); }));
    QVERIFY(host.time("onImportFolder", [&] { controller->onImportFolder(disc.mountPoint()); }));
    QVERIFY(host.time("setCurrentDrive", [&] { controller->setCurrentDrive(disc.mountPoint()); }));
    QVERIFY(host.time("onDriveAdded again", [&] { controller->onDriveAdded(disc.mountPoint()); }));
    QVERIFY(host.time("cancel", [&] { controller->cancel(); }));
    QCOMPARE(stateOf(*controller), QStringLiteral("default"));

    // the disc answers at last, or goes away: the newest check's outcome counts
    if (ejected)
        QVERIFY(disc.eject());
    else
        disc.release();
    QVERIFY(waitForState(*controller, state));
    if (ejected)
        QCOMPARE(errors.last().value(0).toString(), QStringLiteral("Not a Dicom CD"));
    QVERIFY(disc.stall());
    QVERIFY(host.time("destructor", [&] { controller.reset(); }));
}

void tst_huxCDRomCopyController::aHungDiscIsCheckedOncePerFileSystem_data()
{
    using huxDiscFixture::StallingMount;
    QTest::addColumn<int>("stall");
    // the drive reported again and again, or a folder of it imported by many spellings
    QTest::addColumn<bool>("asFolder");
    // what the newest request asks for, relative to the disc's root
    QTest::addColumn<QString>("newest");
    QTest::addColumn<QString>("state");
    QTest::newRow("drive reported again, its DICOMDIR unread")
        << int(StallingMount::Reads) << false << ""
        << "copyReady";
    QTest::newRow("folder spelled 50 ways, its listing hangs")
        << int(StallingMount::Listings) << true << ""
        << "copyReady";
    QTest::newRow("folder spelled 50 ways, every request hangs")
        << int(StallingMount::Everything) << true << ""
        << "copyReady";
    QTest::newRow("folder spelled 50 ways, then another folder of the disc")
        << int(StallingMount::Listings) << true << "IMAGES"
        << "notDicomError";
}

void tst_huxCDRomCopyController::aHungDiscIsCheckedOncePerFileSystem()
{
    QFETCH(int, stall);
    QFETCH(bool, asFolder);
    QFETCH(QString, newest);
    QFETCH(QString, state);
    using huxDiscFixture::StallingMount;
    if (!StallingMount::isAvailable())
        QSKIP(qPrintable(StallingMount::unavailableReason()));
    StallingMount disc;
    QVERIFY(startDisc(disc, QStringLiteral("onceChecked"), stall));
    const QStringList spellings = spellingsOf(disc.mountPoint(), 50);
    QCOMPARE(spellings.size(), 50);
    DriveReportingController controller;
    QVERIFY(waitForState(controller, QStringLiteral("default")));
    if (!asFolder)
        controller.setCurrentDrive(disc.mountPoint());
    QSignalSpy ready(&controller, &huxCDRomCopyController::copyReadyStateActive);
    const int threadsBefore = threadCount();
    QVERIFY(disc.stall());

    // the disc is asked for again and again while it does not answer
    HostCallClock host;
    if (asFolder) {
        QVERIFY(host.time("50 onImportFolder", [&] {
            for (const QString &spelling : spellings)
                controller.onImportFolder(spelling);
        }));
        QVERIFY(disc.waitForStalled());
        if (!newest.isEmpty())
            controller.onImportFolder(disc.mountPoint() + QLatin1Char('/') + newest);
    } else {
        controller.onDriveAdded(disc.mountPoint());
        QVERIFY(disc.waitForStalled(QStringLiteral("read /DICOMDIR")));
        QVERIFY(host.time("50 drive reports", [&] {
            for (int i = 0; i < 25; ++i) {
                controller.onDriveAdded(disc.mountPoint());
                controller.checkCurrentDrive();
            }
        }));
    }
    const int threadsAfter = threadCount();
    QVERIFY2(threadsAfter <= threadsBefore + 2,
             qPrintable(QStringLiteral("%1 threads before the checks, %2 after")
                            .arg(threadsBefore)
                            .arg(threadsAfter)));
    // the newest request is answered once the disc answers, and only it
    disc.release();
    QVERIFY(waitForState(controller, state));
    QCOMPARE(ready.count(), state == QLatin1String("copyReady") ? 1 : 0);
}

void tst_huxCDRomCopyController::cancelOrDestructionLeavesAHungCopyBehind_data()
{
    using huxDiscFixture::StallingMount;
    QTest::addColumn<int>("stall");
    QTest::addColumn<bool>("destroy");
    QTest::newRow("reads hang, cancel") << int(StallingMount::Reads) << false;
    QTest::newRow("reads hang, destruction") << int(StallingMount::Reads) << true;
    QTest::newRow("every request hangs, cancel") << int(StallingMount::Everything) << false;
    QTest::newRow("every request hangs, destruction") << int(StallingMount::Everything) << true;
}

void tst_huxCDRomCopyController::cancelOrDestructionLeavesAHungCopyBehind()
{
    QFETCH(int, stall);
    QFETCH(bool, destroy);
    using huxDiscFixture::StallingMount;
    if (!StallingMount::isAvailable())
        QSKIP(qPrintable(StallingMount::unavailableReason()));
    StallingMount disc;
    QVERIFY(startDisc(disc, QStringLiteral("hungCopy"), stall));

    auto controller = std::make_unique<huxCDRomCopyController>();
    QVERIFY(waitForState(*controller, QStringLiteral("default")));
    controller->onImportFolder(disc.mountPoint());
    QVERIFY(waitForState(*controller, QStringLiteral("copyReady")));
    QVERIFY(disc.stall());
    HostCallClock host;
    QVERIFY(host.time("copy", [&] { controller->copy(); }));
    QVERIFY(disc.waitForStalled());
    huxCDRomCopyControllerPrivate *d = huxCDRomCopyControllerPrivate::get(controller.get());
    const QPointer<QThread> copyThread = d->copyThread;
    const QString partialImport = d->copyWorker->destinationDirectory();
    QVERIFY(QFileInfo(partialImport).isDir());

    QTest::ignoreMessage(QtWarningMsg,
                         "The copy thread does not stop; leaving it to end on its own");
    if (destroy) {
        QVERIFY(host.time("destructor", [&] { controller.reset(); }));
    } else {
        QVERIFY(host.time("cancel", [&] { controller->cancel(); }));
        QCOMPARE(stateOf(*controller), QStringLiteral("copyCancelled"));
    }
    // left running, never deleted while it runs; its import stays while it waits
    QVERIFY(copyThread && copyThread->isRunning());
    QVERIFY(QFileInfo(partialImport).isDir());

    disc.release();
    // it ends once the disc answers, removes the partial import and deletes itself
    QTRY_VERIFY_WITH_TIMEOUT(copyThread.isNull(), 15000);
    QTRY_VERIFY(!QFileInfo::exists(partialImport));
    QVERIFY(QDir(m_imports).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot));
    // a copy given up says nothing to the controller any more
    if (!destroy)
        QCOMPARE(stateOf(*controller), QStringLiteral("copyCancelled"));
}

void tst_huxCDRomCopyController::copyRetriesOnAHungImageHoldOneCopy_data()
{
    QTest::addColumn<bool>("lastCopyCancelled");
    QTest::newRow("the last copy waits, then runs") << false;
    QTest::newRow("the last copy waits, then is cancelled") << true;
}

void tst_huxCDRomCopyController::copyRetriesOnAHungImageHoldOneCopy()
{
    QFETCH(bool, lastCopyCancelled);
    using huxDiscFixture::StallingMount;
    if (!StallingMount::isAvailable())
        QSKIP(qPrintable(StallingMount::unavailableReason()));
    const QString content = m_work.filePath(QStringLiteral("oneHungImage"));
    QVERIFY(QFileInfo::exists(content) || huxDiscFixture::makeDicomTree(content, 3, 16));
    StallingMount disc;
    // the disc's second image cannot be read while the gate is set; the rest can
    QVERIFY(disc.start(content, StallingMount::Reads, discHoldSeconds,
                       QStringLiteral("/IMAGES/S1/IM2")));
    const auto importFolders = [this] {
        return QDir(m_imports).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    };
    huxCDRomCopyController controller;
    QVERIFY(waitForState(controller, QStringLiteral("default")));
    controller.onImportFolder(disc.mountPoint());
    QVERIFY(waitForState(controller, QStringLiteral("copyReady")));
    const int threadsBefore = threadCount();
    QVERIFY(disc.stall());

    // copy, the copy hangs on the image, cancel, check the disc again, copy again
    HostCallClock host;
    QString stuckImport;
    constexpr int rounds = 30;
    for (int round = 1; round <= rounds; ++round) {
        if (round > 1)
            QTest::ignoreMessage(
                QtInfoMsg, QRegularExpression("^Waiting for the previous copy of .* to end$"));
        QVERIFY(host.time("copy", [&] { controller.copy(); }));
        QCOMPARE(stateOf(controller), QStringLiteral("copying"));
        if (round == 1) {
            QVERIFY(disc.waitForStalled(QStringLiteral("read /IMAGES/S1/IM2")));
            stuckImport = importFolders().value(0);
            QTest::ignoreMessage(QtWarningMsg,
                                 "The copy thread does not stop; leaving it to end on its own");
        }
        // the first copy's thread and partial import, and nothing of the later ones
        QCOMPARE(importFolders(), QStringList { stuckImport });
        QTRY_VERIFY2(threadCount() <= threadsBefore + 1,
                     qPrintable(QStringLiteral("round %1: %2 threads, %3 before the first copy")
                                    .arg(round)
                                    .arg(threadCount())
                                    .arg(threadsBefore)));
        if (round == rounds)
            break;
        QVERIFY(host.time("cancel", [&] { controller.cancel(); }));
        QCOMPARE(stateOf(controller), QStringLiteral("copyCancelled"));
        controller.reset();
        controller.onImportFolder(disc.mountPoint());
        QVERIFY(waitForState(controller, QStringLiteral("copyReady")));
    }
    if (lastCopyCancelled) {
        QVERIFY(host.time("cancel of the waiting copy", [&] { controller.cancel(); }));
        QCOMPARE(stateOf(controller), QStringLiteral("copyCancelled"));
    }

    // the stuck copy ends once the disc answers and removes its partial import;
    // the copy that waited for it then runs, unless it was cancelled
    disc.release();
    if (lastCopyCancelled) {
        QTRY_VERIFY_WITH_TIMEOUT(importFolders().isEmpty(), 15000);
        QCOMPARE(stateOf(controller), QStringLiteral("copyCancelled"));
    } else {
        QVERIFY(waitForState(controller, QStringLiteral("copySuccess")));
        const QStringList imports = importFolders();
        QCOMPARE(imports.size(), 1);
        QVERIFY(imports.first() != stuckImport);
        const QString import = m_imports + QLatin1Char('/') + imports.first();
        QVERIFY(QFileInfo::exists(import + QStringLiteral("/IMAGES/S1/IM3")));
        QVERIFY(!QFileInfo::exists(import + QStringLiteral("/wbqCdRomLockFile")));
    }
    QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= threadsBefore, 15000);
}

void tst_huxCDRomCopyController::hostEndsWhileItsCopyHangs()
{
    using huxDiscFixture::StallingMount;
    if (!StallingMount::isAvailable())
        QSKIP(qPrintable(StallingMount::unavailableReason()));
    StallingMount disc;
    QVERIFY(startDisc(disc, QStringLiteral("hostsDisc"), StallingMount::Reads));
    QVERIFY(disc.stall());

    QProcess host;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HUX_SETTINGS_DIR"), m_work.filePath("hostSettings"));
    environment.insert(QStringLiteral("HUX_DATA_DIR"), m_work.filePath("hostData"));
    host.setProcessEnvironment(environment);
    host.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    host.start(QStringLiteral(HUX_IMPORT_HOST), { disc.mountPoint(), m_imports });
    QByteArray output;
    const auto waitForLine = [&](const QByteArray &line) {
        const QDeadlineTimer deadline(30000);
        while (!output.contains(line + '\n') && !deadline.hasExpired()
               && host.state() != QProcess::NotRunning) {
            host.waitForReadyRead(20);
            output += host.readAllStandardOutput();
        }
        output += host.readAllStandardOutput();
        return output.contains(line + '\n');
    };
    QVERIFY(waitForLine("copying"));
    QVERIFY(disc.waitForStalled(QStringLiteral("read /DICOMDIR")));

    // the host destroys its controller and ends while the copy's read waits
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(host.write("quit\n"), qint64(5));
    QVERIFY2(waitForLine("destroyed"), output.constData());
    QVERIFY2(clock.elapsed() < hostCallBoundMs, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(host.waitForFinished(30000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), 0);
    // the import it left behind is a partial one: its lock file is stale now
    // that its process is gone, and the next clean-up removes it
    const QStringList imports = QDir(m_imports).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(imports.size(), 1);
    disc.release();
    huxCDRomCopyController controller;
    QVERIFY(controller.initialize());
    QTRY_VERIFY_WITH_TIMEOUT(QDir(m_imports).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot),
                             15000);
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

    HostCallClock host;
    std::unique_ptr<huxCDRomCopyController> controller;
    QVERIFY(host.time("constructor", [&] { controller.reset(new huxCDRomCopyController); }));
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
    QVERIFY(host.time("destructor", [&] { controller.reset(); }));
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
    HostCallClock host;
    QVERIFY(host.time("destructor", [&] { controller.reset(); }));
    QCOMPARE(cleanupRunning->loadAcquire(), 1);
    // the clean-up ends on its own once the share answers again
    share.release();
    QTRY_COMPARE_WITH_TIMEOUT(cleanupRunning->loadAcquire(), 0, 15000);
}

HUX_MOUNTING_TEST_MAIN(tst_huxCDRomCopyController)
#include "tst_huxCDRomCopyController.moc"
