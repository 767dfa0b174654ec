// The monitoring's HTTP responder with loopback peers: the answers of each
// kind of request, and peers that send slowly, too much or too often.

#include "huxMonitoringHttpServer.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int ReadDeadlineMs = 1500;
constexpr int AnswerDeadlineMs = 400;
constexpr int MaxConnections = 3;
constexpr int MaxRequestBytes = 512;
// what a loopback answer takes on a busy machine, ten times over
constexpr int AnswerBoundMs = 20000;

// Everything the server sent until it closed the connection; the server
// runs in this thread, so the waits run its event loop.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray received;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write(request);
    const QDeadlineTimer deadline(AnswerBoundMs);
    while (closed.isEmpty() && !deadline.hasExpired())
        closed.wait(int(qMax<qint64>(1, deadline.remainingTime())));
    return received + socket.readAll();
}

} // namespace

class tst_huxMonitoringHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void unansweredRequestGets503();
    void slowPeerIsDropped();
    void connectionsBeyondTheCapAreClosed();

private:
    std::unique_ptr<huxMonitoringHttpServer> m_server;
    bool m_answering = true;
};

void tst_huxMonitoringHttpServer::init()
{
    m_server = std::make_unique<huxMonitoringHttpServer>(
        QStringList { QStringLiteral("/a") },
        huxMonitoringHttpServer::Limits { MaxRequestBytes, ReadDeadlineMs, MaxConnections,
                                          AnswerDeadlineMs });
    QVERIFY(m_server->listen(QHostAddress::LocalHost, 0));
    m_answering = true;
    // answered later, as the broker's thread does
    connect(m_server.get(), &huxMonitoringHttpServer::requested, this,
            [this](quint64 id, const QString &path) {
                if (!m_answering)
                    return;
                QMetaObject::invokeMethod(
                    m_server.get(),
                    [this, id, path] {
                        m_server->answer(id, 200, "text/plain", path.toUtf8() + " body\n");
                    },
                    Qt::QueuedConnection);
            });
}

void tst_huxMonitoringHttpServer::cleanup()
{
    m_server.reset();
}

void tst_huxMonitoringHttpServer::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("body");

    QTest::newRow("GET") << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n\r\n")
                         << QByteArray("HTTP/1.1 200 OK") << QByteArray("/a body\n");
    QTest::newRow("HEAD: the headers alone") << QByteArray("HEAD /a?x HTTP/1.0\r\n\r\n")
                                             << QByteArray("HTTP/1.1 200 OK") << QByteArray();
    QTest::newRow("unknown path") << QByteArray("GET /b HTTP/1.1\r\n\r\n")
                                  << QByteArray("HTTP/1.1 404 Not Found")
                                  << QByteArray("not found\n");
    QTest::newRow("POST") << QByteArray("POST /a HTTP/1.1\r\nContent-Length: 2\r\n\r\nxy")
                          << QByteArray("HTTP/1.1 405 Method Not Allowed")
                          << QByteArray("only GET and HEAD\n");
    QTest::newRow("head too large")
        << QByteArray("GET /a HTTP/1.1\r\nX: " + QByteArray(2 * MaxRequestBytes, 'x') + "\r\n\r\n")
        << QByteArray("HTTP/1.1 431 Request Header Fields Too Large")
        << QByteArray("request head too large\n");
    QTest::newRow("no HTTP") << QByteArray("hello\r\n\r\n")
                             << QByteArray("HTTP/1.1 400 Bad Request")
                             << QByteArray("not an HTTP/1.x request\n");
}

void tst_huxMonitoringHttpServer::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, body);
    const QByteArray response = exchange(m_server->serverPort(), request);
    QVERIFY2(response.startsWith(statusLine + "\r\n"), response.constData());
    const int headEnd = response.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    QCOMPARE(response.mid(headEnd + 4), body);
    const QByteArray head = response.left(headEnd);
    QVERIFY(head.contains("\r\nConnection: close"));
    if (statusLine.contains("405"))
        QVERIFY(head.contains("\r\nAllow: GET, HEAD"));
    // HEAD tells the length its GET would have
    if (request.startsWith("HEAD"))
        QVERIFY2(head.contains("\r\nContent-Length: 8"), head.constData());
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 0, AnswerBoundMs);
}

