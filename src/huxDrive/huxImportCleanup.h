#pragma once

#include "huxDrive_export.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

/*!
 * One retention clean-up of the import folder, with everything it needs
 * captured when it is started, so that it can run in a thread of its own.
 *
 * It removes import folders (named by a braced UUID) created before the
 * cut-off that are finished: not the folder of a running copy, never one that
 * still holds the copy's lock file, and, while a remote folder is set, only
 * those whose mirror there is complete, so that an unreachable remote folder
 * loses no import. Without a cut-off (retention disabled) it keeps them all.
 *
 * It also removes, whatever their age, partial imports whose lock is stale:
 * no copy holds the lock (the copy's process ended, by a crash for
 * instance) or the lock file is older than huxImportLockFiles::staleAfterSeconds
 * (a copy given up on a disc that never answered).
 */
struct HUXDRIVE_TEST_EXPORT huxImportCleanup
{
    QString location;
    QDateTime cutoff;
    // the remote folder that receives this machine's imports; empty: no mirror
    QString remotePath;
    // absolute paths of folders being copied into
    QStringList busyFolders;

    // the absolute paths removed
    QStringList run() const;

    static bool isImportFolderName(const QString &name);
    // whether the import folder at path holds a lock file that no copy will remove
    static bool hasStaleLock(const QString &path);
};
