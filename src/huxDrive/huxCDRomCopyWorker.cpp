#include "huxCDRomCopyWorker.h"

#include "huxDicomDirReader.h"
#include "huxDriveLogging.h"
#include "huxFileSystemHelper.h"
#include "huxImportLockFiles.h"
#include "huxImportPaths.h"
#include "huxOpenedFolder.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <atomic>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// owner and group may read, write and enter an import folder; others nothing
constexpr uint importFolderPermissions = 0770;

// a file on the disc, told apart from any other by its device and inode
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FileIdentity &other) const
    {
        return device == other.device && inode == other.inode;
    }
};

FileIdentity identityOf(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 ? FileIdentity { status.st_dev, status.st_ino }
                                     : FileIdentity {};
}

// closes a descriptor when it goes out of scope
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY(Descriptor)
    int get() const { return m_fd; }

private:
    int m_fd;
};

// The folders the files of a tree lie in, below an opened root: the files of
// one folder follow each other in a DICOMDIR, so each folder is opened once for
// a run of its files rather than component by component for every file.
class FoldersOfFiles
{
public:
    FoldersOfFiles(const huxOpenedFolder &root, bool createMissing)
        : m_root(root)
        , m_createMissing(createMissing)
    { }
    Q_DISABLE_COPY(FoldersOfFiles)

    // the opened folder that holds the file at relativePath, and the file's name in it
    const huxOpenedFolder &folderOf(const QString &relativePath, QString *name)
    {
        const int slash = relativePath.lastIndexOf(QLatin1Char('/'));
        *name = relativePath.mid(slash + 1);
        if (slash < 0)
            return m_root;
        const QString path = relativePath.left(slash);
        if (!m_last.isValid() || path != m_lastPath) {
            m_last = m_root.folder(path, m_createMissing);
            m_lastPath = path;
        }
        return m_last;
    }

private:
    const huxOpenedFolder &m_root;
    const bool m_createMissing;
    QString m_lastPath;
    huxOpenedFolder m_last;
};
} // namespace

class huxCDRomCopyWorkerPrivate
{
public:
    void createDestinationDirectory();
    bool writeLockFile(const QString &name, const QByteArray &stamp) const;
    bool copyDicomDir(const huxOpenedFolder &disc, QString &target) const;
    void clearDestinationDirectory() const;
    bool isCancelled() const { return cancelled.load(std::memory_order_acquire); }

    enum class Outcome { Success, Failure, Cancelled };
    Outcome copy(huxCDRomCopyWorker *q);
    Outcome cancelledCopy() const;
    Outcome failedCopy() const;

    QString dicomDirPath;
    QString copyLocation;
    QString destinationDirectory;
    // the copy location and the import folder, opened when the folder was made:
    // everything below is reached from them, never again by its path
    huxOpenedFolder location;
    huxOpenedFolder destination;
    std::atomic<bool> cancelled { false };
    QScopedPointer<huxDicomDirReader> reader;
};

void huxCDRomCopyWorkerPrivate::createDestinationDirectory()
{
    const QString name = QUuid::createUuid().toString(QUuid::WithBraces);
    destinationDirectory = QFileInfo(copyLocation + QLatin1Char('/') + name).absoluteFilePath();
    // the copy location may be reached through a link the administrator set up
    location = huxOpenedFolder::openLocation(copyLocation);
    destination = location.createFolder(name, importFolderPermissions);
    // held while this worker lives: a lock file without it is left by a copy that is gone
    destination.tryLock();
    // as administrator, the group (but nobody else) may manage the imports
    if (destination.isValid() && huxFileSystemHelper::isRunningAsAdministrator())
        destination.setPermissions(importFolderPermissions);
}

bool huxCDRomCopyWorkerPrivate::writeLockFile(const QString &name, const QByteArray &stamp) const
{
    if (destination.writeFile(name, stamp, true))
        return true;
    qCWarning(lcHuxDrive) << "Cannot create lock file in directory" << destinationDirectory
                          << ", aborting";
    return false;
}

bool huxCDRomCopyWorkerPrivate::copyDicomDir(const huxOpenedFolder &disc, QString &target) const
{
    const QFileInfo dicomDir(dicomDirPath);
    target = dicomDir.completeBaseName().toUpper();
    // the DICOMDIR itself must be a regular file in the disc's folder, not a link
    const Descriptor source(disc.openRegularFile(dicomDir.fileName()));
    return source.get() >= 0
        && destination.copyFrom(source.get(), target, huxOpenedFolder::Durability::SyncLater,
                                [this] { return isCancelled(); });
}

