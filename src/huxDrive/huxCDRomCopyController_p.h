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
    // Stops the copy: cancels it and waits until the deadline for its thread.
    // A thread still running then (a read of the disc hangs) is left to end on
    // its own; its worker removes the partial import when it does, and its
    // outcome no longer reaches the controller.
    void stopCopy(const QDeadlineTimer &deadline);
    // Asks for a check of a disc or a folder in a thread of its own; only the
    // newest request's result counts (onDiscChecked). At most one check of a
    // disc or folder runs: a newer request for it waits until it returns.
    void requestCheck(huxDiscCheck::Kind kind, const QString &target);
    void startCheck(huxDiscCheck::Kind kind, const QString &target, int serial);
    void onCheckListed(int serial);
    void onDiscChecked(int serial, huxDiscCheck::Kind kind, huxDiscCheck::Result result,
                       const QString &dicomDir);
    // the check of target returned: a request that waited for it starts
    void onCheckReturned(const QString &target);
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
    // the discs and folders whose check's thread has not returned
    QSet<QString> checkedTargets;
    // the newest request, waiting for an earlier check of its target to return
    struct WaitingCheck
    {
        huxDiscCheck::Kind kind;
        QString target;
        int serial;
    };
    std::optional<WaitingCheck> waitingCheck;

    // read once at construction: the retention time (0: keep imports) and the
    // remote folder of this machine's imports (empty: no mirror)
    qint64 retentionMs = 0;
    QString remoteMirrorPath;
    // set while a clean-up runs in its thread, so clean-ups never overlap
    // (nor pile up on a share that stopped answering)
    QSharedPointer<QAtomicInt> cleanupRunning;
};
