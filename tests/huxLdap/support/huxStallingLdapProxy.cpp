#include "huxStallingLdapProxy.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int PollIntervalMs = 20;

// Tags of the server's answers (RFC 4511, APPLICATION class, constructed).
constexpr quint8 BindResponse = 0x61;
constexpr quint8 SearchResultEntry = 0x64;
constexpr quint8 SearchResultDone = 0x65;
constexpr quint8 SearchResultReference = 0x73;
constexpr quint8 ExtendedRequest = 0x77;
constexpr quint8 ExtendedResponse = 0x78;
const QByteArray StartTlsOid = QByteArrayLiteral("1.3.6.1.4.1.1466.20037");

// A message is a BER SEQUENCE: its tag, its length, then the message ID (an
// INTEGER) and the protocol operation.
struct MessageFrame
{
    qint64 size = 0; // the whole message; 0 while it is not whole yet
    bool known = true; // false: not LDAP as this relay knows it
    int idAt = 0; // where the message ID's INTEGER starts
    quint8 operation = 0;
};

MessageFrame frameAt(const QByteArray &bytes)
{
    MessageFrame frame;
    if (bytes.size() < 2)
        return frame;
    const auto byteAt = [&bytes](int index) {
        return quint8(bytes.at(index));
    };
    int header = 2;
    qint64 length = byteAt(1);
    if (length >= 0x80) {
        const int lengthBytes = int(length & 0x7f);
        if (lengthBytes == 0 || lengthBytes > 4) {
            frame.known = false;
            return frame;
        }
        header += lengthBytes;
        if (bytes.size() < header)
            return frame;
        length = 0;
        for (int i = 2; i < header; ++i)
            length = (length << 8) | byteAt(i);
    }
    if (bytes.size() < header + length)
        return frame;
    const int idLength = bytes.size() > header + 1 ? byteAt(header + 1) : 0;
    const int operationAt = header + 2 + idLength;
    frame.size = header + length;
    frame.idAt = header;
    frame.operation = operationAt < frame.size ? byteAt(operationAt) : 0;
    return frame;
}

// A BER element of up to 127 bytes of content: tag, length, content.
QByteArray element(quint8 tag, const QByteArray &content)
{
    return QByteArray(1, char(tag)) + char(content.size()) + content;
}

// The refusal of a directory without TLS, to the request with that message ID.
QByteArray startTlsRefusal(const QByteArray &messageId)
{
    const QByteArray response = element(0x0a, QByteArray(1, '\x02')) // resultCode protocolError
        + element(0x04, QByteArray()) // matchedDN
        + element(0x04, QByteArrayLiteral("StartTLS is not offered here"));
    return element(0x30, messageId + element(ExtendedResponse, response));
}

bool sendAll(int socket, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= sent;
    }
    return true;
}

