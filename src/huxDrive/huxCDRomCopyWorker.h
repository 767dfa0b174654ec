#pragma once

#include "huxDrive_export.h"

#include <QObject>
#include <QScopedPointer>

class huxCDRomCopyWorkerPrivate;

/*!
 * Copies one DICOM disc into a fresh import folder: the DICOMDIR and every
 * file it references, under upper-case names, with progress in percent.
 *
 * The import folder is copyLocation + "/" + a new braced UUID. It holds the
 * lock file "wbqCdRomLockFile" until every file is copied, so that a partial
 * import is never mirrored or removed by age; a failed or cancelled copy
 * empties and removes the folder, the lock file last.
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
