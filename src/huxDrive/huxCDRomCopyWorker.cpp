#include "huxCDRomCopyWorker.h"

#include "huxAbstractProcess.h"
#include "huxAbstractProcessFactory.h"
#include "huxDicomDirData.h"
#include "huxDriveLogging.h"
#include "huxFileSystemHelper.h"
#include "huxImportLockFiles.h"
#include "huxImportPaths.h"
#include "huxSmartPointer.h"
#include "huxStringListData.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <atomic>

class huxCDRomCopyWorkerPrivate
{
public:
    QString createDestinationDirectory() const;
    QStringList dicomDirFileList() const;
    bool writeLockFile(const QString &name, const QByteArray &stamp) const;
    void clearDestinationDirectory() const;
    bool isCancelled() const { return cancelled.load(std::memory_order_acquire); }

    // the copy itself; true when it ends with a signal to send (success or failure)
    enum class Outcome { Success, Failure, Cancelled };
    Outcome copy(huxCDRomCopyWorker *q);
    Outcome cancelledCopy() const;
    Outcome failedCopy() const;

    QString dicomDirPath;
    QString copyLocation;
    QString destinationDirectory;
    std::atomic<bool> cancelled { false };
    huxSmartPointer<huxAbstractProcess> parser;
};

QString huxCDRomCopyWorkerPrivate::createDestinationDirectory() const
{
    const QString folder =
        copyLocation + QLatin1Char('/') + QUuid::createUuid().toString(QUuid::WithBraces);
    if (!QFileInfo::exists(folder))
        QDir().mkdir(folder);
    const QString absolute = QFileInfo(folder).absoluteFilePath();
    if (huxFileSystemHelper::isRunningAsAdministrator())
        huxFileSystemHelper::setWritePermissionToAllUsers(absolute);
    return absolute;
}

QStringList huxCDRomCopyWorkerPrivate::dicomDirFileList() const
{
    if (!parser)
        return {};
    huxSmartPointer<huxStringListData> input(new huxStringListData);
    input->setData({ dicomDirPath });
    parser->setInput(input.data(), 0);
    const int result = parser->run();
    parser->setInput(nullptr, 0);
    if (result != 0)
        return {};

    huxSmartPointer<huxAbstractData> output(parser->output());
    auto *dicomDir = qobject_cast<huxDicomDirData *>(output.data());
    if (!dicomDir || dicomDir->identifier() != QLatin1String("huxDicomDirData"))
        return {};
    QStringList files;
    const huxDicomDirRecord record = dicomDir->data();
    for (const huxDicomDirPatient &patient : record.patients) {
        for (const huxDicomDirStudy &study : patient.studies) {
            for (const huxDicomDirSeries &series : study.series) {
                for (const huxDicomDirImage &image : series.images)
                    files.append(
                        QString(image.referencedFile).replace(QLatin1Char('\\'), QLatin1Char('/')));
            }
        }
    }
    return files;
}

bool huxCDRomCopyWorkerPrivate::writeLockFile(const QString &name, const QByteArray &stamp) const
{
    if (huxImportLockFiles::write(destinationDirectory + QLatin1Char('/') + name, stamp,
                                  QIODevice::WriteOnly | QIODevice::Append))
        return true;
    qCWarning(lcHuxDrive) << "Cannot create lock file in directory" << destinationDirectory
                          << ", aborting";
    return false;
}

