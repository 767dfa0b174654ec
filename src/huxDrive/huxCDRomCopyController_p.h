#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxDrive API. It may change without notice.
//

// The private part of huxCDRomCopyController.

#include "huxCDRomCopyController.h"
#include "huxDiscCheck.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QPointer>
#include <QSet>
#include <QSharedPointer>
#include <QState>
#include <QStateMachine>
#include <QStringList>
#include <QThread>
#include <QTimer>

#include <optional>

class huxCDRomCopyWorker;
class huxCDRomStatusWatcher;
class huxCdRomSenderWorker;

class huxCDRomCopyControllerPrivate
{
    Q_DECLARE_PUBLIC(huxCDRomCopyController)
public:
    explicit huxCDRomCopyControllerPrivate(huxCDRomCopyController *controller);

    static huxCDRomCopyControllerPrivate *get(huxCDRomCopyController *controller)
    {
        return controller->d_func();
    }

    // the object name of the active state, empty before the machine runs
    QString activeStateName() const
    {
        const auto states = stateMachine.configuration();
        return states.isEmpty() ? QString() : (*states.cbegin())->objectName();
    }
    bool isActive(QState *state) const { return stateMachine.configuration().contains(state); }

    void buildStateMachine();
    void createCDRomWatcherThread(const QString &drive);
    void createSender();
    // Stops the copy: drops a copy that waits for an earlier one, or cancels
    // the running one and waits until the deadline for its thread. A thread
    // still running then (a read of the disc hangs) is left to end on its
    // own; its worker removes the partial import when it does, and its
    // outcome no longer reaches the controller.
    void stopCopy(const QDeadlineTimer &deadline);
    // Starts a copy of the DICOMDIR at dicomDir, or, while an earlier copy's
    // thread on the same file system has not ended (a read of the disc hangs),
    // has it wait for that thread: a disc holds one copy thread and one
    // partial import at most, however often its copy is retried.
    void requestCopy(const QString &dicomDir);
    void startCopyThread(const QString &dicomDir, const QString &fileSystem);
    // the copy thread on fileSystem ended: a copy that waited for it starts
    void onCopyThreadEnded(const QString &fileSystem);
    // Asks for a check of a disc or a folder in a thread of its own; only the
    // newest request's result counts (onDiscChecked). At most one check per
    // file system runs: a newer request on it waits until that one returns.
    void requestCheck(huxDiscCheck::Kind kind, const QString &target);
    void startCheck(huxDiscCheck::Kind kind, const QString &target, const QString &fileSystem,
                    int serial);
    void onCheckListed(int serial);
    void onDiscChecked(int serial, huxDiscCheck::Kind kind, huxDiscCheck::Result result,
                       const QString &dicomDir);
    // the check on fileSystem returned: a request that waited for it starts
    void onCheckReturned(const QString &fileSystem);
    // a check still running is of no more use: the disc went away or another is checked
    void forgetDiscCheck();
    QString cdromCopyLocation();
    void setCopyLocation(const QString &location);
    bool createCopyLocation();

    huxCDRomCopyController *q_ptr;
    QStateMachine stateMachine;
    QState *defaultState;
    QState *driveNotReadyState;
    QState *driveReadyState;
    QState *copyReadyState;
    QState *copyingState;
    QState *copySuccessState;
    QState *copyCancelledState;
    QState *copyErrorState;
    QState *notDicomErrorState;
    QState *noDiscErrorState;
    QState *noSpaceLeftErrorState;
    QTimer retentionTimer;
    QTimer readingTimer;
    QTimer listingTimer;
    QPointer<QThread> copyThread;
    QPointer<huxCDRomCopyWorker> copyWorker;
    QPointer<huxCdRomSenderWorker> senderWorker;
    QThread *senderThread = nullptr;
    QString copyLocation;
    QString dicomDirPath;
    QString currentDrive;
    huxCDRomStatusWatcher *statusWatcher = nullptr;
    QThread *statusWatcherThread = nullptr;
    bool blockReadyUntilOpen = false;
    // the serial of the check whose result still counts, and whether it has
    // not answered yet
    int checkSerial = 0;
    bool checkRunning = false;
    // The file systems (huxFileSystemKey) whose check's thread has not
    // returned: a disc that hangs holds one check thread, however its folders
    // are spelled and however often it is asked for.
    QSet<QString> checkedFileSystems;
    // the newest request, waiting for an earlier check on its file system to return
    struct WaitingCheck
    {
        huxDiscCheck::Kind kind;
        QString target;
        QString fileSystem;
        int serial;
    };
    std::optional<WaitingCheck> waitingCheck;
    // the file systems whose copy thread has not ended, cancelled or not
    QSet<QString> copiedFileSystems;
    // a copy the host asked for, waiting for the earlier copy's thread on its file system to end
    struct WaitingCopy
    {
        QString dicomDir;
        QString fileSystem;
    };
    std::optional<WaitingCopy> waitingCopy;

    // read once at construction: the retention time (0: keep imports) and the
    // remote folder of this machine's imports (empty: no mirror)
    qint64 retentionMs = 0;
    QString remoteMirrorPath;
    // set while a clean-up runs in its thread, so clean-ups never overlap
    // (nor pile up on a share that stopped answering)
    QSharedPointer<QAtomicInt> cleanupRunning;
};
