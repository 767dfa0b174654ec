#include "huxDiscCheck.h"

#include "huxDicomDirReader.h"
#include "huxDriveLogging.h"
#include "huxFileSystemHelper.h"
#include "huxImportPaths.h"

#include <QFileInfo>

huxDiscCheck::huxDiscCheck(const QString &dicomDir, const QString &importLocation, int serial)
    : m_dicomDir(dicomDir)
    , m_importLocation(importLocation)
    , m_serial(serial)
    , m_reader(new huxDicomDirReader)
{ }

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

void huxDiscCheck::run()
{
    quint64 bytes = 0;
    quint64 importFree = 0;
    quint64 importTotal = 0;
    Result result = Ready;
    if (!importBytes(*m_reader, m_dicomDir, bytes))
        result = NotDicom;
    // a volume that cannot be measured cannot be trusted to have room
    else if (!huxFileSystemHelper::getDiskFreeAndTotalSpace(m_importLocation, importFree,
                                                            importTotal)
             || importFree < bytes)
        result = NoSpaceLeft;
    qCDebug(lcHuxDrive) << "Checked" << m_dicomDir << ":" << result << "," << bytes
                        << "bytes to import";
    emit finished(m_serial, result);
}
