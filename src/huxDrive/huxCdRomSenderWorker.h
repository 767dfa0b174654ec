#pragma once

#include "huxDrive_export.h"

#include <QObject>
#include <QScopedPointer>

class huxCdRomSenderWorkerPrivate;

/*!
 * Mirrors finished import folders (not empty, without the copy worker's
 * lock file) to a remote folder and removes them locally once the remote
 * copy is complete. A remote copy being written holds its own
 * "wbqCdRomLockFile", which stays when the copy fails or is cancelled.
 *
 * Lives in a thread of its own: initialize() on the thread's start, a pass
 * on each timer tick and each checkCopyFolder() call. cancel() is
 * thread-safe and final: no later pass copies anything.
 */
class HUXDRIVE_EXPORT huxCdRomSenderWorker : public QObject
{
    Q_OBJECT
public:
    explicit huxCdRomSenderWorker(QObject *parent = nullptr);
    ~huxCdRomSenderWorker() override;

    // set before the worker's thread starts
    void setLocalPath(const QString &path);
    void setRemotePath(const QString &path);

    // starts the check timer (setting senderCheckInterval, seconds)
    void initialize();
    // cancels and stops the timer
    void uninitialize();

public slots:
    void checkCopyFolder();
    void cancel();

private:
    Q_DECLARE_PRIVATE(huxCdRomSenderWorker)
    QScopedPointer<huxCdRomSenderWorkerPrivate> d_ptr;
};
