#include "huxLeaseHolder.h"

#include "huxLogText.h"

#include <QFile>
#include <QStringList>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using ProcessState = huxLeaseHolder::ProcessState;

// The fields of a holder's text, parsed; an empty value is no value.
struct Holder
{
    QString host;
    QString boot;
    std::optional<quint64> pidNamespace;
    std::optional<quint64> uid;
    qint64 pid = 0;
    std::optional<quint64> start;
};

// A decimal number of digits only, at most max: toULongLong() alone would
// also take a sign, blanks or a base prefix, which this format never writes.
std::optional<quint64> decimal(const QByteArray &text, quint64 max)
{
    if (text.isEmpty() || text.size() > std::numeric_limits<quint64>::digits10 + 1)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    bool ok = false;
    const quint64 value = text.toULongLong(&ok, 10);
    if (!ok || value > max)
        return std::nullopt;
    return value;
}

// An empty value, or a decimal number of at most max. Characters beyond
// Latin-1 become "?" in toLatin1(), which no number holds.
bool optionalDecimal(const QString &text, quint64 max, std::optional<quint64> *value)
{
    if (text.isEmpty())
        return true;
    *value = decimal(text.toLatin1(), max);
    return value->has_value();
}

struct ProcessStart
{
    ProcessState state = ProcessState::Unknown;
    quint64 ticks = 0;
};

// The state and start time of process pid from the line of /proc/<pid>/stat:
// "pid (comm) state ppid ...". The command name may hold spaces and
// parentheses itself, but nothing after it does: the fields are counted from
// the last ")". Field 3 is the state, field 22 the start time.
ProcessStart parseStat(const QByteArray &line)
{
    const int nameEnd = line.lastIndexOf(')');
    if (nameEnd < 0)
        return {};
    const QList<QByteArray> fields = line.mid(nameEnd + 1).trimmed().split(' ');
    constexpr int stateIndex = 0; // field 3
    constexpr int startIndex = 22 - 3;
    if (fields.size() <= startIndex)
        return {};
    // a zombie has ended: it only waits for its parent to read its exit status
    const QByteArray &state = fields.at(stateIndex);
    if (state == "Z" || state == "X" || state == "x")
        return { ProcessState::Ended, 0 };
    const std::optional<quint64> ticks =
        decimal(fields.at(startIndex), std::numeric_limits<quint64>::max());
    if (!ticks)
        return {};
    return { ProcessState::Runs, *ticks };
}

ProcessStart readProcess(qint64 pid)
{
    // 0 and negative numbers name no single process in /proc (nor do "self" and the like)
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return {};
    const QByteArray path = "/proc/" + QByteArray::number(pid) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return { errno == ENOENT || errno == ESRCH ? ProcessState::Ended : ProcessState::Unknown,
                 0 };
    // 50 numbers and a command name of at most 15 bytes: far less than this
    char buffer[4096];
    size_t length = 0;
    int readError = 0;
    while (length < sizeof buffer) {
        const ssize_t got = ::read(fd, buffer + length, sizeof buffer - length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            readError = errno;
        if (got <= 0)
            break;
        length += size_t(got);
    }
    ::close(fd);
    if (readError != 0) // ESRCH: the process ended between the open and the read
        return { readError == ESRCH ? ProcessState::Ended : ProcessState::Unknown, 0 };
    return parseStat(QByteArray(buffer, int(length)));
}

// The number in the link /proc/self/ns/pid ("pid:[4026531836]").
std::optional<quint64> pidNamespace()
{
    char target[64];
    const ssize_t length = ::readlink("/proc/self/ns/pid", target, sizeof target);
    if (length <= 0 || size_t(length) >= sizeof target)
        return std::nullopt;
    const QByteArray text(target, int(length));
    if (!text.startsWith("pid:[") || !text.endsWith(']'))
        return std::nullopt;
    return decimal(text.mid(5, text.size() - 6), std::numeric_limits<quint64>::max());
}

// Letters, digits and "-" only, as a boot id is written: the text can then
// neither split the line nor pass for another field.
bool isBootId(const QString &text)
{
    if (text.size() > 64)
        return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        if (!((u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')
              || u == '-'))
            return false;
    }
    return true;
}

QString encodedHost(const QString &host)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(host));
}

