#pragma once

#include "huxDrive_export.h"

#include <QObject>
#include <QScopedPointer>

class huxCDRomCopyWorkerPrivate;

/*!
 * Copies one DICOM disc into a fresh import folder: the DICOMDIR and every
 * file it references, under upper-case names, with progress in percent.
 *
 * The import folder is copyLocation + "/" + a new braced UUID, made by
 * initialize() for owner and group only and kept open: every file is created
 * relative to it and never through a link, and a folder that holds anything
 * by the time copy() starts is refused. From the disc only regular files are
 * read (a link, pipe or device fails the import), the DICOMDIR included; the
 * copy of the DICOMDIR is what gets parsed. Two references that differ only
 * in case, naming different files, fail the import: one would replace the
 * other.
 *
 * The folder holds the lock file "wbqCdRomLockFile" until every file is
 * copied and flushed to the disk, so that a partial import is never mirrored
 * or removed by age; a failed or cancelled copy empties and removes the
 * folder, the lock file last, and a failed import leaves nothing behind.
 * From initialize() until it is deleted the worker holds an advisory lock on
 * the folder: a lock file without it was left by a copy that is gone, and
 * the clean-up removes that partial import. A disc file whose name is that of
 * the DICOMDIR in upper case fails the import: it would replace it.
 *
 * initialize() and cancel() are called from the owner's thread, copy() runs
 * in the worker's thread; cancel() takes effect within one chunk of the
 * file being copied. success() or failure() is emitted exactly once per
 * copy(), neither when the copy was cancelled.
 */
class HUXDRIVE_EXPORT huxCDRomCopyWorker : public QObject
{
    Q_OBJECT
public:
    explicit huxCDRomCopyWorker(QObject *parent = nullptr);
    ~huxCDRomCopyWorker() override;

    // asks the framework for the DICOMDIR parser and makes the import folder
    void initialize(const QString &dicomDirPath, const QString &copyLocation);
    // the absolute path of this copy's import folder
    QString destinationDirectory() const;

    // thread-safe
    void cancel();

public slots:
    void copy();

signals:
    void success();
    void failure();
    void progress(int value);

private:
    Q_DECLARE_PRIVATE(huxCDRomCopyWorker)
    QScopedPointer<huxCDRomCopyWorkerPrivate> d_ptr;
};
