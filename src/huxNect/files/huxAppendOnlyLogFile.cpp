#include "huxAppendOnlyLogFile_p.h"

#include "huxNectLogging.h"
#include "huxStorage.h"

#include <QFile>
#include <QFileInfo>

const QString huxAppendOnlyLogFile::separator = QStringLiteral("\t");

namespace {
const QString timeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz");
const QString lineEnd = QStringLiteral("\r\n");
} // namespace

huxAppendOnlyLogFile::huxAppendOnlyLogFile() = default;
huxAppendOnlyLogFile::~huxAppendOnlyLogFile() = default;

bool huxAppendOnlyLogFile::open(const QString &defaultPath)
{
    if (m_open)
        return true;
    close();
    if (m_filePath.isEmpty())
        m_filePath = defaultPath;
    if (!huxStorage::mkpath(QFileInfo(m_filePath).absolutePath())) {
        qCWarning(lcHuxNect) << "Cannot make log file path" << m_filePath;
        return false;
    }
    m_file.reset(new QFile(m_filePath));
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        qCWarning(lcHuxNect) << "Cannot open log file path" << m_filePath << m_file->errorString();
        return false;
    }
    qCDebug(lcHuxNect) << "Opened access log file" << m_file->fileName();
    m_open = true;
    return true;
}

void huxAppendOnlyLogFile::close()
{
    m_file.reset();
    m_open = false;
}

bool huxAppendOnlyLogFile::writeLine(const QDateTime &time, const QString &text)
{
    if (!m_open)
        return false;
    // one write per line, so a reader in another process sees whole lines
    // as far as the file system allows
    const QByteArray line = (time.toString(timeFormat) + separator + text + lineEnd).toLatin1();
    const bool written = m_file->write(line) == line.size() && m_file->flush();
    if (!written)
        qCWarning(lcHuxNect) << "Cannot write log file" << m_filePath << m_file->errorString();
    return written;
}
