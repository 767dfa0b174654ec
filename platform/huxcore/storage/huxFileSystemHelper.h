#pragma once

#include "huxcore_export.h"

#include <QByteArray>
#include <QIODevice>
#include <QStringList>

#include <functional>

class QDir;
class QFile;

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

    // Makes the folder, and any missing parents, so that only its owner may
    // enter it (mode 0700). An existing folder is taken only when it is a real
    // folder (not a symbolic link) of this user that nobody else may write;
    // one that others may read or enter is closed to them. False, with a
    // warning giving the cause, otherwise.
    static bool createPrivateFolder(const QString &path);

    // Opens the file at `path` in `file` (which has no name then) with the
    // mode, ReadOnly, WriteOnly or ReadWrite with Append or Truncate, for
    // its owner alone: writing creates a missing file with mode 0600. Nothing
    // is followed: a symbolic link as the file or as its folder's last
    // component is refused, and so is anything but a regular file (a pipe
    // is never waited for), a file of another user, and a folder that is
    // not this user's or that others may write. An existing file that others
    // may use is closed to them (said in the log). False, with a warning
    // naming the file and the cause, otherwise.
    static bool openPrivateFile(const QString &path, QFile *file, QIODevice::OpenMode mode);

    // Creates a new file at `path` that only its owner may read and write, and
    // opens it in `file` for unbuffered writing (the file object has no name
    // then). Nothing already at the path is followed or reused, a symbolic
    // link included. False, with a warning giving the cause, otherwise.
    static bool createPrivateFile(const QString &path, QFile *file);

    // Creates a new file in `folder`, named `prefix`, a random part that
    // nobody can foresee and `suffix`, that only its owner may read and
    // write, and opens it in `file` for unbuffered writing (the file object
    // has no name then). Nothing already there is followed or reused, a
    // symbolic link included. Returns the file's path; an empty one, with a
    // warning giving the cause, when no such file can be made.
    static QString createUniquePrivateFile(const QString &folder, const QString &prefix,
                                           const QString &suffix, QFile *file);

    // The whole file; *ok tells success.
    static QByteArray readFile(const QString &path, bool *ok = nullptr);

private:
    huxFileSystemHelper() = delete;
};
