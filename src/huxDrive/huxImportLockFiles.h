#pragma once

#include <QString>

// The marks of an incomplete import folder: the copy worker writes them into
// the import folder, the remote sender its own into the mirrored copy.
namespace huxImportLockFiles {
const QString copyLockFileName = QStringLiteral("wbqCdRomLockFile");
const QString dicomDirLockFileName = QStringLiteral("wbqCdRomDicomDirLockFile");
} // namespace huxImportLockFiles
