#include "huxOpenedFolder.h"

#include "huxcoreLogging.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace {
constexpr size_t copyChunkSize = 8 << 20;
constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Logs a failure with the system's reason. The caller passes errno, so it is
// read before any of the logging runs: setting up the logging for the first
// message of a process changes errno.
void warnFailure(const char *what, const QString &path, int error)
{
    qCWarning(lcHuxCore) << what << path << ':' << reason(error);
}

QByteArray encoded(const QString &name)
{
    return QFile::encodeName(name);
}

bool isPlainName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0));
}

// Copies the next chunk inside the kernel where the file systems allow it,
// else through a buffer. Returns the bytes copied, 0 at the end, -1 on error.
ssize_t copyChunk(int input, int output, QByteArray &buffer, bool &inKernel)
{
    if (inKernel) {
        const ssize_t copied = ::copy_file_range(input, nullptr, output, nullptr, copyChunkSize, 0);
        if (copied >= 0)
            return copied;
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
            return -1;
        inKernel = false; // the file offsets are unchanged after these errors
    }
    buffer.resize(int(copyChunkSize));
    const ssize_t got = ::read(input, buffer.data(), size_t(buffer.size()));
    if (got <= 0)
        return got;
    ssize_t written = 0;
    while (written < got) {
        const ssize_t put = ::write(output, buffer.constData() + written, size_t(got - written));
        if (put < 0)
            return -1;
        written += put;
    }
    return got;
}
} // namespace

huxOpenedFolder::huxOpenedFolder(int fd, const QString &path)
    : m_fd(fd)
    , m_path(path)
{ }

huxOpenedFolder::~huxOpenedFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

huxOpenedFolder::huxOpenedFolder(huxOpenedFolder &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_path(std::move(other.m_path))
{ }

huxOpenedFolder &huxOpenedFolder::operator=(huxOpenedFolder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_path = std::move(other.m_path);
    }
    return *this;
}

huxOpenedFolder huxOpenedFolder::open(const QString &path)
{
    const int fd = ::open(encoded(path).constData(), folderFlags);
    if (fd < 0) {
        warnFailure("Cannot open folder", path, errno);
        return {};
    }
    return huxOpenedFolder(fd, path);
}

huxOpenedFolder huxOpenedFolder::openLocation(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) {
        warnFailure("Cannot open folder", path, ENOENT);
        return {};
    }
    return open(canonical);
}

huxOpenedFolder huxOpenedFolder::createFolder(const QString &name, uint permissions) const
{
    const QString path = m_path + QLatin1Char('/') + name;
    if (!isValid() || !isPlainName(name)
        || ::mkdirat(m_fd, encoded(name).constData(), mode_t(permissions)) != 0) {
        warnFailure("Cannot create folder", path, errno);
        return {};
    }
    const int fd = ::openat(m_fd, encoded(name).constData(), folderFlags);
    if (fd < 0) {
        warnFailure("Cannot open folder", path, errno);
        return {};
    }
    return huxOpenedFolder(fd, path);
}

huxOpenedFolder huxOpenedFolder::folder(const QString &relativePath, bool createMissing) const
{
    if (!isValid())
        return {};
    int fd = ::dup(m_fd);
    QString path = m_path;
    const QStringList parts = relativePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray name = encoded(part);
        int next = isPlainName(part) ? ::openat(fd, name.constData(), folderFlags) : -1;
        if (next < 0 && errno == ENOENT && createMissing && isPlainName(part)) {
            if (::mkdirat(fd, name.constData(), 0700) == 0) {
                next = ::openat(fd, name.constData(), folderFlags);
                // a new folder is open to whom the folder it is made in is open
                // (the umask would close it to the group)
                struct stat parent;
                if (next >= 0
                    && (::fstat(fd, &parent) != 0
                        || ::fchmod(next, parent.st_mode & (S_ISGID | 0775)) != 0))
                    warnFailure("Cannot change the permissions of", path, errno);
            } else if (errno == EEXIST) {
                next = ::openat(fd, name.constData(), folderFlags);
            }
        }
        const int error = errno;
        ::close(fd);
        if (next < 0) {
            warnFailure("Cannot open folder", path, error);
            return {};
        }
        fd = next;
    }
    return huxOpenedFolder(fd, path);
}

