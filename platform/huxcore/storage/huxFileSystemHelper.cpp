#include "huxFileSystemHelper.h"

#include "huxLogText.h"
#include "huxOpenedFolder.h"
#include "huxStorage.h"
#include "huxcoreLogging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool huxFileSystemHelper::copyFile(const QString &source, const QString &destination,
                                   bool overwrite)
{
    return copyFile(source, destination, overwrite, {});
}

bool huxFileSystemHelper::copyFile(const QString &source, const QString &destination,
                                   bool overwrite, const std::function<bool()> &isCancelled)
{
    const QFileInfo target(destination);
    if (!overwrite && (target.exists() || target.isSymLink())) {
        qCWarning(lcHuxCore) << "Not replacing existing file" << destination;
        return false;
    }
    const QFileInfo from(source);
    const huxOpenedFolder sourceFolder = huxOpenedFolder::open(from.absolutePath());
    const int input = sourceFolder.openRegularFile(from.fileName());
    if (input < 0)
        return false;
    const bool copied = huxStorage::mkpath(target.absolutePath())
        && huxOpenedFolder::open(target.absolutePath())
               .copyFrom(input, target.fileName(), huxOpenedFolder::Durability::SyncEachFile,
                         isCancelled);
    ::close(input);
    return copied;
}

