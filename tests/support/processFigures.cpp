#include "processFigures.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>

#include <unistd.h>

namespace testSupport {

namespace {

// User and system CPU time from a stat file of /proc (a process's or a thread's).
double cpuSecondsOfStat(const QString &path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // the fields after the command name, which is in parentheses and may hold spaces
    const int nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    // utime and stime: fields 14 and 15 of the line, 12 and 13 after the name and state
    if (fields.size() < 13)
        return -1;
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    if (ticksPerSecond <= 0)
        return -1;
    const double ticks = fields.at(11).toDouble() + fields.at(12).toDouble();
    return ticks / double(ticksPerSecond);
}

} // namespace

double cpuSeconds(qint64 pid)
{
    return cpuSecondsOfStat(QStringLiteral("/proc/%1/stat").arg(pid));
}

double threadCpuSeconds(qint64 pid, qint64 tid)
{
    return cpuSecondsOfStat(QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid));
}

double threadsCpuSeconds(qint64 pid, const QByteArray &namePrefix)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    if (!tasks.exists())
        return -1;
    double total = 0;
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &thread : threads) {
        QFile name(tasks.filePath(thread + QStringLiteral("/comm")));
        if (!name.open(QIODevice::ReadOnly) || !name.readAll().startsWith(namePrefix))
            continue; // a thread that ended meanwhile, or another one
        // a thread that ends now counts nothing
        total += qMax(0.0, cpuSecondsOfStat(tasks.filePath(thread + QStringLiteral("/stat"))));
    }
    return total;
}

qint64 residentBytes(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.startsWith("VmRSS:"))
            continue;
        // "VmRSS:	  123456 kB"
        const QList<QByteArray> words = line.mid(6).simplified().split(' ');
        bool ok = false;
        const qint64 kilobytes = words.value(0).toLongLong(&ok);
        return ok && words.value(1) == "kB" ? kilobytes * 1024 : -1;
    }
    return -1;
}

} // namespace testSupport
