#include "huxSessionServerLog.h"

#include "huxFileSystemHelper.h"
#include "telvoraCoreLogging.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString LogPattern = QStringLiteral("*.log");

} // namespace

huxSessionServerLog::huxSessionServerLog(const QString &folder, const QString &fileName,
                                         const Limits &limits, QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
    if (!huxFileSystemHelper::createPrivateFolder(folder))
        return;
    removeOldestLogs(folder);
    const QString path = QDir(folder).filePath(fileName);
    if (huxFileSystemHelper::createPrivateFile(path, &m_file))
        m_path = path;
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
        qCWarning(lcTelvoraCore) << "Cannot write the session server log" << m_path
                                 << ':' << m_file.errorString();
        m_file.close();
        return;
    }
    m_written += bytes.size();
}
