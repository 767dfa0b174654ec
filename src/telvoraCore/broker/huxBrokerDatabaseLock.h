#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QString>

/*!
 * Keeps a broker's session database to one running broker.
 *
 * A broker clears the session table when it starts and deletes rows as its
 * session servers end: a second broker on the same database would wipe the
 * first one's sessions. The lock is an exclusive lock on the file
 * "<database>.lock" beside the database, held while the object lives. The
 * system drops it when the holding process ends, however it ends, so a
 * crashed broker leaves no lock behind. The file names the holder's process
 * id, so that a broker refused the lock can say who holds it.
 *
 * The database file itself is locked as well: a lock file deleted while the
 * broker runs would otherwise let a second broker make a new one, lock it
 * and clear the first one's sessions. The database file cannot go the same
 * way without taking the first broker's table with it. (SQLite's own locks
 * are of another kind, fcntl() record locks, which an flock() lock does not
 * meet.)
 */
class huxBrokerDatabaseLock
{
public:
    explicit huxBrokerDatabaseLock(const QString &databasePath);
    ~huxBrokerDatabaseLock();
    huxBrokerDatabaseLock(const huxBrokerDatabaseLock &) = delete;
    huxBrokerDatabaseLock &operator=(const huxBrokerDatabaseLock &) = delete;

    //! Takes the lock, making the file (owner only) and its folder when
    //! missing. False, after a critical message naming the cause (another
    //! broker holds it, or the file cannot be made), when it cannot.
    bool tryLock();
    bool isLocked() const { return m_fd >= 0 && m_databaseFd >= 0; }
    QString path() const { return m_path; }

private:
    // the process id the file names, 0 when none
    qint64 holder(int fd) const;
    bool recordHolder(int fd) const;
    // The file opened and locked (exclusive flock()), made (owner only) when
    // missing; -1 after a critical message when it cannot be had.
    int openLocked(const QString &path, const char *what) const;
    void reportInUse(qint64 pid) const;

    QString m_databasePath;
    QString m_path;
    int m_fd = -1;
    int m_databaseFd = -1;
};