QStringList huxFileSystemHelper::scanDirectory(const QDir &folder)
{
    QStringList files;
    // QDirIterator enters linked folders only with FollowSymlinks, which we never pass
    QDirIterator it(folder.path(), QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

QString huxFileSystemHelper::sanitizeFilename(const QString &name, const QString &replacement)
{
    static const QString unfit = QStringLiteral("<>:\"/\\|?*");
    auto isUnfit = [](QChar c) {
        return c.unicode() < 0x20 || c.unicode() == 0x7f || unfit.contains(c);
    };

    QString safeReplacement = replacement;
    if (std::any_of(safeReplacement.cbegin(), safeReplacement.cend(), isUnfit)
        || safeReplacement == QLatin1String(".") || safeReplacement == QLatin1String(".."))
        safeReplacement = QStringLiteral("_");

    QString result;
    result.reserve(name.size());
    for (const QChar c : name) {
        if (isUnfit(c))
            result += safeReplacement;
        else
            result += c;
    }
    // names that would mean "this folder" or "the parent folder", or nothing
    if (result.isEmpty() || result == QLatin1String(".") || result == QLatin1String("..")) {
        const QString filler = safeReplacement.isEmpty() ? QStringLiteral("_") : safeReplacement;
        result = result.isEmpty() ? filler : QString(result).replace(QLatin1Char('.'), filler);
    }
    return result;
}

bool huxFileSystemHelper::getDiskFreeAndTotalSpace(const QString &path, quint64 &freeBytes,
                                                   quint64 &totalBytes)
{
    const QStorageInfo storage(path);
    if (!storage.isValid() || !storage.isReady()) {
        qCWarning(lcHuxCore) << "No volume information for" << path;
        freeBytes = 0;
        totalBytes = 0;
        return false;
    }
    freeBytes = quint64(storage.bytesAvailable());
    totalBytes = quint64(storage.bytesTotal());
    return true;
}

bool huxFileSystemHelper::isRunningAsAdministrator()
{
    return geteuid() == 0;
}

bool huxFileSystemHelper::createPrivateFolder(const QString &path)
{
    if (!huxStorage::mkpath(QFileInfo(path).absolutePath()))
        return false;
    const QByteArray native = QFile::encodeName(path);
    // mkdir never follows a symbolic link at the path: it fails with EEXIST
    if (::mkdir(native.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        const int error = errno;
        qCWarning(lcHuxCore) << "Cannot create private folder" << path << ':'
                             << std::strerror(error);
        return false;
    }
    // opened without following a link, so that what is checked is what is narrowed
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat status = {};
    if (fd < 0 || ::fstat(fd, &status) != 0 || status.st_uid != ::geteuid()
        || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        // others may have put anything into a folder they may write
        qCWarning(lcHuxCore) << "Not a folder that only this user may write:" << path;
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    bool narrowed = true;
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd, S_IRWXU) != 0) {
        const int error = errno;
        qCWarning(lcHuxCore) << "Cannot close folder" << path
                             << "to other users:" << std::strerror(error);
        narrowed = false;
    }
    ::close(fd);
    return narrowed;
}

bool huxFileSystemHelper::openPrivateFile(const QString &path, QFile *file,
                                          QIODevice::OpenMode mode)
{
    const QFileInfo info(path);
    const auto refuse = [&path](const QString &why) {
        qCWarning(lcHuxCore).noquote()
            << QStringLiteral("Not using the file %1: %2").arg(huxLogText::quoted(path), why);
        return false;
    };
    const auto reason = [](int error) {
        return QString::fromLocal8Bit(std::strerror(error));
    };

    // neither the folder's last component nor the file's name is followed if it is a link
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return refuse(QStringLiteral("its folder cannot be opened without following a link: %1")
                          .arg(reason(errno)));
    // others may have put anything into a folder they may write
    struct stat folderStatus = {};
    if (::fstat(folder, &folderStatus) != 0 || folderStatus.st_uid != ::geteuid()
        || (folderStatus.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        ::close(folder);
        return refuse(QStringLiteral("its folder is not one that only this user may write"));
    }
    const QByteArray name = QFile::encodeName(info.fileName());
    // said plainly before the open, which would not tell them apart (or wait for a pipe's reader)
    struct stat found = {};
    if (::fstatat(folder, name.constData(), &found, AT_SYMLINK_NOFOLLOW) == 0
        && !S_ISREG(found.st_mode)) {
        ::close(folder);
        return refuse(S_ISLNK(found.st_mode) ? QStringLiteral("it is a symbolic link")
                                             : QStringLiteral("it is no regular file"));
    }
    const bool writing = mode & QIODevice::WriteOnly;
    int flags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK; // a pipe planted there must not block us
    if (writing)
        flags |= ((mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT;
    else
        flags |= O_RDONLY;
    if (mode & QIODevice::Append)
        flags |= O_APPEND;
    const int fd = ::openat(folder, name.constData(), flags, S_IRUSR | S_IWUSR);
    const int openError = errno;
    ::close(folder);
    if (fd < 0)
        return refuse(openError == ELOOP
                          ? QStringLiteral("it is a symbolic link")
                          : QStringLiteral("it cannot be opened: %1").arg(reason(openError)));

    struct stat status = {};
    QString problem;
    if (::fstat(fd, &status) != 0)
        problem = QStringLiteral("its owner cannot be read: %1").arg(reason(errno));
    else if (!S_ISREG(status.st_mode))
        problem = QStringLiteral("it is no regular file");
    else if (status.st_uid != ::geteuid())
        problem = QStringLiteral("it belongs to another user");
    else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0)
            problem = QStringLiteral("others may use it (mode %1) and it cannot be closed to "
                                     "them: %2")
                          .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0'))
                          .arg(reason(errno));
        else
            qCInfo(lcHuxCore).noquote()
                << QStringLiteral("The file %1 was open to other users (mode %2): now only its "
                                  "owner may use it")
                       .arg(huxLogText::quoted(path))
                       .arg(status.st_mode & 0777, 4, 8, QLatin1Char('0'));
    }
    if (problem.isEmpty() && (mode & QIODevice::Truncate) && ::ftruncate(fd, 0) != 0)
        problem = QStringLiteral("it cannot be emptied: %1").arg(reason(errno));
    if (problem.isEmpty() && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        problem = reason(errno);
    if (problem.isEmpty()
        && !file->open(fd, mode & ~QIODevice::Truncate, QFileDevice::AutoCloseHandle))
        problem = file->errorString();
    if (!problem.isEmpty()) {
        ::close(fd);
        return refuse(problem);
    }
    return true;
}

namespace {

// Opens a new owner-only file at path in file; false with errno's value in *error.
bool openNewPrivateFile(const QString &path, QFile *file, int *error)
{
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL with O_CREAT also refuses a symbolic link at the path, dangling or not
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        *error = errno;
        return false;
    }
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                    QFileDevice::AutoCloseHandle)) {
        *error = EIO;
        ::close(fd);
        ::unlink(native.constData());
        return false;
    }
    return true;
}

} // namespace

bool huxFileSystemHelper::createPrivateFile(const QString &path, QFile *file)
{
    int error = 0;
    if (openNewPrivateFile(path, file, &error))
        return true;
    qCWarning(lcHuxCore) << "Cannot create private file" << path << ':' << std::strerror(error);
    return false;
}

QString huxFileSystemHelper::createUniquePrivateFile(const QString &folder, const QString &prefix,
                                                     const QString &suffix, QFile *file)
{
    // a name taken already is most likely planted: a few more draws, then give up
    constexpr int attempts = 8;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const QString random =
            QString::number(QRandomGenerator::system()->generate64(), 36).rightJustified(13, '0');
        const QString path = QDir(folder).filePath(prefix + random + suffix);
        int error = 0;
        if (openNewPrivateFile(path, file, &error))
            return path;
        if (error == EEXIST)
            continue;
        qCWarning(lcHuxCore) << "Cannot create private file" << path << ':' << std::strerror(error);
        return QString();
    }
    qCWarning(lcHuxCore) << "Cannot create private file in" << folder
                         << ": every name drawn was taken";
    return QString();
}

QByteArray huxFileSystemHelper::readFile(const QString &path, bool *ok)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (!opened)
        qCWarning(lcHuxCore) << "Cannot read" << path << ':' << file.errorString();
    QByteArray contents = opened ? file.readAll() : QByteArray();
    const bool success = opened && file.error() == QFileDevice::NoError;
    if (ok)
        *ok = success;
    return success ? contents : QByteArray();
}