// Exactly the form current() writes: anything else is no holder this code
// can judge, and a judgement on a misread text could take a live broker's lease.
bool parse(const QString &text, Holder *holder)
{
    static const char *const keys[] = { "host=", "boot=", "pidns=", "uid=", "pid=", "start=" };
    constexpr int keyCount = int(sizeof keys / sizeof keys[0]);
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() != keyCount + 1 || parts.first() != QLatin1String("v1"))
        return false;
    QString values[keyCount];
    for (int i = 0; i < keyCount; ++i) {
        const QString &part = parts.at(i + 1);
        if (!part.startsWith(QLatin1String(keys[i])))
            return false;
        values[i] = part.mid(int(qstrlen(keys[i])));
    }

    // only the canonical encoding: one host name has one text
    holder->host = QUrl::fromPercentEncoding(values[0].toUtf8());
    if (encodedHost(holder->host) != values[0])
        return false;
    holder->boot = values[1];
    if (!isBootId(holder->boot))
        return false;
    const std::optional<quint64> pid =
        decimal(values[4].toLatin1(), quint64(std::numeric_limits<pid_t>::max()));
    if (!pid || *pid == 0)
        return false;
    holder->pid = qint64(*pid);
    return optionalDecimal(values[2], std::numeric_limits<quint64>::max(), &holder->pidNamespace)
        && optionalDecimal(values[3], std::numeric_limits<uid_t>::max(), &holder->uid)
        && optionalDecimal(values[5], std::numeric_limits<quint64>::max(), &holder->start);
}

QString optionalText(const std::optional<quint64> &value)
{
    return value ? QString::number(*value) : QString();
}

} // namespace

QString huxLeaseHolder::current()
{
    std::optional<quint64> start;
    quint64 ticks = 0;
    if (readStartTicks(::getpid(), &ticks))
        start = ticks;
    // the multi-argument arg() fills every place at once: a "%" of the
    // encoded host name is never taken for a place of its own
    return QStringLiteral("v1 host=%1 boot=%2 pidns=%3 uid=%4 pid=%5 start=%6")
        .arg(encodedHost(QSysInfo::machineHostName()), bootId(), optionalText(pidNamespace()),
             QString::number(::geteuid()), QString::number(::getpid()), optionalText(start));
}

bool huxLeaseHolder::isGone(const QString &holder)
{
    Holder held;
    if (!parse(holder, &held))
        return false;
    // Another host's processes cannot be seen from here. Two hosts of one
    // name would be a site's mistake; they differ in the boot id, so the
    // check below takes either for the other restarted.
    const QString host = QSysInfo::machineHostName();
    if (host.isEmpty() || held.host != host)
        return false;
    const QString boot = bootId();
    if (boot.isEmpty() || held.boot.isEmpty())
        return false;
    if (held.boot != boot)
        return true; // this host started again since: every process of that boot has ended
    // a pid of another namespace means nothing here, and /proc may hide
    // another user's processes
    const std::optional<quint64> ownNamespace = pidNamespace();
    if (!ownNamespace || held.pidNamespace != ownNamespace || held.uid != quint64(::geteuid())
        || !held.start)
        return false;
    return processState(held.pid, *held.start) == ProcessState::Ended;
}

QString huxLeaseHolder::describe(const QString &holder)
{
    Holder held;
    if (!parse(holder, &held))
        return QStringLiteral("instance %1").arg(huxLogText::quoted(holder));
    return QStringLiteral("process %1 on %2").arg(held.pid).arg(huxLogText::quoted(held.host));
}

huxLeaseHolder::ProcessState huxLeaseHolder::processState(qint64 pid, quint64 startTicks)
{
    const ProcessStart found = readProcess(pid);
    if (found.state != ProcessState::Runs)
        return found.state;
    // the pid went to a process that started later
    return found.ticks == startTicks ? ProcessState::Runs : ProcessState::Ended;
}

bool huxLeaseHolder::readStartTicks(qint64 pid, quint64 *startTicks)
{
    const ProcessStart found = readProcess(pid);
    if (found.state != ProcessState::Runs)
        return false;
    *startTicks = found.ticks;
    return true;
}

QString huxLeaseHolder::bootId()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString id = QString::fromLatin1(file.read(64).trimmed());
    return isBootId(id) ? id : QString();
}