int huxOpenedFolder::openRegularFile(const QString &relativePath) const
{
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    // a name in this folder is opened from it, without opening it again
    const huxOpenedFolder inner = slash < 0 ? huxOpenedFolder() : folder(relativePath.left(slash));
    const huxOpenedFolder &parent = slash < 0 ? *this : inner;
    const QString name = relativePath.mid(slash + 1);
    const QString path = m_path + QLatin1Char('/') + relativePath;
    if (!parent.isValid())
        return -1;
    if (!isPlainName(name)) {
        warnFailure("Cannot read", path, EINVAL);
        return -1;
    }
    // the entry itself first, without opening it for reading: opening a device
    // or a pipe may itself do something; a link is never followed
    const int entryFd =
        ::openat(parent.m_fd, encoded(name).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entryFd < 0) {
        warnFailure("Cannot read", path, errno);
        return -1;
    }
    struct stat status;
    if (::fstat(entryFd, &status) != 0 || !S_ISREG(status.st_mode)) {
        qCWarning(lcHuxCore) << "Cannot read" << path << ": not a regular file";
        ::close(entryFd);
        return -1;
    }
    // then the very file checked, opened again for reading through its
    // descriptor: nothing put under its name meanwhile can take its place, so
    // what is opened is the regular file checked (no pipe that could block)
    const QByteArray reopened = "/proc/self/fd/" + QByteArray::number(entryFd);
    const int fd = ::open(reopened.constData(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    const int error = errno;
    ::close(entryFd);
    if (fd < 0) {
        warnFailure("Cannot read", path, error);
        return -1;
    }
    return fd;
}

bool huxOpenedFolder::copyFrom(int source, const QString &relativePath, Durability durability,
                               const std::function<bool()> &isCancelled, Placement placement) const
{
    const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
    const huxOpenedFolder inner =
        slash < 0 ? huxOpenedFolder() : folder(relativePath.left(slash), true);
    const huxOpenedFolder &parent = slash < 0 ? *this : inner;
    const QString name = relativePath.mid(slash + 1);
    const QString target = m_path + QLatin1Char('/') + relativePath;
    if (!parent.isValid() || !isPlainName(name))
        return false;

    // a new file, never an existing file or link: the target itself, or a
    // temporary name beside it
    const bool replacing = placement == Placement::ReplaceTarget;
    const int createFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    QByteArray written = encoded(name);
    int output = -1;
    if (replacing) {
        // ".", the name cut to what the file system allows, ".", eight hex digits
        const QByteArray stem = written.left(NAME_MAX - 10);
        for (int attempt = 0; output < 0 && attempt < 100; ++attempt) {
            written = '.' + stem + '.'
                + QByteArray::number(QRandomGenerator::global()->generate(), 16)
                      .rightJustified(8, '0');
            output = ::openat(parent.m_fd, written.constData(), createFlags, 0644);
            if (output < 0 && errno != EEXIST)
                break;
        }
    } else {
        output = ::openat(parent.m_fd, written.constData(), createFlags, 0644);
    }
    if (output < 0) {
        warnFailure("Cannot write", target, errno);
        return false;
    }
    auto discard = [&] {
        ::unlinkat(parent.m_fd, written.constData(), 0);
        return false;
    };

    QByteArray buffer;
    bool inKernel = true;
    for (;;) {
        if (isCancelled && isCancelled()) {
            ::close(output);
            return discard();
        }
        const ssize_t copied = copyChunk(source, output, buffer, inKernel);
        if (copied == 0)
            break;
        if (copied < 0) {
            warnFailure("Cannot copy to", target, errno);
            ::close(output);
            return discard();
        }
    }
    // With SyncLater the pages are left to the one sync of the whole folder:
    // starting the write-back of each file here costs an I/O request per file,
    // which a disc of thousands of small files pays thousands of times. On a
    // network share a failed write may show only when the file is flushed or
    // closed: the close is checked.
    const bool synced = durability != Durability::SyncEachFile || ::fsync(output) == 0;
    const int syncError = errno;
    const bool closed = ::close(output) == 0;
    if (!synced || !closed) {
        if (!synced)
            errno = syncError;
        warnFailure("Cannot complete", target, errno);
        return discard();
    }
    if (replacing
        && ::renameat(parent.m_fd, written.constData(), parent.m_fd, encoded(name).constData())
            != 0) {
        warnFailure("Cannot complete", target, errno);
        return discard();
    }
    if (durability == Durability::SyncEachFile && ::fsync(parent.m_fd) != 0) {
        warnFailure("Cannot complete", target, errno);
        return false;
    }
    return true;
}

bool huxOpenedFolder::writeFile(const QString &name, const QByteArray &bytes, bool append) const
{
    const QString path = m_path + QLatin1Char('/') + name;
    const int fd = isValid() && isPlainName(name)
        ? ::openat(m_fd, encoded(name).constData(),
                   O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (append ? O_APPEND : 0), 0640)
        : -1;
    if (fd < 0) {
        warnFailure("Cannot write", path, errno);
        return false;
    }
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t put =
            ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0)
            break;
        written += put;
    }
    if (written < bytes.size() || ::close(fd) != 0) {
        warnFailure("Cannot write", path, errno);
        return false;
    }
    return true;
}

