#pragma once

#include "huxDrive_export.h"

#include <QObject>
#include <QScopedPointer>

class QState;
class huxCDRomCopyControllerPrivate;

/*!
 * Imports DICOM discs: watches one drive, checks an inserted disc for a
 * DICOMDIR and for room in the import folder, copies it on a worker thread
 * when the host calls copy(), asks the host to eject a disc that cannot be
 * read in time, mirrors finished imports to a remote folder and removes old
 * imports.
 *
 * An eleven-state machine ("default", "driveNotReady", "driveReady",
 * "copyReady", "copying", "copySuccess", "copyCancelled", "copyError",
 * "notDicomError", "noDiscError", "noSpaceLeftError") is driven by the
 * controller's own trigger signals; entering a state is announced by one of
 * the *StateActive() signals. The controller lives in a thread with an event
 * loop (the host's GUI thread); the machine starts once that loop runs.
 *
 * The controller's thread never touches a disc, a folder to import or the
 * remote folder: a disc is listed, its DICOMDIR parsed and the room it needs
 * measured in a thread of its own per check (a disc that gives no answer
 * within the 30 s listing or reading time-out is ejected), and the result
 * arrives later as the same triggers. A disc that stops answering costs one
 * thread however it is asked for: at most one check runs per file system
 * (the mount a disc or folder lies on, found from the mount table alone), a
 * newer request on it waits until that check returns; and while a copy's
 * thread is still stuck on a disc, the next copy of that disc shows copying
 * but waits for it to end before it makes its import folder (cancel() drops
 * it at once). The remote sender makes this machine's folder on the share.
 *
 * A drive is named by its mount point or its device node, compared as
 * written. Settings (section "cdrom"): drivePath, copyLocation,
 * copyRemoteLocation, retentionTime (seconds; 0 or less keeps imports) and
 * senderCheckInterval (seconds).
 */
class HUXDRIVE_EXPORT huxCDRomCopyController : public QObject
{
    Q_OBJECT
public:
    explicit huxCDRomCopyController(QObject *parent = nullptr);
    // Cancels a running copy and the remote sender, and waits 50 ms at most
    // in all for the copy's, the sender's and the status watcher's threads:
    // one stuck on a disc, a share or a drive that does not answer is left to
    // end on its own (a copy then removes its partial import).
    ~huxCDRomCopyController() override;

    // creates the import folder and starts the first clean-up; false when
    // the folder cannot be made
    bool initialize();
    // starts a copy when the machine is in copyReady; one that follows a copy
    // still stuck on the same disc waits for it to end
    void copy();
    // stops a running copy, or drops one that waits, then emits cancelCopy();
    // waits 100 ms at most for the copy's thread, which is otherwise left to
    // end on its own
    void cancel();
    void reset();

    void setCurrentDrive(const QString &drive);
    QString currentDrive() const;
    void refreshCopyLocation();
    // checks a folder instead of a disc, in a thread of its own: copyReady()
    // or notDicomError() follows
    void onImportFolder(const QString &folder);

signals:
    void copyProgress(int value);
    void resetState();
    void cdInserted();
    void noDisk();
    void cdOpen();
    void cdReady();
    void copyReady();
    void startCopy();
    void copySuccess();
    void notDicomError();
    void noSpaceLeftError();
    void cancelCopy();
    void copyError();
    void requestEjection(const QString &drivePath, bool blocking);
    void defaultStateActive();
    void readingStateActive();
    void copyReadyStateActive();
    void copyingStateActive();
    void errorStateActive(const QString &error);
    void cancelStateActive();
    void successStateActive();

protected:
    void addSignalConnection(QState *state, const QString &name);
    void checkCurrentDrive();
    void onDriveAdded(const QString &drive);

protected slots:
    void onStateEntered();
    void onStateExited();
    void onCDRomWatcherDriveOpened();
    void onCDRomWatcherDriveError();
    void onCDRomWatcherDriveNotReady();
    void onCDRomWatcherDriveReady();
    void onCDRomWatcherDriveNoDisc();
    void onRetentionCheckTimeout();
    void onReadingTimeout();
    void onListingTimeout();

private:
    Q_DECLARE_PRIVATE(huxCDRomCopyController)
    QScopedPointer<huxCDRomCopyControllerPrivate> d_ptr;
};
