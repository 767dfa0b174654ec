#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include "huxBrokerDatabase.h"

#include <QList>
#include <QString>

/*!
 * The broker's own record of the sessions it runs, in a file of its data
 * folder, kept beside a shared session directory. Session servers outlive a
 * broker that crashed or stopped; while it is away, another broker may
 * delete its rows from the directory. From this file the broker started next
 * knows every session server it left running, and can put their rows back.
 *
 * The file is JSON in UTF-8:
 *   {"version":1,"boot":"<boot id>","sessions":[{<entry>},...]}
 * with each entry's row values and its server's process id and start time
 * (clock ticks after the boot, as huxLeaseHolder reads them). Numbers that
 * a JSON reader may round (64-bit ids, times and ticks) are decimal strings.
 *
 * The sessions of a file written before the host started again are over:
 * load() gives none of them, since a process id and start time name a
 * process only within one boot.
 *
 * The file is its owner's alone (mode 0600) and replaced whole by each
 * save(), so it holds the old list or the new one, never a mix. Used from
 * one thread at a time.
 */
class TELVORACORE_TEST_EXPORT huxLocalSessionRecord
{
public:
    struct Entry
    {
        huxBrokerDatabase::Session session;
        //! The session server's process id; 0 when not known (serverStillRuns() is false then).
        qint64 serverPid = 0;
        //! Its start time, from huxLeaseHolder::readStartTicks().
        quint64 serverStartTicks = 0;
    };

    //! The most sessions a broker runs: one port of its own each.
    static constexpr int MaxEntries = 65535;
    //! The longest text of a session row save() writes (host name, program,
    //! short id, user name): user names are at most 256 characters, host
    //! names 253, program file names 255, short ids 8.
    static constexpr int MaxTextLength = 256;
    //! An entry's bytes in the file at most: its keys and numbers take less
    //! than 512 bytes, each of its four texts at most six bytes a character
    //! (a control character is written as \u001F) and its quotes.
    static constexpr qint64 MaxEntryBytes = 512 + 4 * (6 * MaxTextLength + 2);
    //! The largest file save() writes: the frame, and MaxEntries entries
    //! with the comma between two. load() refuses a larger one unread.
    static constexpr qint64 MaxFileBytes = 256 + MaxEntries * (MaxEntryBytes + 1);

    //! The record at path; nothing is read or written yet.
    explicit huxLocalSessionRecord(const QString &path);

    //! The file of the broker of that name in the data folder
    //! (huxStorage::applicationDataLocation()): "sessions-<name>.json", the
    //! name percent-encoded (RFC 3986), so that any name gives a plain file name.
    static QString pathFor(const QString &brokerName);

    QString path() const { return m_path; }

    /*!
     * Replaces the file with these entries: written under a temporary name
     * in the same folder (mode 0600), synced and renamed over the file. A
     * link at the path is replaced, never written through. A missing folder
     * is made for the owner alone (mode 0700); an existing one must be a
     * folder (not a link) of this user that nobody else may write. False,
     * with errorString(), when any step fails, when there are more than
     * MaxEntries entries, or an entry has a text longer than MaxTextLength
     * or a server pid beyond 0 to 2147483647; the old file is kept then.
     */
    bool save(const QList<Entry> &entries);

    /*!
     * The entries of the file. A missing file gives none, and *ok true (ok
     * may be null).
     * Refused, with none, *ok false and errorString(): a link, anything but
     * a regular file, a file of another user or that others may read or
     * write, one larger than MaxFileBytes, and one whose content is not
     * what save() writes (cut short, corrupt, another version).
     */
    QList<Entry> load(bool *ok);

    //! Why the last save() or load() failed; empty after one that succeeded.
    QString errorString() const { return m_errorString; }

    //! Whether the entry's session server still runs: a process with its
    //! pid and start time runs now. False when /proc cannot tell.
    static bool serverStillRuns(const Entry &entry);

private:
    bool fail(const QString &why);

    QString m_path;
    QString m_errorString;
};
