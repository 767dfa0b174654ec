#pragma once

#include "huxcore_export.h"

#include <QString>
#include <QStringList>

#include <functional>

/*!
 * A folder opened without following a link, and the files below it, each
 * reached one name at a time from the open folder and never through a link.
 * Renaming or replacing anything along the folder's path after it was opened
 * changes nothing of what the calls below read, write or remove.
 *
 * Every failure is logged once, with the system's reason, and returned.
 * Move-only; the folder is closed with the object.
 */
class HUXCORE_EXPORT huxOpenedFolder
{
public:
    enum class Durability {
        SyncEachFile, // each file is on the disk before it takes its name
        SyncLater // the caller syncs the whole folder with syncFileSystem()
    };

    enum class Placement {
        // written beside the target under a temporary name, then renamed over
        // it: the target holds the old file or the whole new one
        ReplaceTarget,
        // written under the target's own name, which must not exist yet: for
        // a folder whose files only count once the caller marks it complete
        // (a rename a file costs a disc of thousands of small files much)
        NewTarget
    };

    struct Entry
    {
        QString name;
        bool isFolder = false;
        bool isRegularFile = false; // false for links, devices, pipes, sockets
        bool ownedByUs = false; // belongs to the process's effective user
    };

    huxOpenedFolder() = default;
    ~huxOpenedFolder();
    huxOpenedFolder(huxOpenedFolder &&other) noexcept;
    huxOpenedFolder &operator=(huxOpenedFolder &&other) noexcept;

    // Opens the folder at path; its last component must not be a link.
    static huxOpenedFolder open(const QString &path);
    // Opens a configured location by its canonical path: links along it, the
    // last one included (one an administrator set up), are followed once.
    static huxOpenedFolder openLocation(const QString &path);

    bool isValid() const { return m_fd >= 0; }
    QString path() const { return m_path; }

    // Creates the folder name inside this one (it must not exist yet) with
    // the given permission bits (the process's umask still applies) and opens it.
    huxOpenedFolder createFolder(const QString &name, uint permissions) const;
    // Opens the folder at a relative path ("a/b"); with createMissing,
    // missing folders are made with the permission bits of the folder they
    // are made in (never writable by others), whatever the umask.
    huxOpenedFolder folder(const QString &relativePath, bool createMissing = false) const;

    // Opens a regular file at a relative path for reading, without following a
    // link; -1 when it is anything else: a link, pipe or device is never
    // opened. The caller closes the descriptor.
    int openRegularFile(const QString &relativePath) const;

    // Copies the open file source into a file at a relative path below this
    // folder, creating missing folders, placed as placement says. Every write
    // and the close are checked. isCancelled is asked between chunks; a
    // cancelled or failed copy leaves no file behind.
    bool copyFrom(int source, const QString &relativePath, Durability durability,
                  const std::function<bool()> &isCancelled = {},
                  Placement placement = Placement::ReplaceTarget) const;

    // Writes bytes into the file name of this folder, creating it (mode 0640
    // less the umask) when missing; append adds to it, otherwise it is
    // written from its start without truncation. Refuses a link.
    bool writeFile(const QString &name, const QByteArray &bytes, bool append) const;

    // The entries of this folder, without "." and "..", sorted by name.
    QList<Entry> entries() const;
    // Removes the entry name of this folder; a folder with everything in it.
    // Links are removed themselves, never followed.
    bool remove(const QString &name) const;
    // Flushes everything written on this folder's file system to the disk.
    bool syncFileSystem() const;
    // Sets the folder's permission bits (as chmod does).
    bool setPermissions(uint permissions) const;
    // Takes an advisory lock on the folder, held until this object closes it
    // (or its process ends); false while any other opening of the folder, in
    // this process or another, holds one.
    bool tryLock() const;

private:
    huxOpenedFolder(int fd, const QString &path);
    bool removeContents() const;

    int m_fd = -1;
    QString m_path;
};
