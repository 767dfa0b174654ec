#include "huxDocumentationPaths.h"

#include "huxStorage.h"

#include <QDir>

QString hux::telvoraStreamingDocumentationFilePath()
{
    return QDir(huxStorage::appDirPath()).filePath(QStringLiteral("doc/TelvoraStreaming.pdf"));
}