void huxCDRomCopyWorkerPrivate::clearDestinationDirectory() const
{
    if (!destination.isValid())
        return;
    const QList<huxOpenedFolder::Entry> entries = destination.entries();
    const bool locked = std::any_of(entries.cbegin(), entries.cend(), [](const auto &entry) {
        return entry.name == huxImportLockFiles::copyLockFileName;
    });
    // only a folder this copy has marked, or one it left empty, is ours to remove
    if (!locked && !entries.isEmpty())
        return;
    bool emptied = true;
    for (const huxOpenedFolder::Entry &entry : entries) {
        if (entry.name != huxImportLockFiles::copyLockFileName && !destination.remove(entry.name)) {
            qCDebug(lcHuxDrive) << "Cannot remove file" << entry.name;
            emptied = false;
        }
    }
    // the lock goes last: until then nobody takes the folder for a finished import
    if (!emptied || (locked && !destination.remove(huxImportLockFiles::copyLockFileName))
        || !location.remove(QFileInfo(destinationDirectory).fileName()))
        qCDebug(lcHuxDrive) << "Cannot remove directory" << destinationDirectory;
}

huxCDRomCopyWorkerPrivate::Outcome huxCDRomCopyWorkerPrivate::cancelledCopy() const
{
    qCDebug(lcHuxDrive) << "Copy cancelled, cleaning destination directory" << destinationDirectory;
    clearDestinationDirectory();
    return Outcome::Cancelled;
}

huxCDRomCopyWorkerPrivate::Outcome huxCDRomCopyWorkerPrivate::failedCopy() const
{
    clearDestinationDirectory();
    return Outcome::Failure;
}

