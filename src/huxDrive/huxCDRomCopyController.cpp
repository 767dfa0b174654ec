#include "huxCDRomCopyController.h"

#include "huxCDRomCopyController_p.h"
#include "huxCDRomCopyWorker.h"
#include "huxCDRomStatusWatcher.h"
#include "huxCdRomSenderWorker.h"
#include "huxDeviceWatcher.h"
#include "huxDriveLogging.h"
#include "huxFileSystemHelper.h"
#include "huxFileSystemKey.h"
#include "huxImportCleanup.h"
#include "huxSettingsManager.h"
#include "huxStorage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostInfo>
#include <QThread>

namespace {
constexpr int readingTimeoutMs = 30000;
constexpr int listingTimeoutMs = 30000;
constexpr int listingRetryMs = 500;
constexpr int timeoutSeconds = 30; // what the time-out messages say
// How long cancel() waits for the copy's thread: a copy stops within one
// chunk of its current file, unless a read of the disc hangs; then the thread
// is left to end on its own. With what the rest of cancel() does, it holds
// the host's thread 100 ms at most.
constexpr int copyStopWaitMs = 90;

// one copy thread per disc; deleted when it finishes
class CDRomCopyThread : public QThread
{
public:
    using QThread::QThread;
};

// How long the controller waits for the status watcher's and the sender's
// thread to end: an idle one ends at once, one stuck on a drive or a share
// that does not answer is left to end on its own. The destructor waits this
// long in all for the copy's, the sender's and the watcher's threads.
constexpr int workerStopWaitMs = 50;

// Stops a worker thread, waiting until the deadline; true when it stopped. A
// thread still running then is never deleted while it runs: it deletes itself
// when it ends.
bool finishThread(QThread *thread, const char *what, const QDeadlineTimer &deadline)
{
    if (!thread)
        return true;
    thread->quit();
    if (thread->wait(deadline))
        return true;
    qCWarning(lcHuxDrive, "The %s thread does not stop; leaving it to end on its own", what);
    thread->setParent(nullptr);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater,
                     Qt::UniqueConnection);
    if (thread->isFinished())
        thread->deleteLater();
    return false;
}
} // namespace

huxCDRomCopyControllerPrivate::huxCDRomCopyControllerPrivate(huxCDRomCopyController *controller)
    : q_ptr(controller)
    , cleanupRunning(new QAtomicInt(0))
{ }

