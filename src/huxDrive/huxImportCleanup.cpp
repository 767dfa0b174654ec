#include "huxImportCleanup.h"

#include "huxDriveLogging.h"
#include "huxImportLockFiles.h"
#include "huxOpenedFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {
QDateTime creationTime(const QFileInfo &info)
{
    const QDateTime born = info.birthTime();
    return born.isValid() ? born : info.metadataChangeTime();
}

bool isLocked(const QString &folder)
{
    return QFileInfo::exists(folder + QLatin1Char('/') + huxImportLockFiles::copyLockFileName);
}
} // namespace

bool huxImportCleanup::hasStaleLock(const QString &path)
{
    const QFileInfo lock(path + QLatin1Char('/') + huxImportLockFiles::copyLockFileName);
    if (!lock.exists() && !lock.isSymLink())
        return false;
    if (lock.lastModified().secsTo(QDateTime::currentDateTime())
        > huxImportLockFiles::staleAfterSeconds)
        return true;
    // the copy holds the folder's lock as long as it runs
    return huxOpenedFolder::open(path).tryLock();
}

bool huxImportCleanup::isImportFolderName(const QString &name)
{
    return name.size() == 38 && name.startsWith(QLatin1Char('{'))
        && !QUuid::fromString(name).isNull();
}

QStringList huxImportCleanup::run() const
{
    qCDebug(lcHuxDrive) << "Import cleanup in progress. Files created before" << cutoff
                        << "will be removed";
    QStringList removed;
    const QStringList names = QDir(location).entryList(
        { QStringLiteral("*") }, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString &name : names) {
        if (!isImportFolderName(name))
            continue;
        const QFileInfo folder(location + QLatin1Char('/') + name);
        const QString path = folder.absoluteFilePath();
        if (!folder.isDir() || folder.isSymLink() || busyFolders.contains(path))
            continue;
        if (isLocked(path)) {
            if (!hasStaleLock(path))
                continue;
            qCDebug(lcHuxDrive) << "Removing the partial import" << path
                                << ": no copy will finish it";
            if (QDir(path).removeRecursively())
                removed.append(path);
            continue;
        }
        if (!cutoff.isValid() || creationTime(folder).secsTo(cutoff) <= 0)
            continue;
        // an empty folder (a copy that failed at once) holds nothing to lose
        const bool empty = QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System
                                              | QDir::NoDotAndDotDot);
        if (!remotePath.isEmpty() && !empty) {
            const QString mirror = remotePath + QLatin1Char('/') + name;
            if (!QFileInfo(mirror).isDir() || isLocked(mirror)) {
                qCDebug(lcHuxDrive) << "Keeping" << path << ": not yet mirrored to" << remotePath;
                continue;
            }
        }
        qCDebug(lcHuxDrive) << "Removing" << path;
        if (QDir(path).removeRecursively())
            removed.append(path);
    }
    qCDebug(lcHuxDrive) << "Import cleanup completed.";
    return removed;
}