huxCDRomCopyWorkerPrivate::Outcome huxCDRomCopyWorkerPrivate::copy(huxCDRomCopyWorker *q)
{
    if (!reader || !reader->hasParser()) {
        qCWarning(lcHuxDrive) << "dicom parser object not found, aborting";
        return failedCopy();
    }
    if (!destination.isValid()) {
        qCWarning(lcHuxDrive) << "Destination directory (" << destinationDirectory
                              << " ) is empty, aborting";
        return Outcome::Failure;
    }
    // made empty by initialize() and never writable by others: anything in it
    // now was put there by someone else, and is neither trusted nor removed
    if (!destination.entries().isEmpty()) {
        qCWarning(lcHuxDrive) << "Import folder" << destinationDirectory
                              << "holds files the import did not write, aborting";
        return Outcome::Failure;
    }
    const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1();
    if (!writeLockFile(huxImportLockFiles::copyLockFileName, stamp))
        return failedCopy();
    if (isCancelled())
        return cancelledCopy();
    if (!writeLockFile(huxImportLockFiles::dicomDirLockFileName, stamp))
        return failedCopy();

    const QString discPath = QFileInfo(dicomDirPath).absolutePath();
    const huxOpenedFolder disc = huxOpenedFolder::open(discPath);
    QString dicomDirName;
    if (!disc.isValid() || !copyDicomDir(disc, dicomDirName)) {
        if (isCancelled())
            return cancelledCopy();
        // quoted, as every name from a disc: a line feed in it stays on the line
        qCWarning(lcHuxDrive).nospace() << "failed to copy DICOMDIR (" << dicomDirPath << ") to "
                                        << destinationDirectory + QLatin1Char('/') + dicomDirName;
        return failedCopy();
    }
    destination.remove(huxImportLockFiles::dicomDirLockFileName);

    // the copy just made is what is parsed: the disc's file may change meanwhile
    QStringList files;
    if (!reader->referencedFiles(destinationDirectory + QLatin1Char('/') + dicomDirName, files)
        || files.isEmpty()) {
        qCWarning(lcHuxDrive) << "No files found in dicomdir" << dicomDirPath << ", aborting";
        return failedCopy();
    }
    qCDebug(lcHuxDrive) << "Starting copy of" << dicomDirPath << "to" << destinationDirectory << "("
                        << files.size() << "files )";

    huxImportPaths paths(discPath);
    FoldersOfFiles discFolders(disc, false);
    FoldersOfFiles importFolders(destination, true);
    QString name;
    QHash<QString, FileIdentity> copiedFrom; // destination -> the disc file it holds
    const auto cancelRequested = [this] {
        return isCancelled();
    };
    for (int i = 0; i < files.size(); ++i) {
        if (isCancelled())
            return cancelledCopy();
        // references come from the disc: none may lead outside the disc or the import folder
        const QString upperReference = files.at(i).toUpper();
        const QString source = paths.resolveSource(files.at(i));
        if (source.isEmpty() || !huxImportPaths::isSafeReference(upperReference)) {
            qCWarning(lcHuxDrive) << "Refusing file reference" << files.at(i) << "of"
                                  << dicomDirPath
                                  << ": it leads outside the disc or the import folder, aborting";
            return failedCopy();
        }
        // a disc file named "dicomdir" would replace the DICOMDIR just parsed
        if (upperReference == dicomDirName) {
            qCWarning(lcHuxDrive) << "Refusing file reference" << files.at(i) << "of"
                                  << dicomDirPath << ": it would replace the import's"
                                  << dicomDirName << ", aborting";
            return failedCopy();
        }
        const Descriptor input(discFolders.folderOf(source, &name).openRegularFile(name));
        const FileIdentity identity = identityOf(input.get());
        const auto earlier = copiedFrom.constFind(upperReference);
        if (earlier != copiedFrom.cend()) {
            qCWarning(lcHuxDrive) << "File" << upperReference
                                  << "already exists in destination directory"
                                  << destinationDirectory;
            // two disc files that differ only in case: one would replace the other
            if (input.get() >= 0 && !(earlier.value() == identity)) {
                qCWarning(lcHuxDrive)
                    << "[Failure] copying file:" << discPath + '/' + source
                    << ": another file of the disc has the same name in upper case";
                return failedCopy();
            }
        }
        // the same disc file referenced again: its copy is there
        const bool copiedBefore = earlier != copiedFrom.cend() && input.get() >= 0;
        // Each file is written under its own name: the import folder is new and
        // ours, and its lock file marks every file in it as unfinished until
        // the last one is on the disk.
        if (!copiedBefore
            && (input.get() < 0
                || !importFolders.folderOf(upperReference, &name)
                        .copyFrom(input.get(), name, huxOpenedFolder::Durability::SyncLater,
                                  cancelRequested, huxOpenedFolder::Placement::NewTarget))) {
            if (isCancelled())
                return cancelledCopy();
            qCWarning(lcHuxDrive) << "[Failure] copying file:" << discPath + '/' + source << "to"
                                  << destinationDirectory + '/' + upperReference;
            return failedCopy();
        }
        copiedFrom.insert(upperReference, identity);
        emit q->progress(int((i + 1) * 100.0 / files.size()));
    }
    // the lock goes only once every copied byte is on the disk
    if (!destination.syncFileSystem())
        return failedCopy();
    // a lock file left in place marks the import as never finished
    if (!destination.remove(huxImportLockFiles::copyLockFileName)) {
        qCWarning(lcHuxDrive) << "Cannot remove lock file from" << destinationDirectory
                              << ", aborting";
        return failedCopy();
    }
    return Outcome::Success;
}

huxCDRomCopyWorker::huxCDRomCopyWorker(QObject *parent)
    : QObject(parent)
    , d_ptr(new huxCDRomCopyWorkerPrivate)
{ }

huxCDRomCopyWorker::~huxCDRomCopyWorker() = default;

void huxCDRomCopyWorker::initialize(const QString &dicomDirPath, const QString &copyLocation)
{
    Q_D(huxCDRomCopyWorker);
    d->cancelled.store(false, std::memory_order_release);
    d->dicomDirPath = dicomDirPath;
    d->copyLocation = copyLocation;
    d->reader.reset(new huxDicomDirReader);
    d->createDestinationDirectory();
}

QString huxCDRomCopyWorker::destinationDirectory() const
{
    Q_D(const huxCDRomCopyWorker);
    return d->destinationDirectory;
}

void huxCDRomCopyWorker::cancel()
{
    Q_D(huxCDRomCopyWorker);
    d->cancelled.store(true, std::memory_order_release);
}

void huxCDRomCopyWorker::copy()
{
    Q_D(huxCDRomCopyWorker);
    switch (d->copy(this)) {
    case huxCDRomCopyWorkerPrivate::Outcome::Success:
        emit success();
        qCDebug(lcHuxDrive) << "Copy completed with success";
        break;
    case huxCDRomCopyWorkerPrivate::Outcome::Failure:
        emit failure();
        break;
    case huxCDRomCopyWorkerPrivate::Outcome::Cancelled:
        break;
    }
}
