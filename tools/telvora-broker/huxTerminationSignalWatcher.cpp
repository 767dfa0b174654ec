#include "huxTerminationSignalWatcher.h"

#include "telvora-brokerLogging.h"

#include <QSocketNotifier>
#include <QtDebug>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// [0] is written by the handler, [1] read by the notifier
int signalPipe[2] = { -1, -1 };
const int watchedSignals[] = { SIGINT, SIGTERM };

void onTerminationSignal(int signalNumber)
{
    // only async-signal-safe calls here
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
    errno = savedErrno;
}

} // namespace

huxTerminationSignalWatcher::huxTerminationSignalWatcher(QObject *parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        qCWarning(lcTelvoraBroker) << "Cannot watch termination signals:" << std::strerror(errno);
        return;
    }
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this,
            &huxTerminationSignalWatcher::onSignalByte);

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : watchedSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0)
            qCWarning(lcTelvoraBroker)
                << "Cannot handle signal" << signalNumber << ":" << std::strerror(errno);
    }
}

huxTerminationSignalWatcher::~huxTerminationSignalWatcher()
{
    for (const int signalNumber : watchedSignals)
        ::signal(signalNumber, SIG_DFL);
    delete m_notifier;
    for (int &fd : signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

bool huxTerminationSignalWatcher::isWatching() const
{
    return m_notifier != nullptr;
}

void huxTerminationSignalWatcher::onSignalByte()
{
    unsigned char byte = 0;
    while (::read(signalPipe[1], &byte, 1) == 1)
        emit terminationRequested(byte);
}