void huxCDRomCopyControllerPrivate::buildStateMachine()
{
    Q_Q(huxCDRomCopyController);
    using C = huxCDRomCopyController;
    defaultState = new QState;
    driveNotReadyState = new QState;
    driveReadyState = new QState;
    copyReadyState = new QState;
    copyingState = new QState;
    copySuccessState = new QState;
    copyCancelledState = new QState;
    copyErrorState = new QState;
    notDicomErrorState = new QState;
    noDiscErrorState = new QState;
    noSpaceLeftErrorState = new QState;

    const struct
    {
        QState *source;
        void (C::*trigger)();
        QState *target;
    } transitions[] = {
        { defaultState, &C::cdInserted, driveNotReadyState },
        { defaultState, &C::cdReady, driveNotReadyState },
        { defaultState, &C::startCopy, copyingState },
        { defaultState, &C::noDisk, noDiscErrorState },
        { defaultState, &C::notDicomError, notDicomErrorState },
        { defaultState, &C::copyReady, copyReadyState },
        { driveNotReadyState, &C::cdReady, driveReadyState },
        { driveNotReadyState, &C::noDisk, noDiscErrorState },
        { driveNotReadyState, &C::resetState, defaultState },
        { driveNotReadyState, &C::cdOpen, defaultState },
        { driveNotReadyState, &C::copyReady, copyReadyState },
        { driveNotReadyState, &C::notDicomError, notDicomErrorState },
        { driveNotReadyState, &C::noSpaceLeftError, noSpaceLeftErrorState },
        { driveReadyState, &C::noSpaceLeftError, noSpaceLeftErrorState },
        { driveReadyState, &C::notDicomError, notDicomErrorState },
        { driveReadyState, &C::copyReady, copyReadyState },
        { driveReadyState, &C::noDisk, noDiscErrorState },
        { copyReadyState, &C::startCopy, copyingState },
        { copyReadyState, &C::cdOpen, defaultState },
        { copyReadyState, &C::noDisk, defaultState },
        { copyReadyState, &C::resetState, defaultState },
        { copyingState, &C::cancelCopy, copyCancelledState },
        { copyingState, &C::copyError, copyErrorState },
        { copyingState, &C::copySuccess, copySuccessState },
        { copyErrorState, &C::resetState, defaultState },
        { copyErrorState, &C::cdInserted, driveNotReadyState },
        { noSpaceLeftErrorState, &C::resetState, defaultState },
        { noSpaceLeftErrorState, &C::cdInserted, driveNotReadyState },
        { noSpaceLeftErrorState, &C::cdOpen, defaultState },
        { noSpaceLeftErrorState, &C::cdReady, driveReadyState },
        { noDiscErrorState, &C::resetState, defaultState },
        { noDiscErrorState, &C::cdInserted, driveNotReadyState },
        { noDiscErrorState, &C::cdOpen, defaultState },
        { noDiscErrorState, &C::cdReady, driveReadyState },
        { noDiscErrorState, &C::copyReady, copyReadyState },
        { notDicomErrorState, &C::resetState, defaultState },
        { notDicomErrorState, &C::cdInserted, driveNotReadyState },
        { notDicomErrorState, &C::cdReady, driveNotReadyState },
        { notDicomErrorState, &C::cdOpen, defaultState },
        { notDicomErrorState, &C::copyReady, copyReadyState },
        { copyCancelledState, &C::resetState, defaultState },
        { copyCancelledState, &C::cdInserted, driveNotReadyState },
        { copySuccessState, &C::resetState, defaultState },
        { copySuccessState, &C::cdInserted, driveNotReadyState },
        { copySuccessState, &C::cdOpen, defaultState },
        { copySuccessState, &C::copyReady, copyReadyState },
    };
    for (const auto &transition : transitions)
        transition.source->addTransition(q, transition.trigger, transition.target);

    const std::pair<QState *, const char *> named[] = {
        { defaultState, "default" },
        { driveNotReadyState, "driveNotReady" },
        { driveReadyState, "driveReady" },
        { copyReadyState, "copyReady" },
        { copyingState, "copying" },
        { copySuccessState, "copySuccess" },
        { copyCancelledState, "copyCancelled" },
        { copyErrorState, "copyError" },
        { notDicomErrorState, "notDicomError" },
        { noDiscErrorState, "noDiscError" },
        { noSpaceLeftErrorState, "noSpaceLeftError" },
    };
    for (const auto &state : named)
        stateMachine.addState(state.first);
    stateMachine.setInitialState(defaultState);
    for (const auto &state : named)
        q->addSignalConnection(state.first, QString::fromLatin1(state.second));
}

void huxCDRomCopyControllerPrivate::createCDRomWatcherThread(const QString &drive)
{
    Q_Q(huxCDRomCopyController);
    if (drive == currentDrive && statusWatcherThread)
        return;
    if (statusWatcherThread) {
        // a watcher left to end on its own reports nothing any more
        QObject::disconnect(statusWatcher, nullptr, q, nullptr);
        if (finishThread(statusWatcherThread, "status watcher", QDeadlineTimer(workerStopWaitMs)))
            delete statusWatcherThread;
        statusWatcherThread = nullptr;
    }
    currentDrive = drive;
    qCDebug(lcHuxDrive) << "creating cdrom status watcher on drive" << currentDrive;
    statusWatcher = new huxCDRomStatusWatcher(currentDrive);
    statusWatcherThread = new QThread(q);
    statusWatcher->moveToThread(statusWatcherThread);
    using C = huxCDRomCopyController;
    using W = huxCDRomStatusWatcher;
    QObject::connect(statusWatcherThread, &QThread::started, statusWatcher, &W::initialize);
    QObject::connect(statusWatcherThread, &QThread::finished, statusWatcher, &QObject::deleteLater);
    QObject::connect(statusWatcher, &W::driveError, q, &C::onCDRomWatcherDriveError);
    QObject::connect(statusWatcher, &W::driveNoDisk, q, &C::onCDRomWatcherDriveNoDisc);
    QObject::connect(statusWatcher, &W::driveNotReady, q, &C::onCDRomWatcherDriveNotReady);
    QObject::connect(statusWatcher, &W::driveReady, q, &C::onCDRomWatcherDriveReady);
    QObject::connect(statusWatcher, &W::driveOpen, q, &C::onCDRomWatcherDriveOpened);
}

