#include "huxFileSystemHelper.h"

#include "huxOpenedFolder.h"
#include "huxStorage.h"
#include "huxcoreLogging.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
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

bool huxFileSystemHelper::createPrivateFile(const QString &path)
{
    // O_EXCL with O_CREAT also refuses a symbolic link at the path, dangling or not
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) {
        qCWarning(lcHuxCore) << "Cannot create private file" << path << ':' << std::strerror(errno);
        return false;
    }
    ::close(fd);
    return true;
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
