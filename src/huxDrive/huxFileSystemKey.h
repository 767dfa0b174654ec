#pragma once

#include "huxDrive_export.h"

#include <QByteArray>
#include <QString>

/*!
 * Names the mounted file system a path lies on without touching the path:
 * a disc that stops answering would hold any stat, link resolution or
 * listing of it. The path is made absolute against the working folder and
 * cleaned lexically ("mnt//", "./mnt" and "/x/../mnt" become one), then
 * matched against the process's mount table (/proc/self/mountinfo), which
 * the kernel writes without asking the file systems. A path that is the
 * source of a mount (a device node such as "/dev/sr0") names that mount;
 * any other path the mount with the longest mount point that holds it, the
 * last such mount when several are stacked on one folder.
 *
 * Two paths on one mount get the same key; a path reached through a link
 * counts where the link lies, since following it would touch the target.
 */
class HUXDRIVE_TEST_EXPORT huxFileSystemKey
{
public:
    static QString mountInfoPath(); // "/proc/self/mountinfo"

    // the key of the file system path lies on, from this process's mount table
    static QString of(const QString &path);
    // the same from the text of a mount table in the format of /proc/self/mountinfo;
    // without a mount that holds it, the cleaned absolute path is the key
    static QString of(const QString &path, const QByteArray &mountInfo);
    // the absolute, lexically cleaned form of path
    static QString cleanAbsolutePath(const QString &path);

private:
    huxFileSystemKey() = delete;
};
