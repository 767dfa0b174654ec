#include "huxFileSystemKey.h"

#include "huxDriveLogging.h"

#include <QDir>
#include <QFile>

namespace {
// The kernel writes a blank, tab, line feed or backslash in a mount point or
// a source as a three-digit octal escape; the path is written the same way
// to compare it with the table as it stands.
QByteArray escapedAsInMountInfo(const QString &path)
{
    const QByteArray raw = QFile::encodeName(path);
    QByteArray escaped;
    escaped.reserve(raw.size());
    for (const char c : raw) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\')
            escaped += '\\' + QByteArray::number(uchar(c), 8).rightJustified(3, '0');
        else
            escaped += c;
    }
    return escaped;
}

bool holds(const QByteArray &mountPoint, const QByteArray &path)
{
    return mountPoint == "/" || path == mountPoint
        || (path.startsWith(mountPoint) && path.at(mountPoint.size()) == '/');
}
} // namespace

QString huxFileSystemKey::mountInfoPath()
{
    return QStringLiteral("/proc/self/mountinfo");
}

QString huxFileSystemKey::cleanAbsolutePath(const QString &path)
{
    return QDir::cleanPath(
        QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path);
}

QString huxFileSystemKey::of(const QString &path)
{
    QFile table(mountInfoPath());
    if (!table.open(QIODevice::ReadOnly)) {
        qCWarning(lcHuxDrive) << "Cannot read the mount table" << mountInfoPath() << ':'
                              << table.errorString();
        return of(path, QByteArray());
    }
    // proc files report no size: read until the end
    return of(path, table.readAll());
}

QString huxFileSystemKey::of(const QString &path, const QByteArray &mountInfo)
{
    const QString clean = cleanAbsolutePath(path);
    const QByteArray wanted = escapedAsInMountInfo(clean);
    QByteArray holdingMount;
    int holdingLength = -1;
    QByteArray sourceMount;
    const QList<QByteArray> lines = mountInfo.split('\n');
    for (const QByteArray &line : lines) {
        // id, parent, device, root, mount point, options, optional fields,
        // "-", file system type, source, super block options
        const QList<QByteArray> fields = line.split(' ');
        const int separator = fields.indexOf("-", 6);
        if (fields.size() < 5)
            continue;
        const QByteArray &mountPoint = fields.at(4);
        if (separator > 0 && separator + 2 < fields.size() && fields.at(separator + 2) == wanted)
            sourceMount = fields.at(0);
        if (holds(mountPoint, wanted) && mountPoint.size() >= holdingLength) {
            holdingMount = fields.at(0);
            holdingLength = mountPoint.size();
        }
    }
    if (!sourceMount.isEmpty())
        return QStringLiteral("mount ") + QString::fromLatin1(sourceMount);
    if (!holdingMount.isEmpty())
        return QStringLiteral("mount ") + QString::fromLatin1(holdingMount);
    return QStringLiteral("path ") + clean;
}
