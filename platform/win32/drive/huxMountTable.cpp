#include "huxMountTable.h"

#include "win32driveLogging.h"

#include <QFile>

bool huxMountEntry::isBlockDevice() const
{
    return device.startsWith(QLatin1String("/dev/"));
}

bool huxMountEntry::operator==(const huxMountEntry &other) const
{
    return device == other.device && mountPoint == other.mountPoint
        && fileSystem == other.fileSystem;
}

QString huxMountTable::defaultPath()
{
    return QStringLiteral("/proc/self/mounts");
}

namespace {
// The kernel writes blanks, tabs, newlines and backslashes in paths as
// three-digit octal escapes.
QString unescaped(const QByteArray &field)
{
    QByteArray result;
    result.reserve(field.size());
    for (int i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code >= 0 && code < 256) {
                result.append(char(code));
                i += 3;
                continue;
            }
        }
        result.append(c);
    }
    return QString::fromLocal8Bit(result);
}
} // namespace

QList<huxMountEntry> huxMountTable::parse(const QByteArray &text)
{
    QList<huxMountEntry> entries;
    const QList<QByteArray> lines = text.split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        entries.append(
            { unescaped(fields.at(0)), unescaped(fields.at(1)), unescaped(fields.at(2)) });
    }
    return entries;
}

QList<huxMountEntry> huxMountTable::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcHuxWin32Drive)
            << "Cannot read the mount table" << path << ':' << file.errorString();
        return {};
    }
    // proc files report no size: read until the end
    return parse(file.readAll());
}
