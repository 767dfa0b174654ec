#include "huxCdRomSenderWorker.h"

#include "huxDriveLogging.h"
#include "huxImportLockFiles.h"
#include "huxOpenedFolder.h"
#include "huxSettingsManager.h"

#include <QAtomicInt>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <unistd.h>

class huxCdRomSenderWorkerPrivate
{
public:
    static QStringList fileSystemLookup(const QString &root);
    // the regular files below folder; false when it holds anything else
    static bool collectFiles(const huxOpenedFolder &folder, const QString &prefix,
                             QStringList &files);
    bool copyDir(const QString &sourcePath, const QString &remoteRoot) const;
    bool isCancelled() const { return cancelRequests.loadAcquire() > 0; }
    // makes the last folder of remotePath when its parent is there
    void createRemoteFolder() const;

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

bool huxCdRomSenderWorkerPrivate::collectFiles(const huxOpenedFolder &folder, const QString &prefix,
                                               QStringList &files)
{
    const QList<huxOpenedFolder::Entry> entries = folder.entries();
    for (const huxOpenedFolder::Entry &entry : entries) {
        const QString relative = prefix + entry.name;
        if (!entry.ownedByUs || !(entry.isFolder || entry.isRegularFile)) {
            qCWarning(lcHuxDrive) << "Not sending" << folder.path() << ":" << entry.name
                                  << "was not written by the import";
            return false;
        }
        if (entry.isRegularFile)
            files.append(relative);
        else if (!collectFiles(folder.folder(entry.name), relative + QLatin1Char('/'), files))
            return false;
    }
    return true;
}

void huxCdRomSenderWorkerPrivate::createRemoteFolder() const
{
    const QFileInfo remote(remotePath);
    const QString parent = remote.absolutePath();
    if (remote.exists() || !QFileInfo(parent).isDir())
        return;
    // the remote location may be reached through a link the administrator set
    // up (to the mounted share); this machine's folder in it is made without
    // following one
    if (!huxOpenedFolder::openLocation(parent).createFolder(remote.fileName(), 0770).isValid())
        qCDebug(lcHuxDrive) << "cannot create folder" << remote.fileName() << "in directory"
                            << parent << "(permission issues?)";
}

bool huxCdRomSenderWorkerPrivate::copyDir(const QString &sourcePath,
                                          const QString &remoteRoot) const
{
    // an import holds only what the import wrote: regular files and folders of ours
    const huxOpenedFolder source = huxOpenedFolder::open(sourcePath);
    QStringList files;
    if (!source.isValid() || !collectFiles(source, QString(), files))
        return false;
    if (files.isEmpty()) {
        qCDebug(lcHuxDrive) << "nothing to copy";
        return false;
    }
    if (!QFileInfo(remoteRoot).isDir()) {
        qCDebug(lcHuxDrive) << "destination cannot be reached" << remoteRoot;
        return false;
    }
    const QString name = QFileInfo(sourcePath).fileName();
    const huxOpenedFolder remote = huxOpenedFolder::open(remoteRoot).folder(name, true);
    if (!remote.isValid()) {
        qCDebug(lcHuxDrive) << "could not cd into" << sourcePath;
        return false;
    }
    if (!remote.writeFile(huxImportLockFiles::copyLockFileName,
                          QDate::currentDate().toString(Qt::TextDate).toLatin1(), false)) {
        qCWarning(lcHuxDrive) << "Cannot create lock file in directory" << remote.path();
        return false;
    }
    if (isCancelled()) {
        qCDebug(lcHuxDrive) << "copy has been canceled, returning";
        return false;
    }
    qCDebug(lcHuxDrive) << "Starting copy of" << name << "into" << remote.path() << "("
                        << files.size() << "files )";
    const auto cancelRequested = [this] {
        return isCancelled();
    };
    for (const QString &relative : files) {
        if (isCancelled()) {
            qCWarning(lcHuxDrive) << "copy has been canceled, returning";
            return false;
        }
        // each file reaches the remote disk before it takes its name: a share
        // may report a failed write only then
        const int input = source.openRegularFile(relative);
        const bool copied = input >= 0
            && remote.copyFrom(input, relative, huxOpenedFolder::Durability::SyncEachFile,
                               cancelRequested);
        if (input >= 0)
            ::close(input);
        if (!copied) {
            qCWarning(lcHuxDrive) << "failure when copying file" << sourcePath + '/' + relative
                                  << "into" << remote.path() + '/' + relative;
            return false;
        }
    }
    if (!remote.remove(huxImportLockFiles::copyLockFileName)) {
        qCDebug(lcHuxDrive) << "Cannot remove lock file from" << remote.path();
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
        d->checking = false;
        return;
    }
    d->createRemoteFolder();
    if (!QFileInfo(d->remotePath).isDir()) {
        qCDebug(lcHuxDrive) << "destination cannot be reached" << d->remotePath;
    } else {
        const QStringList folders = huxCdRomSenderWorkerPrivate::fileSystemLookup(d->localPath);
        for (const QString &folder : folders) {
            if (d->copyDir(folder, d->remotePath)) {
                qCDebug(lcHuxDrive) << "success copying" << folder << "into" << d->remotePath
                                    << ". Now, removing" << folder;
                if (!huxOpenedFolder::openLocation(d->localPath)
                         .remove(QFileInfo(folder).fileName()))
                    qCDebug(lcHuxDrive) << "failed to remove" << folder;
            } else {
                qCDebug(lcHuxDrive) << "fail copying" << folder << "to" << d->remotePath;
            }
        }
    }
    d->checking = false;
}
