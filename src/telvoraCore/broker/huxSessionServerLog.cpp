#include "huxSessionServerLog.h"

#include "huxFileSystemHelper.h"
#include "telvoraCoreLogging.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace {

const QString LogPattern = QStringLiteral("*.log");
const QString LogSuffix = QStringLiteral(".log");
constexpr int UuidTextLength = 36; // without braces
constexpr qint64 SecondsPerDay = 24 * 3600;

// The session a log of fileName() belongs to; null for any other name.
QUuid sessionOfLog(const QString &name)
{
    if (!name.endsWith(LogSuffix) || name.size() < UuidTextLength + LogSuffix.size() + 1)
        return QUuid();
    const int start = name.size() - LogSuffix.size() - UuidTextLength;
    if (name.at(start - 1) != QLatin1Char('-'))
        return QUuid();
    return QUuid::fromString(QStringView(name).mid(start, UuidTextLength));
}

} // namespace

QString huxSessionServerLog::fileName(const QString &program, const QUuid &sessionUuid)
{
    return QStringLiteral("%1-%2.log").arg(program, sessionUuid.toString(QUuid::WithoutBraces));
}

huxSessionServerLog::huxSessionServerLog(const QString &folder, const QString &fileName,
                                         const Limits &limits, const QSet<QUuid> &runningSessions,
                                         QObject *parent)
    : QObject(parent)
    , m_limits(limits)
{
    if (!huxFileSystemHelper::createPrivateFolder(folder))
        return;
    rotateLogs(folder, runningSessions);
    const QString path = QDir(folder).filePath(fileName);
    if (huxFileSystemHelper::createPrivateFile(path, &m_file))
        m_path = path;
}

void huxSessionServerLog::rotateLogs(const QString &folder,
                                     const QSet<QUuid> &runningSessions) const
{
    const QFileInfoList logs =
        QDir(folder).entryInfoList({ LogPattern }, QDir::Files | QDir::NoSymLinks, QDir::Time);
    const QDateTime oldest =
        QDateTime::currentDateTimeUtc().addSecs(-SecondsPerDay * m_limits.maxAgeDays);
    QFileInfoList ended;
    int running = 0;
    for (const QFileInfo &log : logs) {
        if (runningSessions.contains(sessionOfLog(log.fileName())))
            ++running;
        else
            ended.append(log);
    }
    // newest first; the new log and those of running sessions take their places
    int room = qMax(0, m_limits.maxFiles - 1 - running);
    for (const QFileInfo &log : qAsConst(ended)) {
        if (room > 0 && log.lastModified().toUTC() >= oldest) {
            --room;
            continue;
        }
        if (!QFile::remove(log.filePath()))
            qCWarning(lcTelvoraCore)
                << "Cannot remove the old session server log" << log.filePath();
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
        qCWarning(lcTelvoraCore) << "Cannot write the session server log" << m_path << ':'
                                 << m_file.errorString();
        m_file.close();
        return;
    }
    m_written += bytes.size();
}
