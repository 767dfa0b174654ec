#include "testPorts.h"

#include <QTcpServer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

quint16 unusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return 0;
    return probe.serverPort();
}

quint16 unusedPorts(int count)
{
    for (int attempt = 0; attempt < 50; ++attempt) {
        const quint16 first = unusedPort();
        if (!first || first > 65535 - count)
            continue;
        bool allFree = true;
        for (int offset = 0; offset < count && allFree; ++offset) {
            QTcpServer probe;
            allFree = probe.listen(QHostAddress::Any, quint16(first + offset));
        }
        if (allFree)
            return first;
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