int connectToLoopback(quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return -1;
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    // a connect on loopback is answered at once, accepted or refused
    if (::connect(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

} // namespace

struct huxStallingLdapProxy::Connection
{
    struct Held
    {
        Clock::time_point release;
        QByteArray bytes;
    };

    ~Connection()
    {
        if (client >= 0)
            ::close(client);
        if (server >= 0)
            ::close(server);
    }

    int client = -1;
    int server = -1; // -1 once the server closed its side
    QByteArray fromServer; // the start of a message not yet whole
    QByteArray fromClient; // likewise, while StartTLS is refused
    std::deque<Held> held;
};

huxStallingLdapProxy::huxStallingLdapProxy(quint16 serverPort)
    : m_serverPort(serverPort)
{ }

huxStallingLdapProxy::~huxStallingLdapProxy() = default;

bool huxStallingLdapProxy::listen()
{
    return m_relaying.listen(
        [this](int listener, const std::atomic<bool> &stop) { relay(listener, stop); });
}

int huxStallingLdapProxy::delayOf(quint8 operation) const
{
    switch (operation) {
    case BindResponse:
        return m_bindDelayMs;
    case SearchResultEntry:
    case SearchResultDone:
    case SearchResultReference:
        return m_searchDelayMs;
    default:
        return 0;
    }
}

void huxStallingLdapProxy::holdAnswers(Connection *connection) const
{
    QByteArray &bytes = connection->fromServer;
    while (!bytes.isEmpty()) {
        const MessageFrame frame = frameAt(bytes);
        if (!frame.known) {
            // passed on as it stands
            connection->held.push_back({ Clock::now(), bytes });
            bytes.clear();
            return;
        }
        if (frame.size == 0)
            return;
        Clock::time_point release =
            Clock::now() + std::chrono::milliseconds(delayOf(frame.operation));
        if (!connection->held.empty())
            release = std::max(release, connection->held.back().release); // in order
        connection->held.push_back({ release, bytes.left(int(frame.size)) });
        bytes.remove(0, int(frame.size));
    }
}

bool huxStallingLdapProxy::passRequests(Connection *connection) const
{
    QByteArray &bytes = connection->fromClient;
    while (!bytes.isEmpty()) {
        const MessageFrame frame = frameAt(bytes);
        if (!frame.known) {
            const bool sent = sendAll(connection->server, bytes.constData(), bytes.size());
            bytes.clear();
            return sent;
        }
        if (frame.size == 0)
            return true;
        const QByteArray message = bytes.left(int(frame.size));
        bytes.remove(0, int(frame.size));
        if (frame.operation == ExtendedRequest && message.contains(StartTlsOid)) {
            const int idSize = 2 + quint8(message.at(frame.idAt + 1));
            Clock::time_point release = Clock::now();
            if (!connection->held.empty())
                release = std::max(release, connection->held.back().release);
            connection->held.push_back(
                { release, startTlsRefusal(message.mid(frame.idAt, idSize)) });
        } else if (!sendAll(connection->server, message.constData(), message.size())) {
            return false;
        }
    }
    return true;
}

bool huxStallingLdapProxy::accept(int listener, Connection *connection)
{
    connection->client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection->client < 0)
        return false;
    connection->server = connectToLoopback(m_serverPort);
    return connection->server >= 0;
}

void huxStallingLdapProxy::relay(int listener, const std::atomic<bool> &stop)
{
    std::vector<std::unique_ptr<Connection>> connections;
    char buffer[16384];
    while (!stop) {
        std::vector<pollfd> watched { { listener, POLLIN, 0 } };
        int waitMs = PollIntervalMs;
        const Clock::time_point now = Clock::now();
        for (const auto &connection : connections) {
            watched.push_back({ connection->client, POLLIN, 0 });
            watched.push_back({ connection->server, POLLIN, 0 }); // ignored once -1
            if (!connection->held.empty()) {
                const auto due = std::chrono::duration_cast<std::chrono::milliseconds>(
                    connection->held.front().release - now);
                waitMs = std::clamp(int(due.count()), 0, waitMs);
            }
        }
        if (::poll(watched.data(), watched.size(), waitMs) < 0)
            continue;

        for (size_t i = 0; i < connections.size(); ++i) {
            Connection *connection = connections[i].get();
            bool open = true;
            if (watched[2 * i + 1].revents != 0) {
                const ssize_t got = ::read(connection->client, buffer, sizeof buffer);
                if (got > 0 && m_refuseStartTls) {
                    connection->fromClient.append(buffer, int(got));
                    open = passRequests(connection);
                } else {
                    open = got > 0 && sendAll(connection->server, buffer, got);
                }
            }
            if (open && connection->server >= 0 && watched[2 * i + 2].revents != 0) {
                const ssize_t got = ::read(connection->server, buffer, sizeof buffer);
                if (got > 0) {
                    connection->fromServer.append(buffer, int(got));
                    holdAnswers(connection);
                } else {
                    ::close(connection->server);
                    connection->server = -1;
                }
            }
            while (open && !connection->held.empty()
                   && connection->held.front().release <= Clock::now()) {
                const QByteArray &bytes = connection->held.front().bytes;
                open = sendAll(connection->client, bytes.constData(), bytes.size());
                connection->held.pop_front();
            }
            // the server's end reaches the client after its last held answer
            if (!open || (connection->server < 0 && connection->held.empty()))
                connections[i].reset();
        }
        connections.erase(std::remove(connections.begin(), connections.end(), nullptr),
                          connections.end());

        if (watched[0].revents & POLLIN) {
            auto connection = std::make_unique<Connection>();
            if (accept(listener, connection.get()))
                connections.push_back(std::move(connection));
        }
    }
}