QList<huxOpenedFolder::Entry> huxOpenedFolder::entries() const
{
    QList<Entry> result;
    const int fd = isValid() ? ::dup(m_fd) : -1;
    DIR *listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (!listing) {
        if (fd >= 0)
            ::close(fd);
        return result;
    }
    ::rewinddir(listing);
    const uid_t us = ::geteuid();
    while (const dirent *item = ::readdir(listing)) {
        const QString name = QFile::decodeName(item->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        struct stat status;
        Entry entry;
        entry.name = name;
        if (::fstatat(m_fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isFolder = S_ISDIR(status.st_mode);
            entry.isRegularFile = S_ISREG(status.st_mode);
            entry.ownedByUs = status.st_uid == us;
        }
        result.append(entry);
    }
    ::closedir(listing);
    std::sort(result.begin(), result.end(),
              [](const Entry &a, const Entry &b) { return a.name < b.name; });
    return result;
}

bool huxOpenedFolder::removeContents() const
{
    bool removed = true;
    const QList<Entry> all = entries();
    for (const Entry &entry : all)
        removed = remove(entry.name) && removed;
    return removed;
}

bool huxOpenedFolder::remove(const QString &name) const
{
    if (!isValid() || !isPlainName(name))
        return false;
    const QByteArray encodedName = encoded(name);
    struct stat status;
    if (::fstatat(m_fd, encodedName.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(status.st_mode)) {
        const huxOpenedFolder inner = folder(name);
        if (!inner.isValid() || !inner.removeContents()
            || ::unlinkat(m_fd, encodedName.constData(), AT_REMOVEDIR) != 0) {
            qCDebug(lcHuxCore) << "Cannot remove folder" << m_path + QLatin1Char('/') + name;
            return false;
        }
        return true;
    }
    if (::unlinkat(m_fd, encodedName.constData(), 0) != 0) {
        const int error = errno;
        qCDebug(lcHuxCore) << "Cannot remove" << m_path + QLatin1Char('/') + name << ':'
                           << reason(error);
        return false;
    }
    return true;
}

bool huxOpenedFolder::syncFileSystem() const
{
    if (!isValid() || ::syncfs(m_fd) != 0) {
        warnFailure("Cannot flush to the disk", m_path, errno);
        return false;
    }
    return true;
}

bool huxOpenedFolder::setPermissions(uint permissions) const
{
    if (!isValid() || ::fchmod(m_fd, mode_t(permissions)) != 0) {
        warnFailure("Cannot change the permissions of", m_path, errno);
        return false;
    }
    return true;
}

bool huxOpenedFolder::tryLock() const
{
    if (!isValid())
        return false;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
        return true;
    if (errno != EWOULDBLOCK)
        warnFailure("Cannot lock", m_path, errno);
    return false;
}
