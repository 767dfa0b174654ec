#include "huxCrashReportInstaller.h"

#include "huxStorage.h"
#include "huxrptLogging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int FatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
// Signals that end the program without a fault (kill, Ctrl+C, a closed
// terminal): no report, and the empty report file goes with the process.
constexpr int EndingSignals[] = { SIGTERM, SIGINT, SIGHUP };
constexpr std::size_t MaxPathLength = 4096;
constexpr int MaxFrames = 128;
constexpr std::size_t AlternateStackSize = 64 * 1024;

// State the handler reads; set up before the handlers are installed. The
// report is written into a hidden file opened at start, and renamed to its
// visible name only when there is a report: a running program leaves no
// empty report in the log folder.
int reportFd = -1;
struct sigaction previousActions[std::size(FatalSignals)];
struct sigaction previousEndingActions[std::size(EndingSignals)];
char reportPath[MaxPathLength];
char pendingPath[MaxPathLength];
stack_t previousStack; // the alternate stack serves the main thread only
char alternateStack[AlternateStackSize];

void writeText(const char *text)
{
    std::size_t length = std::strlen(text);
    while (length > 0) {
        const ssize_t written = ::write(reportFd, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= std::size_t(written);
    }
}

// Decimal digits of a small non-negative number, without the C library's formatting.
void writeNumber(int number)
{
    char digits[16];
    int position = int(sizeof digits) - 1;
    digits[position] = '\0';
    do {
        digits[--position] = char('0' + number % 10);
        number /= 10;
    } while (number > 0 && position > 0);
    writeText(digits + position);
}

const char *signalName(int signalNumber)
{
    switch (signalNumber) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "?";
    }
}

void onFatalSignal(int signalNumber)
{
    writeText("Fatal signal ");
    writeNumber(signalNumber);
    writeText(" (");
    writeText(signalName(signalNumber));
    writeText(") in process ");
    writeNumber(int(::getpid()));
    writeText("\nBacktrace:\n");
    void *frames[MaxFrames];
    const int count = ::backtrace(frames, MaxFrames);
    ::backtrace_symbols_fd(frames, count, reportFd);
    ::fsync(reportFd);
    ::rename(pendingPath, reportPath);
    // the handler was installed with SA_RESETHAND: the default action follows
    ::raise(signalNumber);
}

void onEndingSignal(int signalNumber)
{
    struct stat status
    {
    };
    if (reportFd >= 0 && ::fstat(reportFd, &status) == 0 && status.st_size == 0)
        ::unlink(pendingPath);
    // the handler was installed with SA_RESETHAND: the default action follows
    ::raise(signalNumber);
}

// The hidden file a report is written into until it is complete.
QString pendingReportPath(const QString &reportPath)
{
    const QFileInfo report(reportPath);
    return report.dir().filePath(QLatin1Char('.') + report.fileName());
}

// Hidden report files of processes that are gone: empty ones (the process
// was killed) are removed, a report whose process died before it could
// rename it is shown. A running process's file is left alone.
void tidyReportsOfEndedProcesses(const QDir &folder)
{
    const QString prefix = QStringLiteral(".crash-%1-").arg(QCoreApplication::applicationName());
    const QFileInfoList files = folder.entryInfoList({ prefix + QStringLiteral("*.txt") },
                                                     QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo &file : files) {
        const qint64 pid = file.completeBaseName().section(QLatin1Char('-'), -1).toLongLong();
        if (pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        if (file.size() == 0)
            QFile::remove(file.absoluteFilePath());
        else
            QFile::rename(file.absoluteFilePath(), folder.filePath(file.fileName().mid(1)));
    }
}

} // namespace

huxCrashReportInstaller::huxCrashReportInstaller() = default;

huxCrashReportInstaller::~huxCrashReportInstaller()
{
    if (!m_installed)
        return;
    for (std::size_t index = 0; index < std::size(FatalSignals); ++index)
        ::sigaction(FatalSignals[index], &previousActions[index], nullptr);
    for (std::size_t index = 0; index < std::size(EndingSignals); ++index)
        ::sigaction(EndingSignals[index], &previousEndingActions[index], nullptr);
    ::sigaltstack(&previousStack, nullptr);
    ::close(reportFd);
    reportFd = -1;
    const QString pending = pendingReportPath(m_reportFilePath);
    if (QFileInfo(pending).size() == 0)
        QFile::remove(pending);
    else
        QFile::rename(pending, m_reportFilePath);
}

bool huxCrashReportInstaller::install()
{
    if (m_installed)
        return true;
    const QString name =
        QStringLiteral("crash-%1-%2-%3.txt")
            .arg(QCoreApplication::applicationName(),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
            .arg(QCoreApplication::applicationPid());
    const QDir folder(huxStorage::logDirectory());
    tidyReportsOfEndedProcesses(folder);
    const QString path = folder.filePath(name);
    const QByteArray encodedPending = QFile::encodeName(pendingReportPath(path));
    const int fd = ::open(encodedPending.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcHuxRpt) << "Cannot open the crash report file" << encodedPending << ':'
                            << std::strerror(errno);
        return false;
    }

    // backtrace() loads its unwinder on first use; in the handler that could allocate
    void *frame[1];
    ::backtrace(frame, 1);

    stack_t stack {};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    if (::sigaltstack(&stack, &previousStack) != 0)
        qCWarning(lcHuxRpt) << "No alternate signal stack; a stack overflow goes unreported:"
                            << std::strerror(errno);

    reportFd = fd;
    const QByteArray encodedPath = QFile::encodeName(path);
    std::strncpy(reportPath, encodedPath.constData(), MaxPathLength - 1);
    std::strncpy(pendingPath, encodedPending.constData(), MaxPathLength - 1);
    struct sigaction action
    {
    };
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    for (std::size_t index = 0; index < std::size(FatalSignals); ++index)
        ::sigaction(FatalSignals[index], &action, &previousActions[index]);
    // Only where nobody else handles the signal: a program with its own
    // handler ends in its own way, and its normal exit removes the file.
    struct sigaction ending = action;
    ending.sa_handler = onEndingSignal;
    for (std::size_t index = 0; index < std::size(EndingSignals); ++index) {
        ::sigaction(EndingSignals[index], nullptr, &previousEndingActions[index]);
        if (previousEndingActions[index].sa_handler == SIG_DFL)
            ::sigaction(EndingSignals[index], &ending, nullptr);
    }

    m_installed = true;
    m_reportFilePath = path;
    qCDebug(lcHuxRpt) << "Crash reports go to" << path;
    return true;
}

bool huxCrashReportInstaller::isInstalled() const
{
    return m_installed;
}

QString huxCrashReportInstaller::reportFilePath() const
{
    return m_reportFilePath;
}
