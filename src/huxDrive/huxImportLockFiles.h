#pragma once

#include <QIODevice>
#include <QString>

// The marks of an incomplete import folder: the copy worker writes them into
// the import folder, the remote sender its own into the mirrored copy.
namespace huxImportLockFiles {
const QString copyLockFileName = QStringLiteral("wbqCdRomLockFile");
const QString dicomDirLockFileName = QStringLiteral("wbqCdRomDicomDirLockFile");

// Opens the file in the given mode and writes the stamp; false when the file
// cannot be written.
bool write(const QString &path, const QByteArray &stamp, QIODevice::OpenMode mode);
} // namespace huxImportLockFiles
