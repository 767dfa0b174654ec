#include "testPorts.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testSupport {

namespace {

// The ports the kernel hands out to outgoing connections and to servers that
// ask for any port. One probed there and released can be taken by any
// connection of the busy machine before the test's server binds it, so test
// servers take theirs below that range.
int firstEphemeralPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const int first = range.readLine().simplified().split(' ').value(0).toInt(&ok);
        if (ok)
            return first;
    }
    return 32768;
}

} // namespace

bool nothingListensOn(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::Any, port);
}

quint16 unusedPort()
{
    return unusedPorts(1);
}

quint16 unusedPorts(int count)
{
    constexpr int LowestPort = 10000;
    int highest = firstEphemeralPort() - count;
    if (highest <= LowestPort)
        highest = 65536 - count; // no room below the range: take any
    for (int attempt = 0; attempt < 200; ++attempt) {
        const int first = QRandomGenerator::global()->bounded(LowestPort, highest);
        bool allFree = true;
        for (int offset = 0; offset < count && allFree; ++offset)
            allFree = nothingListensOn(quint16(first + offset));
        if (allFree)
            return quint16(first);
    }
    return 0;
}

int listenOnLoopback(quint16 *port)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener, SOMAXCONN) != 0
        || ::getsockname(listener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(listener);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return listener;
}

} // namespace testSupport
