#include "huxSessionServerLog.h"

#include "huxFileSystemHelper.h"
#include "telvoraCoreLogging.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString LogPattern = QStringLiteral("*.log");

bool makePrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!info.exists() && !QDir().mkpath(folder))
        return false;
    if (info.isSymLink() || !QFileInfo(folder).isDir())
        return false;
    return QFile::setPermissions(
        folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

huxSessionServerLog::huxSessionServerLog(const QString &folder, const QString &fileName,
                                         const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
    if (!makePrivateFolder(folder)) {
        qCWarning(lcTelvoraCore) << "Cannot make the session server log folder" << folder;
        return;
    }
    removeOldestLogs(folder);
    const QString path = QDir(folder).filePath(fileName);
    if (!huxFileSystemHelper::createPrivateFile(path))
        return;
    m_file.setFileName(path);
    // the file was just made; a link put in its place meanwhile is not followed
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::ExistingOnly)
        || QFileInfo(path).isSymLink()) {
        qCWarning(lcTelvoraCore) << "Cannot write the session server log" << path << ':'
                                 << m_file.errorString();
        m_file.close();
    }
}

void huxSessionServerLog::removeOldestLogs(const QString &folder) const
{
    const QFileInfoList logs =
        QDir(folder).entryInfoList({ LogPattern }, QDir::Files | QDir::NoSymLinks, QDir::Time);
    // newest first; the new log takes one of the places
    for (int i = qMax(0, m_limits.maxFiles - 1); i < logs.size(); ++i) {
        if (!QFile::remove(logs.at(i).filePath()))
            qCWarning(lcTelvoraCore)
                << "Cannot remove the old session server log" << logs.at(i).filePath();
    }
}

void huxSessionServerLog::append(const QString &line)
{
    if (!m_file.isOpen() || m_full)
        return;
    const QByteArray bytes = line.toUtf8() + '\n';
    if (m_written + bytes.size() <= m_limits.maxBytes) {
        write(bytes);
        return;
    }
    m_full = true;
    write(
        QByteArrayLiteral("[the session server's further output is not kept: this log is full]\n"));
}

void huxSessionServerLog::write(const QByteArray &bytes)
{
    // flushed at once: the program's last words before a crash count most
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        qCWarning(lcTelvoraCore) << "Cannot write the session server log" << m_file.fileName()
                                 << ':' << m_file.errorString();
        m_file.close();
        return;
    }
    m_written += bytes.size();
}
