#include "silentTcpServer.h"
#include "testPorts.h"

#include <QThread>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

constexpr int PollIntervalMs = 20;
constexpr int StopTimeoutMs = 5000;

} // namespace

silentTcpServer::silentTcpServer() = default;

silentTcpServer::~silentTcpServer()
{
    m_stop = true;
    if (m_thread && !m_thread->wait(StopTimeoutMs))
        qWarning("silentTcpServer: the accepting thread did not stop in time");
    if (m_listener >= 0)
        ::close(m_listener);
}

bool silentTcpServer::listen()
{
    m_listener = listenOnLoopback(&m_port);
    if (m_listener < 0)
        return false;
    m_thread.reset(QThread::create([this] { serve(); }));
    m_thread->start();
    return true;
}

void silentTcpServer::serve()
{
    std::vector<pollfd> watched { { m_listener, POLLIN, 0 } };
    char sink[4096];
    while (!m_stop) {
        if (::poll(watched.data(), watched.size(), PollIntervalMs) <= 0)
            continue;
        for (size_t i = 1; i < watched.size(); ++i) {
            // drop what the client sends; keep the connection open until it closes
            if (watched[i].revents != 0 && ::read(watched[i].fd, sink, sizeof sink) <= 0) {
                ::close(watched[i].fd);
                watched[i].fd = -1;
            }
        }
        if (watched[0].revents & POLLIN) {
            const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection >= 0) {
                watched.push_back({ connection, POLLIN, 0 });
                ++m_accepted;
            }
        }
    }
    for (size_t i = 1; i < watched.size(); ++i) {
        if (watched[i].fd >= 0)
            ::close(watched[i].fd);
    }
}
