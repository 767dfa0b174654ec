// The head of a monitoring request read as its bytes come: whole, and one
// byte at a time.

#include "huxMonitoringRequest.h"

#include <QtTest>

class tst_huxMonitoringRequest : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
};

namespace {
constexpr int maxBytes = 64;
}

void tst_huxMonitoringRequest::reads_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QByteArray>("path");

    const int complete = huxMonitoringRequest::Complete;
    const int malformed = huxMonitoringRequest::Malformed;
    const int tooLarge = huxMonitoringRequest::TooLarge;
    const int incomplete = huxMonitoringRequest::Incomplete;
    QTest::newRow("GET") << QByteArray("GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n") << complete
                         << QByteArray("GET") << QByteArray("/metrics");
    QTest::newRow("HTTP/1.0 without headers")
        << QByteArray("HEAD /healthz HTTP/1.0\r\n\r\n") << complete << QByteArray("HEAD")
        << QByteArray("/healthz");
    QTest::newRow("query left out of the path")
        << QByteArray("GET /metrics?x=1 HTTP/1.1\r\n\r\n") << complete << QByteArray("GET")
        << QByteArray("/metrics");
    QTest::newRow("bare line feeds") << QByteArray("GET /a HTTP/1.1\nHost: x\n\n") << complete
                                     << QByteArray("GET") << QByteArray("/a");
    QTest::newRow("other method, routed later")
        << QByteArray("DELETE /a HTTP/1.1\r\n\r\n") << complete << QByteArray("DELETE")
        << QByteArray("/a");
    QTest::newRow("bytes after the head not read")
        << QByteArray("GET /a HTTP/1.1\r\n\r\nGET /b HTTP/1.1\r\n\r\n") << complete
        << QByteArray("GET") << QByteArray("/a");
    QTest::newRow("head not ended yet") << QByteArray("GET /a HTTP/1.1\r\nHost: x\r\n")
                                        << incomplete << QByteArray() << QByteArray();
    QTest::newRow("HTTP/2") << QByteArray("GET /a HTTP/2.0\r\n\r\n") << malformed << QByteArray()
                            << QByteArray();
    QTest::newRow("absolute target") << QByteArray("GET http://x/a HTTP/1.1\r\n\r\n") << malformed
                                     << QByteArray() << QByteArray();
    QTest::newRow("no target") << QByteArray("GET HTTP/1.1\r\n\r\n") << malformed << QByteArray()
                               << QByteArray();
    QTest::newRow("control byte in the target") << QByteArray("GET /\x1b[31m HTTP/1.1\r\n\r\n")
                                                << malformed << QByteArray() << QByteArray();
    QTest::newRow("header line without a colon") << QByteArray("GET /a HTTP/1.1\r\nHost\r\n\r\n")
                                                 << malformed << QByteArray() << QByteArray();
    QTest::newRow("folded header line") << QByteArray("GET /a HTTP/1.1\r\nA: b\r\n c\r\n\r\n")
                                        << malformed << QByteArray() << QByteArray();
    QTest::newRow("TLS hello") << QByteArray("\x16\x03\x01\x02\x05\x01\x05\x01\xfc\x03\x03\n\n")
                               << malformed << QByteArray() << QByteArray();
    const QByteArray line("GET /a HTTP/1.1\r\n");
    const QByteArray filler = "X: " + QByteArray(maxBytes - line.size() - 3 - 4, 'x');
    QTest::newRow("head of the bound") << line + filler + "\r\n\r\n"
                                       << complete << QByteArray("GET") << QByteArray("/a");
    QTest::newRow("head one byte beyond the bound") << line + filler + "y\r\n\r\n"
                                                    << tooLarge << QByteArray() << QByteArray();
    QTest::newRow("long head never ended")
        << line + QByteArray(1000, 'x') << tooLarge << QByteArray() << QByteArray();
}

void tst_huxMonitoringRequest::reads()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, path);

    huxMonitoringRequest whole(maxBytes);
    QCOMPARE(int(whole.append(bytes)), status);
    huxMonitoringRequest trickled(maxBytes);
    for (const char byte : bytes)
        trickled.append(QByteArray(1, byte));
    QCOMPARE(int(trickled.status()), status);
    for (const huxMonitoringRequest *request : { &whole, &trickled }) {
        QCOMPARE(request->method(), method);
        QCOMPARE(request->path(), path);
    }
}

QTEST_GUILESS_MAIN(tst_huxMonitoringRequest)
#include "tst_huxMonitoringRequest.moc"
