#pragma once

#include "huxcore_export.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

class QDir;

/*!
 * File-system functions of the framework.
 */
class HUXCORE_EXPORT huxFileSystemHelper
{
public:
    // Copies one regular file (never a link, pipe or device). Missing folders
    // of the destination are created; the data is written under a temporary
    // name, synced, and renamed when complete, so an interrupted or failed
    // copy never leaves a partial file under the final name. An existing
    // destination is replaced only when overwrite is true.
    static bool copyFile(const QString &source, const QString &destination, bool overwrite = true);
    // The same, asking isCancelled between chunks of the file: a cancelled
    // copy stops within one chunk, leaves no partial file and returns false.
    static bool copyFile(const QString &source, const QString &destination, bool overwrite,
                         const std::function<bool()> &isCancelled);

    // Paths of all files below the folder, at any depth, each beginning with
    // the folder's path and "/", sorted. Folders reached through a symbolic
    // link are not entered (a link back up the tree would loop).
    static QStringList scanDirectory(const QDir &folder);

    // The name with every character unfit for a file name replaced by the
    // replacement; the result is never empty, ".", ".." or a path.
    static QString sanitizeFilename(const QString &name, const QString &replacement);

    // Free and total bytes of the volume holding path; false when unknown.
    static bool getDiskFreeAndTotalSpace(const QString &path, quint64 &freeBytes,
                                         quint64 &totalBytes);

    static bool isRunningAsAdministrator();

    // Creates a new, empty file that only its owner may read and write. False
    // (with a warning) when anything already exists at the path, a symbolic
    // link included, or the file cannot be made.
    static bool createPrivateFile(const QString &path);

    // The whole file; *ok tells success.
    static QByteArray readFile(const QString &path, bool *ok = nullptr);

private:
    huxFileSystemHelper() = delete;
};
