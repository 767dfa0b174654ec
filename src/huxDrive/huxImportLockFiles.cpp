#include "huxImportLockFiles.h"

#include <QFile>

bool huxImportLockFiles::write(const QString &path, const QByteArray &stamp,
                               QIODevice::OpenMode mode)
{
    QFile file(path);
    if (!file.open(mode))
        return false;
    return file.write(stamp) == stamp.size();
}
