#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QFile>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

/*!
 * Keeps what one session server program writes on its output, line by line,
 * in a file of its own, so that its messages can be read after its session
 * (the broker reads the output only for the ready marker).
 *
 * The file is new and only its owner may read it: an existing file or a
 * symbolic link at the path is never written through. It grows to at most
 * maxBytes; a line that does not fit is dropped with everything after it,
 * and one last line says so.
 *
 * Making a new log rotates the folder's older ones: those last written more
 * than maxAgeDays ago go, and then the oldest, until maxFiles remain with the
 * new one. The log of a session that still runs is never removed, however
 * old or many: its name ends with "-<session UUID>.log" (fileName()), and
 * the broker names the sessions that run.
 */
class TELVORACORE_EXPORT huxSessionServerLog : public QObject
{
    Q_OBJECT
public:
    struct Limits
    {
        qint64 maxBytes = 4 * 1024 * 1024;
        int maxFiles = 50;
        int maxAgeDays = 30;
    };

    //! The name of the log of a session's server program: "<program>-<session UUID>.log".
    static QString fileName(const QString &program, const QUuid &sessionUuid);

    /*!
     * Creates folder/fileName (and the folder, private to its owner), after
     * rotating the older logs of the folder, whose sessions in
     * runningSessions keep theirs; see isOpen().
     */
    huxSessionServerLog(const QString &folder, const QString &fileName, const Limits &limits,
                        const QSet<QUuid> &runningSessions = {}, QObject *parent = nullptr);

    //! False, after a warning, when the file could not be made: nothing is kept then.
    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_path; }

public slots:
    //! One line of the program's output, without its line end.
    void append(const QString &line);

private:
    void rotateLogs(const QString &folder, const QSet<QUuid> &runningSessions) const;
    void write(const QByteArray &bytes);

    Limits m_limits;
    QFile m_file;
    QString m_path;
    qint64 m_written = 0;
    bool m_full = false;
};
