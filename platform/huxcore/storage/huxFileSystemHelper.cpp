#include "huxFileSystemHelper.h"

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
    struct stat status = {};
    if (::lstat(native.constData(), &status) != 0) {
        const int error = errno;
        qCWarning(lcHuxCore) << "Cannot look at folder" << path << ':' << std::strerror(error);
        return false;
    }
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid()
        || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        qCWarning(lcHuxCore) << "Not a folder that only this user may write:" << path;
        return false;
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
        qCWarning(lcHuxCore) << "Cannot create private file" << path << ':'
                             << std::strerror(error);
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
