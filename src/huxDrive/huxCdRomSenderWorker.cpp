#include "huxCdRomSenderWorker.h"

#include "huxDriveLogging.h"
#include "huxFileSystemHelper.h"
#include "huxImportLockFiles.h"
#include "huxSettingsManager.h"

#include <QAtomicInt>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

class huxCdRomSenderWorkerPrivate
{
public:
    static QStringList fileSystemLookup(const QString &root);
    bool copyDir(const QString &sourcePath, const QString &remoteRoot) const;
    bool isCancelled() const { return cancelRequests.loadAcquire() > 0; }

    QTimer *checkTimer = nullptr;
    QString localPath;
    QString remotePath;
    QAtomicInt cancelRequests;
    bool checking = false;
};

QStringList huxCdRomSenderWorkerPrivate::fileSystemLookup(const QString &root)
{
    QDir rootFolder(root);
    if (!rootFolder.exists()) {
        qCWarning(lcHuxDrive) << "directory cannot be reached: " << root;
        return {};
    }
    QStringList ready;
    const QStringList names = rootFolder.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        const QString path = root + QLatin1Char('/') + name;
        const QStringList entries = QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        if (entries.isEmpty()) {
            qCDebug(lcHuxDrive) << "Not sending empty dir" << path;
        } else if (entries.contains(huxImportLockFiles::copyLockFileName)) {
            qCDebug(lcHuxDrive) << "Not sending locked dir" << path;
        } else {
            qCDebug(lcHuxDrive) << "Found import directory" << path;
            ready.append(path);
        }
    }
    return ready;
}

bool huxCdRomSenderWorkerPrivate::copyDir(const QString &sourcePath,
                                          const QString &remoteRoot) const
{
    const QStringList files = huxFileSystemHelper::scanDirectory(QDir(sourcePath));
    if (files.isEmpty()) {
        qCDebug(lcHuxDrive) << "nothing to copy";
        return false;
    }
    QDir remote(remoteRoot);
    if (!remote.exists()) {
        qCDebug(lcHuxDrive) << "destination cannot be reached" << remoteRoot;
        return false;
    }
    const QString name = QFileInfo(sourcePath).fileName();
    remote.mkdir(name);
    if (!remote.cd(name)) {
        qCDebug(lcHuxDrive) << "could not cd into" << sourcePath;
        return false;
    }
    const QString remoteFolder = remote.absolutePath();
    const QString lockFile = remoteFolder + QLatin1Char('/') + huxImportLockFiles::copyLockFileName;
    if (!huxImportLockFiles::write(lockFile, QDate::currentDate().toString(Qt::TextDate).toLatin1(),
                                   QIODevice::ReadWrite)) {
        qCWarning(lcHuxDrive) << "Cannot create lock file in directory" << remoteFolder;
        return false;
    }
    if (isCancelled()) {
        qCDebug(lcHuxDrive) << "copy has been canceled, returning";
        return false;
    }
    qCDebug(lcHuxDrive) << "Starting copy of" << name << "into" << remoteFolder << "("
                        << files.size() << "files )";
    const auto cancelRequested = [this] {
        return isCancelled();
    };
    for (const QString &file : files) {
        const QString relative = file.mid(sourcePath.size() + 1);
        if (isCancelled()) {
            qCWarning(lcHuxDrive) << "copy has been canceled, returning";
            return false;
        }
        const QString target = remoteFolder + QLatin1Char('/') + relative;
        if (!huxFileSystemHelper::copyFile(file, target, true, cancelRequested)) {
            qCWarning(lcHuxDrive) << "failure when copying file" << file << "into" << target;
            return false;
        }
    }
    if (!QFile::remove(lockFile)) {
        qCDebug(lcHuxDrive) << "Cannot remove lock file from" << remoteFolder;
        return false;
    }
    return true;
}

huxCdRomSenderWorker::huxCdRomSenderWorker(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxCdRomSenderWorkerPrivate)
{ }

huxCdRomSenderWorker::~huxCdRomSenderWorker() = default;

void huxCdRomSenderWorker::setLocalPath(const QString &path)
{
    Q_D(huxCdRomSenderWorker);
    d->localPath = path;
}

void huxCdRomSenderWorker::setRemotePath(const QString &path)
{
    Q_D(huxCdRomSenderWorker);
    d->remotePath = path;
}

void huxCdRomSenderWorker::initialize()
{
    Q_D(huxCdRomSenderWorker);
    if (!d->checkTimer) {
        d->checkTimer = new QTimer(this);
        connect(d->checkTimer, &QTimer::timeout, this, &huxCdRomSenderWorker::checkCopyFolder);
    }
    const qint64 seconds = huxSettingsManager::instance()
                               ->value(huxSettings::CDRom::senderCheckInterval, true)
                               .toInt();
    // at least one second, at most what a timer can hold
    d->checkTimer->setInterval(
        int(qBound<qint64>(1000, seconds * 1000, std::numeric_limits<int>::max())));
    d->checkTimer->start();
}

void huxCdRomSenderWorker::uninitialize()
{
    Q_D(huxCdRomSenderWorker);
    cancel();
    if (d->checkTimer)
        d->checkTimer->stop();
}

void huxCdRomSenderWorker::cancel()
{
    Q_D(huxCdRomSenderWorker);
    d->cancelRequests.ref();
}

void huxCdRomSenderWorker::checkCopyFolder()
{
    Q_D(huxCdRomSenderWorker);
    if (d->checking)
        return;
    d->checking = true;
    if (d->remotePath.isEmpty()) {
        qCDebug(lcHuxDrive) << "remote path not set, returning";
    } else if (!QFileInfo(d->remotePath).isDir()) {
        qCDebug(lcHuxDrive) << "destination cannot be reached" << d->remotePath;
    } else {
        const QStringList folders = huxCdRomSenderWorkerPrivate::fileSystemLookup(d->localPath);
        for (const QString &folder : folders) {
            if (d->copyDir(folder, d->remotePath)) {
                qCDebug(lcHuxDrive) << "success copying" << folder << "into" << d->remotePath
                                    << ". Now, removing" << folder;
                if (!QDir(folder).removeRecursively())
                    qCDebug(lcHuxDrive) << "failed to remove" << folder;
            } else {
                qCDebug(lcHuxDrive) << "fail copying" << folder << "to" << d->remotePath;
            }
        }
    }
    d->checking = false;
}