void huxCDRomCopyControllerPrivate::createSender()
{
    Q_Q(huxCDRomCopyController);
    senderWorker = new huxCdRomSenderWorker;
    senderWorker->setLocalPath(cdromCopyLocation());
    const QString remoteLocation =
        huxSettingsManager::instance()->valueAsString(huxSettings::CDRom::copyRemoteLocation, true);
    if (remoteLocation.isEmpty()) {
        qCDebug(lcHuxDrive) << "remote copy location not set, not mirroring local content";
    } else {
        // the sender makes this machine's folder there: a share that does not
        // answer must never hold up the controller's thread
        const QString name =
            huxFileSystemHelper::sanitizeFilename(QHostInfo::localHostName(), QStringLiteral("_"));
        remoteMirrorPath = remoteLocation + QLatin1Char('/') + name;
        senderWorker->setRemotePath(remoteMirrorPath);
    }
    senderThread = new QThread(q);
    senderWorker->moveToThread(senderThread);
    using S = huxCdRomSenderWorker;
    QObject::connect(q, &huxCDRomCopyController::copySuccess, senderWorker, &S::checkCopyFolder);
    QObject::connect(senderThread, &QThread::started, senderWorker, &S::initialize);
    QObject::connect(senderThread, &QThread::finished, senderWorker, &S::uninitialize);
    QObject::connect(senderThread, &QThread::finished, senderWorker, &QObject::deleteLater);
    if (!remoteLocation.isEmpty())
        senderThread->start(QThread::InheritPriority);
}

void huxCDRomCopyControllerPrivate::stopCopy(const QDeadlineTimer &deadline)
{
    Q_Q(huxCDRomCopyController);
    if (waitingCopy) {
        // nothing of it exists yet: no worker, no thread, no import folder
        qCDebug(lcHuxDrive) << "Dropping the copy of" << waitingCopy->dicomDir
                            << "that waited for the previous copy of that disc";
        waitingCopy.reset();
    }
    if (!copyThread)
        return;
    if (copyWorker)
        copyWorker->cancel();
    if (finishThread(copyThread, "copy", deadline))
        return;
    // it deletes itself and its worker when it finishes at last; a copy that
    // ends after all says nothing to a controller that has moved on
    if (copyWorker)
        QObject::disconnect(copyWorker, nullptr, q, nullptr);
    copyThread = nullptr;
    copyWorker = nullptr;
}

void huxCDRomCopyControllerPrivate::requestCopy(const QString &dicomDir)
{
    waitingCopy.reset();
    // found from the mount table alone: the disc itself may not answer
    const QString fileSystem = huxFileSystemKey::of(dicomDir);
    if (copiedFileSystems.contains(fileSystem)) {
        // its import folder is made only once the earlier copy has removed its own
        qCInfo(lcHuxDrive) << "Waiting for the previous copy of" << QFileInfo(dicomDir).path()
                           << "to end";
        waitingCopy = WaitingCopy { dicomDir, fileSystem };
        return;
    }
    startCopyThread(dicomDir, fileSystem);
}

void huxCDRomCopyControllerPrivate::startCopyThread(const QString &dicomDir,
                                                    const QString &fileSystem)
{
    Q_Q(huxCDRomCopyController);
    using C = huxCDRomCopyController;
    using W = huxCDRomCopyWorker;
    auto *thread = new CDRomCopyThread(q);
    auto *worker = new huxCDRomCopyWorker;
    copyThread = thread;
    copyWorker = worker;
    worker->moveToThread(thread);
    worker->initialize(dicomDir, cdromCopyLocation());
    copiedFileSystems.insert(fileSystem);
    QObject::connect(thread, &QThread::started, worker, &W::copy);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    // queued: the thread's last signal, after its worker removed a partial import
    QObject::connect(thread, &QThread::finished, q,
                     [this, fileSystem] { onCopyThreadEnded(fileSystem); });
    QObject::connect(worker, &W::success, q, &C::copySuccess);
    QObject::connect(worker, &W::failure, q, &C::copyError);
    QObject::connect(worker, &W::progress, q, &C::copyProgress);
    QObject::connect(worker, &W::success, thread, &QThread::quit);
    QObject::connect(worker, &W::failure, thread, &QThread::quit);
    thread->start(QThread::InheritPriority);
}

