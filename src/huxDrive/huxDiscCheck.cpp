#include "huxDiscCheck.h"

#include "huxDicomDirReader.h"
#include "huxDriveLogging.h"
#include "huxFileSystemHelper.h"
#include "huxImportPaths.h"
#include "huxOpticalDrive.h"

#include <QDir>
#include <QFileInfo>

huxDiscCheck::huxDiscCheck(Kind kind, const QString &target, const QString &importLocation,
                           int serial)
    : m_kind(kind)
    , m_target(target)
    , m_importLocation(importLocation)
    , m_serial(serial)
{
    // the parser only reads a disc's DICOMDIR
    if (kind == Disc)
        m_reader.reset(new huxDicomDirReader);
}

huxDiscCheck::~huxDiscCheck() = default;

bool huxDiscCheck::importBytes(const huxDicomDirReader &reader, const QString &dicomDir,
                               quint64 &bytes)
{
    QStringList files;
    if (!reader.referencedFiles(dicomDir, files))
        return false;
    const QFileInfo info(dicomDir);
    bytes = quint64(info.size());
    huxImportPaths paths(info.absolutePath());
    for (const QString &file : qAsConst(files)) {
        const QString source = paths.resolveSource(file);
        const QFileInfo referenced(info.absolutePath() + QLatin1Char('/') + source);
        if (!source.isEmpty() && referenced.isFile() && !referenced.isSymLink())
            bytes += quint64(referenced.size());
    }
    return true;
}

QString huxDiscCheck::dicomDirIn(const QString &folder, const QStringList &matches)
{
    // the upper-case name wins over other spellings the file system shows
    const QString name =
        matches.contains(QStringLiteral("DICOMDIR")) ? QStringLiteral("DICOMDIR") : matches.first();
    return QDir(QFileInfo(folder).absoluteFilePath()).filePath(name);
}

huxDiscCheck::Result huxDiscCheck::check(QString &dicomDir)
{
    // the mount table is read here too: a drive is found by its device node
    const QString folder = m_kind == Disc ? huxOpticalDrive::mountPoint(m_target) : m_target;
    if (m_kind == Disc) {
        if (folder.isEmpty()
            || QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty())
            return Unlisted;
        emit listed(m_serial);
    }
    // discs list their names in upper case; Linux may show them in any case.
    // A link is no DICOMDIR of this disc or folder, wherever it leads
    const QStringList matches = folder.isEmpty()
        ? QStringList()
        : QDir(folder).entryList({ QStringLiteral("DICOMDIR") }, QDir::Files | QDir::NoSymLinks);
    if (matches.isEmpty())
        return NotDicom;
    dicomDir = dicomDirIn(folder, matches);
    if (m_kind == Folder)
        return Ready;

    quint64 bytes = 0;
    quint64 importFree = 0;
    quint64 importTotal = 0;
    Result result = Ready;
    if (!importBytes(*m_reader, dicomDir, bytes))
        result = NotDicom;
    // a volume that cannot be measured cannot be trusted to have room
    else if (!huxFileSystemHelper::getDiskFreeAndTotalSpace(m_importLocation, importFree,
                                                            importTotal)
             || importFree < bytes)
        result = NoSpaceLeft;
    qCDebug(lcHuxDrive) << "Checked" << dicomDir << ":" << result << "," << bytes
                        << "bytes to import";
    return result;
}

void huxDiscCheck::run()
{
    QString dicomDir;
    const Result result = check(dicomDir);
    emit finished(m_serial, result, dicomDir);
}
