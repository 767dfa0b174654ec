#pragma once

#include <QString>

// The marks of an incomplete import folder: the copy worker writes them into
// the import folder, the remote sender its own into the mirrored copy.
namespace huxImportLockFiles {
const QString copyLockFileName = QStringLiteral("wbqCdRomLockFile");
const QString dicomDirLockFileName = QStringLiteral("wbqCdRomDicomDirLockFile");
// While its copy runs, the copy worker holds an advisory lock on the import
// folder. A lock file without that lock (its process is gone), or older than
// this, marks a partial import that no copy will finish.
constexpr qint64 staleAfterSeconds = 24 * 3600;
} // namespace huxImportLockFiles