void huxCDRomCopyControllerPrivate::onCopyThreadEnded(const QString &fileSystem)
{
    copiedFileSystems.remove(fileSystem);
    if (!waitingCopy || waitingCopy->fileSystem != fileSystem)
        return;
    const WaitingCopy waiting = *waitingCopy;
    waitingCopy.reset();
    // the host may have moved the machine on by its own triggers meanwhile
    if (!isActive(copyingState)) {
        qCDebug(lcHuxDrive) << "Dropping the copy of" << waiting.dicomDir << ": no longer copying";
        return;
    }
    qCDebug(lcHuxDrive) << "The previous copy of" << QFileInfo(waiting.dicomDir).path()
                        << "ended; starting the copy";
    startCopyThread(waiting.dicomDir, fileSystem);
}

void huxCDRomCopyControllerPrivate::requestCheck(huxDiscCheck::Kind kind, const QString &target)
{
    forgetDiscCheck();
    const int serial = checkSerial;
    checkRunning = true;
    // found from the mount table alone: the disc itself may not answer
    const QString fileSystem = huxFileSystemKey::of(target);
    if (checkedFileSystems.contains(fileSystem)) {
        // a disc that hangs holds one thread, however often and by whatever
        // spelling of its folders it is asked for
        qCDebug(lcHuxDrive) << "An earlier check on the file system of" << target
                            << "has not returned; waiting for it";
        waitingCheck = WaitingCheck { kind, target, fileSystem, serial };
        return;
    }
    startCheck(kind, target, fileSystem, serial);
}

