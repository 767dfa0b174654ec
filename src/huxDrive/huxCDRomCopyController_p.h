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
#include <QPointer>
#include <QSharedPointer>
#include <QState>
#include <QStateMachine>
#include <QStringList>
#include <QThread>
#include <QTimer>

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
    void stopCopy();
    // the DICOMDIR of a folder from the DICOMDIR names found at its root
    static QString dicomDirIn(const QString &folder, const QStringList &matches);
    // checks the DICOMDIR in a thread of its own; the result arrives in onDiscChecked
    void startDiscCheck(const QString &dicomDir);
    void onDiscChecked(int serial, huxDiscCheck::Result result, const QString &dicomDir);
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
    // the serial of the disc check whose result still counts, and whether it runs
    int checkSerial = 0;
    bool checkRunning = false;

    // read once at construction: the retention time (0: keep imports) and the
    // remote folder of this machine's imports (empty: no mirror)
    qint64 retentionMs = 0;
    QString remoteMirrorPath;
    // set while a clean-up runs in its thread, so clean-ups never overlap
    // (nor pile up on a share that stopped answering)
    QSharedPointer<QAtomicInt> cleanupRunning;
};
