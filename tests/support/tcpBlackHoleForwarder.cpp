#include "tcpBlackHoleForwarder.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <vector>

namespace testSupport {

namespace {

constexpr int PollIntervalMs = 20;
constexpr int ChangeTimeoutMs = 5000;
// bytes read from one side and not yet written to the other, per direction
constexpr size_t MaxPendingBytes = 256 * 1024;
constexpr size_t ReadBytes = 64 * 1024;

// Closes a socket with a reset, as a system does that gave up on its connection.
void reset(int socket)
{
    if (socket < 0)
        return;
    const linger hard { 1, 0 };
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(socket);
}

// A connection to the target being made (non-blocking); -1 when none could be begun.
int beginConnection(quint16 port)
{
    const int target = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (target < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::connect(target, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        && errno != EINPROGRESS) {
        ::close(target);
        return -1;
    }
    return target;
}

// Writes what the socket takes now; false when the connection failed.
bool writePending(int socket, std::string *pending)
{
    while (!pending->empty()) {
        const ssize_t written = ::send(socket, pending->data(), pending->size(), MSG_NOSIGNAL);
        if (written < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        pending->erase(0, size_t(written));
    }
    return true;
}

// Reads what the socket has now onto pending; false at its end or when it failed.
bool readAvailable(int socket, std::string *pending)
{
    char buffer[ReadBytes];
    const ssize_t got = ::read(socket, buffer, sizeof buffer);
    if (got < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (got == 0)
        return false;
    pending->append(buffer, size_t(got));
    return true;
}

} // namespace

struct tcpBlackHoleForwarder::Link
{
    int client = -1;
    int target = -1; // -1: caught by the black hole before it was forwarded
    bool connecting = false;
    // caught by the black hole: neither read nor written again
    bool held = false;
    bool ended = false;
    std::string toTarget;
    std::string toClient;
};

tcpBlackHoleForwarder::tcpBlackHoleForwarder(quint16 targetPort)
    : m_targetPort(targetPort)
{ }

tcpBlackHoleForwarder::~tcpBlackHoleForwarder() = default;

bool tcpBlackHoleForwarder::listen()
{
    return m_serving.listen(
        [this](int listener, const std::atomic<bool> &stop) { serve(listener, stop); });
}

bool tcpBlackHoleForwarder::setBlackHole(bool on)
{
    m_wanted = on;
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(ChangeTimeoutMs),
                              [this, on] { return m_applied == on; });
}

void tcpBlackHoleForwarder::confirm(bool blackHole)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_applied = blackHole;
    }
    m_changed.notify_all();
}

void tcpBlackHoleForwarder::serve(int listener, const std::atomic<bool> &stop)
{
    std::vector<Link> links;
    bool blackHole = false;
    while (!stop) {
        const bool wanted = m_wanted.load();
        if (wanted != blackHole) {
            blackHole = wanted;
            if (blackHole) {
                for (Link &link : links)
                    link.held = true;
            } else {
                // every link now is one the black hole held
                for (const Link &link : links) {
                    reset(link.client);
                    reset(link.target);
                }
                links.clear();
            }
            confirm(blackHole);
        }

        // the listener, then each forwarded link's client and target
        std::vector<pollfd> watched { { listener, POLLIN, 0 } };
        std::vector<size_t> watchedLinks;
        for (size_t i = 0; i < links.size(); ++i) {
            const Link &link = links[i];
            if (link.held)
                continue;
            short clientEvents = 0;
            short targetEvents = POLLOUT;
            if (!link.connecting) {
                clientEvents = (link.toTarget.size() < MaxPendingBytes ? POLLIN : 0)
                    | (link.toClient.empty() ? 0 : POLLOUT);
                targetEvents = (link.toClient.size() < MaxPendingBytes ? POLLIN : 0)
                    | (link.toTarget.empty() ? 0 : POLLOUT);
            }
            watched.push_back({ link.client, clientEvents, 0 });
            watched.push_back({ link.target, targetEvents, 0 });
            watchedLinks.push_back(i);
        }
        if (::poll(watched.data(), watched.size(), PollIntervalMs) <= 0)
            continue;

        for (size_t n = 0; n < watchedLinks.size(); ++n) {
            Link &link = links[watchedLinks[n]];
            const short clientEvents = watched[1 + 2 * n].revents;
            const short targetEvents = watched[2 + 2 * n].revents;
            if (link.connecting) {
                if (targetEvents == 0)
                    continue;
                int error = 0;
                socklen_t length = sizeof error;
                link.connecting = false;
                link.ended = ::getsockopt(link.target, SOL_SOCKET, SO_ERROR, &error, &length) != 0
                    || error != 0;
                continue;
            }
            if (clientEvents & (POLLIN | POLLHUP | POLLERR))
                link.ended = !readAvailable(link.client, &link.toTarget) || link.ended;
            if (targetEvents & (POLLIN | POLLHUP | POLLERR))
                link.ended = !readAvailable(link.target, &link.toClient) || link.ended;
            // what was read goes on at once, the rest when the other side takes it
            link.ended = !writePending(link.target, &link.toTarget) || link.ended;
            link.ended = !writePending(link.client, &link.toClient) || link.ended;
        }
        for (auto it = links.begin(); it != links.end();) {
            if (!it->ended) {
                ++it;
                continue;
            }
            // one side ended: the other one ends too, after what it can still take
            writePending(it->target, &it->toTarget);
            writePending(it->client, &it->toClient);
            ::close(it->client);
            ::close(it->target);
            it = links.erase(it);
        }

        if (watched[0].revents & POLLIN) {
            forever
            {
                const int client =
                    ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (client < 0)
                    break;
                ++m_accepted;
                Link link;
                link.client = client;
                if (blackHole) {
                    // accepted, never answered
                    link.held = true;
                } else {
                    link.target = beginConnection(m_targetPort);
                    if (link.target < 0) {
                        reset(client);
                        continue;
                    }
                    link.connecting = true;
                }
                links.push_back(std::move(link));
            }
        }
    }
    for (const Link &link : links) {
        ::close(link.client);
        if (link.target >= 0)
            ::close(link.target);
    }
}

} // namespace testSupport