void huxCDRomCopyControllerPrivate::startCheck(huxDiscCheck::Kind kind, const QString &target,
                                               const QString &fileSystem, int serial)
{
    Q_Q(huxCDRomCopyController);
    qRegisterMetaType<huxDiscCheck::Result>();
    auto *check = new huxDiscCheck(kind, target, cdromCopyLocation(), serial);
    // without a parent: a check stuck on a scratched disc is never waited for,
    // it deletes itself and its thread whenever the disc answers
    auto *thread = new QThread;
    check->moveToThread(thread);
    checkedFileSystems.insert(fileSystem);
    QObject::connect(thread, &QThread::started, check, &huxDiscCheck::run);
    QObject::connect(check, &huxDiscCheck::finished, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, check, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject::connect(check, &huxDiscCheck::listed, q,
                     [this](int serial) { onCheckListed(serial); });
    QObject::connect(
        check, &huxDiscCheck::finished, q,
        [this, kind, fileSystem](int serial, huxDiscCheck::Result result, const QString &dicomDir) {
            onCheckReturned(fileSystem);
            onDiscChecked(serial, kind, result, dicomDir);
        });
    thread->start(QThread::InheritPriority);
}

void huxCDRomCopyControllerPrivate::onCheckListed(int serial)
{
    if (serial != checkSerial)
        return;
    listingTimer.stop();
    // a disc that gives no answer within the reading time is ejected, unless
    // a copy is reading it: the check is slow then, the disc is not at fault
    if (!isActive(copyingState))
        readingTimer.start();
}

void huxCDRomCopyControllerPrivate::onCheckReturned(const QString &fileSystem)
{
    checkedFileSystems.remove(fileSystem);
    if (!waitingCheck || waitingCheck->fileSystem != fileSystem)
        return;
    const WaitingCheck waiting = *waitingCheck;
    waitingCheck.reset();
    startCheck(waiting.kind, waiting.target, waiting.fileSystem, waiting.serial);
}

void huxCDRomCopyControllerPrivate::forgetDiscCheck()
{
    ++checkSerial;
    waitingCheck.reset();
    // its time-out no longer asks for an ejection
    if (checkRunning)
        readingTimer.stop();
    checkRunning = false;
}

void huxCDRomCopyControllerPrivate::onDiscChecked(int serial, huxDiscCheck::Kind kind,
                                                  huxDiscCheck::Result result,
                                                  const QString &dicomDir)
{
    Q_Q(huxCDRomCopyController);
    if (serial != checkSerial)
        return;
    checkRunning = false;
    readingTimer.stop();
    if (result == huxDiscCheck::Unlisted && listingTimer.isActive()) {
        qCDebug(lcHuxDrive) << "cannot list drive content (maybe drive is not ready yet), retrying";
        QTimer::singleShot(listingRetryMs, q, &huxCDRomCopyController::checkCurrentDrive);
        return;
    }
    listingTimer.stop();
    switch (result) {
    case huxDiscCheck::Unlisted:
    case huxDiscCheck::NotDicom:
        if (kind == huxDiscCheck::Folder)
            qCWarning(lcHuxDrive) << "Folder contains no DICOMDIR at it's root";
        else
            qCWarning(lcHuxDrive) << "Not a dicom cdrom";
        emit q->notDicomError();
        break;
    case huxDiscCheck::NoSpaceLeft:
        emit q->noSpaceLeftError();
        qCWarning(lcHuxDrive) << "Not enough space for copying the CD-Rom";
        break;
    case huxDiscCheck::Ready:
        dicomDirPath = dicomDir;
        qCDebug(lcHuxDrive) << "Found DICOMDIR:" << dicomDirPath;
        emit q->copyReady();
        break;
    }
}

QString huxCDRomCopyControllerPrivate::cdromCopyLocation()
{
    if (!copyLocation.isNull())
        return copyLocation;
    QString location =
        huxSettingsManager::instance()->valueAsString(huxSettings::CDRom::copyLocation, true);
    if (location.isEmpty()) {
        location = huxStorage::applicationDataLocation() + QStringLiteral("/import");
        qCDebug(lcHuxDrive) << "Default cd import location: " << location;
    }
    setCopyLocation(location);
    return copyLocation;
}

void huxCDRomCopyControllerPrivate::setCopyLocation(const QString &location)
{
    // backslashes of a location written for Windows become slashes
    const QString normalized =
        QDir::fromNativeSeparators(QString(location).replace(QLatin1Char('\\'), QLatin1Char('/')));
    QDir().mkdir(normalized);
    copyLocation = normalized;
}

bool huxCDRomCopyControllerPrivate::createCopyLocation()
{
    const QString location = cdromCopyLocation();
    return QFileInfo(location).isDir() || huxStorage::mkpath(location);
}

huxCDRomCopyController::huxCDRomCopyController(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxCDRomCopyControllerPrivate(this))
{
    Q_D(huxCDRomCopyController);
    d->buildStateMachine();

    huxSettingsManager *settings = huxSettingsManager::instance();
    d->createCDRomWatcherThread(settings->valueAsString(huxSettings::CDRom::drivePath, true));
    d->statusWatcherThread->start(QThread::InheritPriority);

    d->readingTimer.setInterval(readingTimeoutMs);
    d->readingTimer.setSingleShot(true);
    connect(&d->readingTimer, &QTimer::timeout, this, &huxCDRomCopyController::onReadingTimeout);
    d->listingTimer.setInterval(listingTimeoutMs);
    d->listingTimer.setSingleShot(true);
    connect(&d->listingTimer, &QTimer::timeout, this, &huxCDRomCopyController::onListingTimeout);

    d->retentionMs = qint64(settings->valueAsInt(huxSettings::CDRom::retentionTime, true)) * 1000;
    if (d->retentionMs > 0) {
        // a retention beyond what a timer holds is checked at the longest interval
        d->retentionTimer.setInterval(
            int(qMin<qint64>(d->retentionMs, std::numeric_limits<int>::max())));
        connect(&d->retentionTimer, &QTimer::timeout, this,
                &huxCDRomCopyController::onRetentionCheckTimeout);
        d->retentionTimer.start();
    } else {
        qCDebug(lcHuxDrive) << "Import retention disabled: imports are kept";
    }

    d->createSender();

    huxDeviceWatcher *devices = huxDeviceWatcher::instance();
    devices->appendEventReceiver(this);
    connect(devices, &huxDeviceWatcher::deviceAdded, this, &huxCDRomCopyController::onDriveAdded);
    devices->start();

    d->stateMachine.start();
}

huxCDRomCopyController::~huxCDRomCopyController()
{
    Q_D(huxCDRomCopyController);
    const QDeadlineTimer deadline(workerStopWaitMs);
    d->stopCopy(deadline);
    if (d->senderWorker)
        d->senderWorker->cancel();
    const bool senderRan = d->senderThread->isRunning();
    finishThread(d->senderThread, "remote sender", deadline);
    if (!senderRan)
        delete d->senderWorker; // its thread never ran, so nothing else deletes it
    finishThread(d->statusWatcherThread, "status watcher", deadline);
}

bool huxCDRomCopyController::initialize()
{
    Q_D(huxCDRomCopyController);
    const bool created = d->createCopyLocation();
    if (!created)
        qCWarning(lcHuxDrive) << "Cannot create copy directory";
    onRetentionCheckTimeout();
    return created;
}

void huxCDRomCopyController::copy()
{
    Q_D(huxCDRomCopyController);
    if (!d->isActive(d->copyReadyState))
        return;
    emit startCopy();
    d->requestCopy(d->dicomDirPath);
}

void huxCDRomCopyController::cancel()
{
    Q_D(huxCDRomCopyController);
    d->stopCopy(QDeadlineTimer(copyStopWaitMs));
    // an outcome the worker reported before it stopped still counts
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    emit cancelCopy();
}

void huxCDRomCopyController::reset()
{
    emit resetState();
}

void huxCDRomCopyController::setCurrentDrive(const QString &drive)
{
    Q_D(huxCDRomCopyController);
    qCDebug(lcHuxDrive) << "setting current drive to" << drive;
    d->forgetDiscCheck();
    d->createCDRomWatcherThread(drive);
    d->statusWatcherThread->start(QThread::InheritPriority);
}

QString huxCDRomCopyController::currentDrive() const
{
    Q_D(const huxCDRomCopyController);
    return d->currentDrive;
}

void huxCDRomCopyController::refreshCopyLocation()
{
    Q_D(huxCDRomCopyController);
    d->copyLocation = QString();
    d->cdromCopyLocation();
}

void huxCDRomCopyController::onImportFolder(const QString &folder)
{
    Q_D(huxCDRomCopyController);
    qCDebug(lcHuxDrive) << "Checking folder" << folder;
    d->currentDrive = QString();
    // the folder may lie on a disc or a share that does not answer
    d->requestCheck(huxDiscCheck::Folder, folder);
}

void huxCDRomCopyController::addSignalConnection(QState *state, const QString &name)
{
    state->setObjectName(name);
    connect(state, &QState::entered, this, &huxCDRomCopyController::onStateEntered);
    connect(state, &QState::exited, this, &huxCDRomCopyController::onStateExited);
}

void huxCDRomCopyController::checkCurrentDrive()
{
    Q_D(huxCDRomCopyController);
    qCDebug(lcHuxDrive) << "Checking device" << d->currentDrive;
    d->readingTimer.stop();
    // this thread never touches the disc, not even its mount table entry: the
    // check lists it, finds and reads its DICOMDIR
    d->requestCheck(huxDiscCheck::Disc, d->currentDrive);
}

void huxCDRomCopyController::onDriveAdded(const QString &drive)
{
    Q_D(huxCDRomCopyController);
    if (d->currentDrive.isEmpty())
        d->currentDrive = drive;
    if (d->currentDrive == drive) {
        d->listingTimer.start();
        checkCurrentDrive();
    } else {
        qCDebug(lcHuxDrive) << "ignoring un-watched device" << drive;
    }
}

void huxCDRomCopyController::onStateEntered()
{
    Q_D(huxCDRomCopyController);
    if (QObject *state = sender())
        qCDebug(lcHuxDrive, "Entering state: %s", state->objectName().toLatin1().constData());
    d->readingTimer.stop();
    d->listingTimer.stop();
    if (d->isActive(d->defaultState))
        emit defaultStateActive();
    if (d->isActive(d->driveNotReadyState) || d->isActive(d->driveReadyState)) {
        d->readingTimer.start();
        emit readingStateActive();
    }
    if (d->isActive(d->copyReadyState))
        emit copyReadyStateActive();
    if (d->isActive(d->copyingState))
        emit copyingStateActive();
    if (d->isActive(d->copyCancelledState))
        emit cancelStateActive();
    if (d->isActive(d->copySuccessState))
        emit successStateActive();
    if (d->isActive(d->copyErrorState))
        emit errorStateActive(tr("Cannot copy the CD"));
    if (d->isActive(d->notDicomErrorState)) {
        d->blockReadyUntilOpen = true;
        emit errorStateActive(d->currentDrive.isEmpty() ? tr("No DICOMDIR found")
                                                        : tr("Not a Dicom CD"));
    }
    if (d->isActive(d->noSpaceLeftErrorState)) {
        d->blockReadyUntilOpen = true;
        emit errorStateActive(tr("Insufficient space"));
    }
    if (d->isActive(d->noDiscErrorState))
        emit errorStateActive(tr("No disk in drive"));
}

void huxCDRomCopyController::onStateExited()
{
    if (QObject *state = sender())
        qCDebug(lcHuxDrive, "Exiting state: %s", state->objectName().toLatin1().constData());
}

void huxCDRomCopyController::onCDRomWatcherDriveOpened()
{
    Q_D(huxCDRomCopyController);
    d->forgetDiscCheck();
    emit cdOpen();
    d->blockReadyUntilOpen = false;
}

void huxCDRomCopyController::onCDRomWatcherDriveError()
{
    Q_D(huxCDRomCopyController);
    if (!d->isActive(d->copyingState))
        return;
    qCDebug(lcHuxDrive) << "Cancelling copy (physical button)";
    d->stopCopy(QDeadlineTimer(copyStopWaitMs));
    emit cancelCopy();
}

void huxCDRomCopyController::onCDRomWatcherDriveNotReady() { }

void huxCDRomCopyController::onCDRomWatcherDriveReady()
{
    Q_D(huxCDRomCopyController);
    if (d->blockReadyUntilOpen)
        return;
    emit cdReady();
    if (d->isActive(d->driveNotReadyState)) {
        qCDebug(lcHuxDrive) << "emitting fake drive added signal";
        onDriveAdded(d->currentDrive.isEmpty() ? huxSettingsManager::instance()->valueAsString(
                         huxSettings::CDRom::drivePath, true)
                                               : d->currentDrive);
    }
}

void huxCDRomCopyController::onCDRomWatcherDriveNoDisc()
{
    Q_D(huxCDRomCopyController);
    d->forgetDiscCheck();
    if (d->isActive(d->defaultState))
        emit noDisk();
}

void huxCDRomCopyController::onRetentionCheckTimeout()
{
    Q_D(huxCDRomCopyController);
    // everything the clean-up needs is taken now, in the controller's thread;
    // with retention disabled it removes only partial imports no copy will finish
    huxImportCleanup cleanup;
    cleanup.location = d->cdromCopyLocation();
    if (d->retentionMs > 0)
        cleanup.cutoff = QDateTime::currentDateTime().addMSecs(-d->retentionMs);
    cleanup.remotePath = d->remoteMirrorPath;
    if (d->copyWorker)
        cleanup.busyFolders.append(d->copyWorker->destinationDirectory());
    QSharedPointer<QAtomicInt> running = d->cleanupRunning;
    if (!running->testAndSetOrdered(0, 1)) {
        qCDebug(lcHuxDrive) << "Import cleanup still running, skipping this one";
        return;
    }
    // a thread of its own, never Qt's global pool: the application waits for
    // the pool without limit when it ends, and a share that stopped answering
    // would hold it there. Nothing waits for this thread; it deletes itself
    // whenever the clean-up returns.
    QThread *thread = QThread::create([cleanup, running] {
        cleanup.run();
        running->storeRelease(0);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::InheritPriority);
}

void huxCDRomCopyController::onReadingTimeout()
{
    Q_D(huxCDRomCopyController);
    qCDebug(lcHuxDrive, "Cannot read/mount cdrom within %ds, ejecting", timeoutSeconds);
    emit requestEjection(d->currentDrive, false);
}

void huxCDRomCopyController::onListingTimeout()
{
    Q_D(huxCDRomCopyController);
    qCDebug(lcHuxDrive, "Cannot list content of cdrom within %ds, ejecting", timeoutSeconds);
    emit requestEjection(d->currentDrive, false);
}