void huxCDRomCopyWorkerPrivate::clearDestinationDirectory() const
{
    QDir folder(destinationDirectory);
    if (destinationDirectory.isEmpty() || !folder.exists())
        return;
    // only a folder this copy has marked is ours to remove
    if (!folder.exists(huxImportLockFiles::copyLockFileName))
        return;
    bool emptied = true;
    const QFileInfoList entries =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == huxImportLockFiles::copyLockFileName)
            continue;
        const bool removed = entry.isDir() && !entry.isSymLink()
            ? QDir(entry.filePath()).removeRecursively()
            : QFile::remove(entry.filePath());
        if (!removed) {
            qCDebug(lcHuxDrive) << "Cannot remove file" << entry.fileName();
            emptied = false;
        }
    }
    // the lock goes last: until then nobody takes the folder for a finished import
    if (!emptied || !folder.remove(huxImportLockFiles::copyLockFileName)
        || !QDir().rmdir(destinationDirectory))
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
    if (!parser) {
        qCWarning(lcHuxDrive) << "dicom parser object not found, aborting";
        return Outcome::Failure;
    }
    const QStringList files = dicomDirFileList();
    if (files.isEmpty()) {
        qCWarning(lcHuxDrive) << "No files found in dicomdir" << dicomDirPath << ", aborting";
        return Outcome::Failure;
    }
    if (destinationDirectory.isEmpty() || !QFileInfo(destinationDirectory).isDir()) {
        qCWarning(lcHuxDrive) << "Destination directory (" << destinationDirectory
                              << " ) is empty, aborting";
        return Outcome::Failure;
    }
    const QByteArray stamp = QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1();
    if (!writeLockFile(huxImportLockFiles::copyLockFileName, stamp))
        return failedCopy();
    if (isCancelled())
        return cancelledCopy();
    if (!writeLockFile(huxImportLockFiles::dicomDirLockFileName, stamp))
        return failedCopy();

    const QFileInfo dicomDir(dicomDirPath);
    const QString dicomDirTarget =
        destinationDirectory + QLatin1Char('/') + dicomDir.completeBaseName().toUpper();
    if (!huxFileSystemHelper::copyFile(dicomDirPath, dicomDirTarget, true)) {
        qCWarning(lcHuxDrive, "failed to copy DICOMDIR (%s) to %s", qUtf8Printable(dicomDirPath),
                  qUtf8Printable(dicomDirTarget));
        return failedCopy();
    }
    QFile::remove(destinationDirectory + QLatin1Char('/')
                  + huxImportLockFiles::dicomDirLockFileName);
    qCDebug(lcHuxDrive) << "Starting copy of" << dicomDirPath << "to" << destinationDirectory << "("
                        << files.size() << "files )";

    huxImportPaths paths(dicomDir.absolutePath());
    const auto cancelRequested = [this] {
        return isCancelled();
    };
    for (int i = 0; i < files.size(); ++i) {
        if (isCancelled())
            return cancelledCopy();
        // references come from the disc: none may lead outside the disc or the import folder
        const QString upperReference = files.at(i).toUpper();
        const QString source = paths.resolveSource(files.at(i));
        const QString destination = huxImportPaths::joined(destinationDirectory, upperReference);
        if (source.isEmpty() || destination.isEmpty()) {
            qCWarning(lcHuxDrive) << "Refusing file reference" << files.at(i) << "of"
                                  << dicomDirPath
                                  << ": it leads outside the disc or the import folder, aborting";
            return failedCopy();
        }
        if (QFileInfo::exists(destination))
            qCWarning(lcHuxDrive) << "File" << upperReference
                                  << "already exists in destination directory"
                                  << destinationDirectory;
        if (!huxFileSystemHelper::copyFile(source, destination, true, cancelRequested)) {
            if (isCancelled())
                return cancelledCopy();
            qCWarning(lcHuxDrive) << "[Failure] copying file:" << source << "to" << destination;
            return failedCopy();
        }
        emit q->progress(int((i + 1) * 100.0 / files.size()));
    }
    if (!QFile::remove(destinationDirectory + QLatin1Char('/')
                       + huxImportLockFiles::copyLockFileName))
        qCDebug(lcHuxDrive) << "Cannot remove lock file from" << destinationDirectory;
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
    d->parser = huxAbstractProcessFactory::instance()->createSmartPointer(
        QStringLiteral("huxProcessDicomDirParser"));
    if (!d->parser)
        qCWarning(lcHuxDrive) << "Cannot create dicom parser";
    d->destinationDirectory = d->createDestinationDirectory();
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
