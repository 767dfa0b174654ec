#pragma once

#include "win32drive_export.h"

#include <QList>
#include <QString>

/*!
 * One line of the kernel's mount table.
 */
struct WIN32DRIVE_EXPORT huxMountEntry
{
    QString device; // "/dev/sr0", "/dev/loop3", or a name such as "tmpfs"
    QString mountPoint; // absolute path
    QString fileSystem; // "iso9660", "squashfs", ...

    // mounted from a block device node, as a disc or a stick is
    bool isBlockDevice() const;
    bool operator==(const huxMountEntry &other) const;
};

/*!
 * Reads the mount table of this process's mount namespace.
 */
class WIN32DRIVE_EXPORT huxMountTable
{
public:
    static QString defaultPath(); // "/proc/self/mounts"

    // Entries in mount order; empty when the table cannot be read.
    static QList<huxMountEntry> read(const QString &path = defaultPath());
    // Parses the text of a mount table (fields separated by blanks, octal
    // escapes such as "\040" for a blank inside a path).
    static QList<huxMountEntry> parse(const QByteArray &text);

private:
    huxMountTable() = delete;
};
