#include "silentTcpServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace testSupport {

namespace {

constexpr int PollIntervalMs = 20;

} // namespace

silentTcpServer::silentTcpServer() = default;

silentTcpServer::~silentTcpServer() = default;

bool silentTcpServer::listen()
{
    return m_serving.listen(
        [this](int listener, const std::atomic<bool> &stop) { serve(listener, stop); });
}

void silentTcpServer::serve(int listener, const std::atomic<bool> &stop)
{
    std::vector<pollfd> watched { { listener, POLLIN, 0 } };
    char sink[4096];
    while (!stop) {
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
            const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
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

} // namespace testSupport
