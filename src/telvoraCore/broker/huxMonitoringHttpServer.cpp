#include "huxMonitoringHttpServer.h"

#include "huxMonitoringRequest.h"
#include "telvoraCoreLogging.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return QByteArrayLiteral("OK");
    case 400:
        return QByteArrayLiteral("Bad Request");
    case 404:
        return QByteArrayLiteral("Not Found");
    case 405:
        return QByteArrayLiteral("Method Not Allowed");
    case 431:
        return QByteArrayLiteral("Request Header Fields Too Large");
    case 503:
        return QByteArrayLiteral("Service Unavailable");
    default:
        return QByteArrayLiteral("Status");
    }
}

const QByteArray textType = QByteArrayLiteral("text/plain; charset=utf-8");

} // namespace

struct huxMonitoringHttpServer::Connection
{
    explicit Connection(int maxRequestBytes)
        : request(maxRequestBytes)
    { }

    huxMonitoringRequest request;
    QTimer *deadline = nullptr; // a child of the socket
    bool headOnly = false;
    bool responded = false;
    quint64 id = 0; // of the request handed on; 0: none
};

huxMonitoringHttpServer::huxMonitoringHttpServer(const QStringList &paths, const Limits &limits,
                                                 QObject *parent)
    : QObject(parent)
    , m_paths(paths)
    , m_limits(limits)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &huxMonitoringHttpServer::takeConnections);
}

huxMonitoringHttpServer::~huxMonitoringHttpServer()
{
    // The sockets, children of m_server, go after the members: none of
    // their last signals may reach this.
    for (auto &held : m_connections)
        held.first->disconnect(this);
}

bool huxMonitoringHttpServer::listen(const QHostAddress &address, quint16 port)
{
    return m_server->listen(address, port);
}

quint16 huxMonitoringHttpServer::serverPort() const
{
    return m_server->serverPort();
}

QHostAddress huxMonitoringHttpServer::serverAddress() const
{
    return m_server->serverAddress();
}

QString huxMonitoringHttpServer::errorString() const
{
    return m_server->errorString();
}

QByteArray huxMonitoringHttpServer::plainText(const QString &line)
{
    return line.toUtf8() + '\n';
}

void huxMonitoringHttpServer::takeConnections()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The broker's clients have a server of their own: these places are
        // the monitoring's alone, and a peer that takes them all keeps only
        // other monitoring peers waiting.
        if (int(m_connections.size()) >= m_limits.maxConnections) {
            qCDebug(lcTelvoraCore)
                << "Monitoring connection closed: already" << m_connections.size() << "held";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto connection = std::make_unique<Connection>(m_limits.maxRequestBytes);
        connection->deadline = new QTimer(socket);
        connection->deadline->setSingleShot(true);
        // Until its head has come, and again until its answer has gone: a
        // peer that sends or reads slowly is dropped.
        connect(connection->deadline, &QTimer::timeout, this, [this, socket] { drop(socket); });
        connection->deadline->start(m_limits.readDeadlineMs);
        m_connections.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { drop(socket); });
        readFrom(socket);
    }
}

void huxMonitoringHttpServer::readFrom(QTcpSocket *socket)
{
    const auto held = m_connections.find(socket);
    if (held == m_connections.end())
        return;
    Connection &connection = *held->second;
    if (connection.request.status() != huxMonitoringRequest::Incomplete) {
        // one request per connection: whatever follows it is not read
        socket->read(socket->bytesAvailable());
        return;
    }
    // at most one byte beyond the bound is ever held
    const QByteArray bytes = socket->read(m_limits.maxRequestBytes + 1);
    switch (connection.request.append(bytes)) {
    case huxMonitoringRequest::Incomplete:
        return;
    case huxMonitoringRequest::TooLarge:
        respond(socket, 431, textType, plainText(QStringLiteral("request head too large")));
        return;
    case huxMonitoringRequest::Malformed:
        respond(socket, 400, textType, plainText(QStringLiteral("not an HTTP/1.x request")));
        return;
    case huxMonitoringRequest::Complete:
        break;
    }
    const QByteArray method = connection.request.method();
    connection.headOnly = method == "HEAD";
    const QString path = QString::fromLatin1(connection.request.path());
    if (!m_paths.contains(path)) {
        respond(socket, 404, textType, plainText(QStringLiteral("not found")));
        return;
    }
    if (method != "GET" && method != "HEAD") {
        respond(socket, 405, textType, plainText(QStringLiteral("only GET and HEAD")),
                QByteArrayLiteral("Allow: GET, HEAD\r\n"));
        return;
    }
    connection.id = ++m_nextId;
    m_waiting.insert(connection.id, socket);
    connection.deadline->start(m_limits.answerDeadlineMs);
    emit requested(connection.id, path);
}

void huxMonitoringHttpServer::answer(quint64 id, int status, const QByteArray &contentType,
                                     const QByteArray &body)
{
    QTcpSocket *socket = m_waiting.take(id);
    if (socket)
        respond(socket, status, contentType, body);
}

void huxMonitoringHttpServer::respond(QTcpSocket *socket, int status, const QByteArray &contentType,
                                      const QByteArray &body, const QByteArray &extraHeaders)
{
    const auto held = m_connections.find(socket);
    if (held == m_connections.end() || held->second->responded)
        return;
    Connection &connection = *held->second;
    connection.responded = true;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
        + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nCache-Control: no-store\r\nConnection: close\r\n" + extraHeaders + "\r\n";
    if (!connection.headOnly)
        response += body;
    socket->write(response);
    // closed once written; a peer that does not read is dropped at the deadline
    connection.deadline->start(m_limits.readDeadlineMs);
    socket->disconnectFromHost();
}

void huxMonitoringHttpServer::drop(QTcpSocket *socket)
{
    const auto held = m_connections.find(socket);
    if (held == m_connections.end())
        return;
    const quint64 id = held->second->id;
    const bool answered = held->second->responded;
    if (id != 0 && !answered && m_waiting.contains(id)
        && socket->state() == QAbstractSocket::ConnectedState) {
        // the deadline of an answer: the peer hears why
        m_waiting.remove(id);
        respond(socket, 503, textType,
                plainText(QStringLiteral("no answer from the broker within %1 ms")
                              .arg(m_limits.answerDeadlineMs)));
        return;
    }
    m_waiting.remove(id);
    m_connections.erase(held);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}
