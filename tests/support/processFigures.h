#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace testSupport {

/*!
 * What /proc tells of a running process, for the tests and benchmarks that
 * watch the programs they started.
 */
//! User and system CPU time of the process (all its threads), in seconds; -1 when unknown.
double cpuSeconds(qint64 pid);
//! The same for one thread of the process; the main thread's id is the process's.
double threadCpuSeconds(qint64 pid, qint64 tid);
//! The same summed over the threads of the process whose names (/proc's comm) start with
//! namePrefix and that run now; 0 when none does, -1 when the process is unknown.
double threadsCpuSeconds(qint64 pid, const QByteArray &namePrefix);
//! The process's resident memory (VmRSS) in bytes; -1 when unknown.
qint64 residentBytes(qint64 pid);

} // namespace testSupport
