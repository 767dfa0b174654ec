#include "fileModes.h"

#include <QFile>

#include <sys/stat.h>

namespace testSupport {

mode_t modeOf(const QString &path)
{
    struct stat status = {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

} // namespace testSupport