void tst_huxMonitoringHttpServer::unansweredRequestGets503()
{
    m_answering = false;
    QElapsedTimer clock;
    clock.start();
    const QByteArray response = exchange(m_server->serverPort(), "GET /a HTTP/1.1\r\n\r\n");
    QVERIFY2(response.startsWith("HTTP/1.1 503 Service Unavailable\r\n"), response.constData());
    QVERIFY2(response.endsWith("no answer from the broker within 400 ms\n"), response.constData());
    // a coarse timer may fire up to 5 % early
    QVERIFY2(clock.elapsed() >= AnswerDeadlineMs * 9 / 10,
             qPrintable(QString::number(clock.elapsed())));
}

// A peer that sends its head a byte now and then is dropped at the deadline
// counted from its connect, however often it sends.
void tst_huxMonitoringHttpServer::slowPeerIsDropped()
{
    QTcpSocket slow;
    QSignalSpy closed(&slow, &QTcpSocket::disconnected);
    slow.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QElapsedTimer clock;
    clock.start();
    const QByteArray head("GET /a HTTP/1.1\r\nX-Slow: ");
    int sent = 0;
    const QDeadlineTimer bound(AnswerBoundMs);
    // a byte every eighth of the deadline, the wait itself checking for the close
    while (closed.isEmpty() && !bound.hasExpired()) {
        slow.write(head.mid(sent % head.size(), 1));
        ++sent;
        closed.wait(ReadDeadlineMs / 8);
    }
    QCOMPARE(slow.state(), QAbstractSocket::UnconnectedState);
    QVERIFY(clock.elapsed() >= ReadDeadlineMs * 9 / 10);
    QVERIFY2(slow.readAll().isEmpty(), "a dropped peer is sent nothing");
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 0, AnswerBoundMs);
}

// Idle peers beyond the cap are closed as they come; once the held ones
// are dropped, requests are served again.
void tst_huxMonitoringHttpServer::connectionsBeyondTheCapAreClosed()
{
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    QElapsedTimer clock;
    clock.start();
    std::vector<qint64> closedAfterMs(MaxConnections + 2, -1);
    for (int i = 0; i < MaxConnections + 2; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        connect(idle.back().get(), &QTcpSocket::disconnected, this,
                [&closedAfterMs, &clock, i] { closedAfterMs[size_t(i)] = clock.elapsed(); });
        idle.back()->connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(closedAfterMs.cbegin(), closedAfterMs.cend(),
                                         [](qint64 ms) { return ms >= 0; }),
                             AnswerBoundMs);
    // those beyond the cap at once, the held ones at their deadline
    for (int held = 0; held < MaxConnections; ++held) {
        for (int beyond = MaxConnections; beyond < MaxConnections + 2; ++beyond)
            QVERIFY2(closedAfterMs[size_t(beyond)] < closedAfterMs[size_t(held)],
                     qPrintable(QStringLiteral("%1 closed after %2 ms, %3 after %4 ms")
                                    .arg(beyond)
                                    .arg(closedAfterMs[size_t(beyond)])
                                    .arg(held)
                                    .arg(closedAfterMs[size_t(held)])));
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_server->connectionCount(), 0, AnswerBoundMs);
    const QByteArray response = exchange(m_server->serverPort(), "GET /a HTTP/1.1\r\n\r\n");
    QVERIFY2(response.startsWith("HTTP/1.1 200 OK\r\n"), response.constData());
}

QTEST_GUILESS_MAIN(tst_huxMonitoringHttpServer)
#include "tst_huxMonitoringHttpServer.moc"
