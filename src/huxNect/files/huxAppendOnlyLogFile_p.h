#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxNect API. It may change without notice.
//

#include <QDateTime>
#include <QScopedPointer>
#include <QString>

class QFile;

/*!
 * The file behind the sensor status log and the activity log: opened for
 * appending (its folder made first), written one whole line at a time with a
 * time stamp, flushed after every line, never truncated.
 */
class huxAppendOnlyLogFile
{
public:
    static const QString separator; // "\t"

    huxAppendOnlyLogFile();
    ~huxAppendOnlyLogFile();

    QString filePath() const { return m_filePath; }
    void setFilePath(const QString &path) { m_filePath = path; }
    bool isOpen() const { return m_open; }

    // Opens filePath() (or defaultPath when it is empty); true when open.
    // Warns "Cannot make log file path" or "Cannot open log file path".
    bool open(const QString &defaultPath);
    void close();

    // "yyyy-MM-dd hh:mm:ss.zzz", a TAB, the text, CR LF; false when closed
    bool writeLine(const QDateTime &time, const QString &text);

private:
    QString m_filePath;
    QScopedPointer<QFile> m_file;
    bool m_open = false;
};
