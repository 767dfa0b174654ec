#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QString>

/*!
 * Names the process that holds a broker's lease in a shared session
 * directory: the text the broker writes as its lease's instance, so that a
 * broker started after a crash can tell that the lease's holder is dead and
 * need not wait for the lease to run out. One line, fields in this order,
 * separated by single spaces:
 *
 *   v1 host=<host name> boot=<boot id> pidns=<n> uid=<n> pid=<n> start=<ticks>
 *
 * the host name percent-encoded (RFC 3986: anything but letters, digits and
 * "-._~" as %XX of its UTF-8 bytes, hex digits in upper case), the kernel's
 * boot id (/proc/sys/kernel/random/boot_id), the process's pid namespace
 * (the number in the link /proc/self/ns/pid), its effective user id, its
 * process id and its start time in clock ticks after the boot (field 22 of
 * /proc/<pid>/stat). A value this process could not read is left empty.
 * Another format gets another version word.
 *
 * A pid and a start time name one process for as long as the host runs:
 * a pid may be used again, but never by a process that started at the same
 * tick. The pid namespace tells a container that shares the host's name
 * and kernel (and so its boot id) from the host, whose pids it cannot see;
 * the user id tells a process that a /proc mounted with "hidepid" hides.
 *
 * Every function reads /proc afresh and may be called from any thread.
 */
class TELVORACORE_TEST_EXPORT huxLeaseHolder
{
public:
    //! The text naming this process.
    static QString current();

    /*!
     * True only when the holder certainly runs no more: it ran on this host
     * (the same host name) and either the host has started again since (the
     * boot id differs), or, in this boot, in this pid namespace and as this
     * user, no process with its pid and start time runs (the pid is free, is
     * a zombie's, or belongs to a process that started at another time).
     * False for a holder on another host, for a text that is not of this
     * format (an older broker's UUID), when a value it needs is empty, and
     * when /proc cannot tell.
     */
    static bool isGone(const QString &holder);

    //! The holder for a log line: process 1234 on "host-a" (the host name
    //! escaped with huxLogText::quoted()); for another text, instance "<text>".
    static QString describe(const QString &holder);

    enum class ProcessState {
        Runs, //!< a process with the pid and the start time runs
        Ended, //!< no such process: the pid is free, a zombie's, or another process's
        Unknown //!< /proc could not tell
    };
    //! Whether the process with pid that started startTicks clock ticks
    //! after the boot still runs. Unknown for a pid that is not positive.
    static ProcessState processState(qint64 pid, quint64 startTicks);

    //! The start time of the running process pid, in clock ticks after the
    //! boot, into *startTicks; false when no such process runs or /proc
    //! cannot tell. A program that starts a process records it with its pid.
    static bool readStartTicks(qint64 pid, quint64 *startTicks);

    //! The kernel's boot id; empty when it cannot be read.
    static QString bootId();

private:
    huxLeaseHolder() = delete;
};
