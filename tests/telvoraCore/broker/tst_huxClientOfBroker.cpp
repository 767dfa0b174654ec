#include "huxClientOfBroker.h"
#include "huxStandardMessages.h"
#include "huxTcpCommandClientToBrokerHandshake.h"
#include "huxTcpNode.h"
#include "huxBrokerTcpServer.h"
#include "huxTcpSocket.h"
#include "huxTlsFingerprint.h"
#include "tlsTestSupport.h"
#include "testPorts.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>

using namespace testSupport;

namespace {

// A command frame built from the documented wire layout: u32 length, u16 IPC
// version, u16 command type (all big-endian), then the fields as JSON.
QByteArray frame(int commandType, const QJsonObject &fields)
{
    const QByteArray body = QJsonDocument(fields).toJson(QJsonDocument::Compact);
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::BigEndian);
    out << quint32(body.size() + 4) << quint16(123) << quint16(commandType);
    return bytes + body;
}

QByteArray successFrame(const QString &host, int streamVersion,
                        const QJsonValue &secret = QJsonValue::Undefined)
{
    QJsonObject fields { { "responseCode", 1 },
                         { "host", host },
                         { "port", 4711 },
                         { "sessionUuid", "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}" },
                         { "shortSessionId", "00000042" },
                         { "streamVersion", streamVersion } };
    if (!secret.isUndefined())
        fields.insert(QStringLiteral("admissionSecret"), secret);
    return frame(31, fields);
}

const QString secretText =
    QStringLiteral("00112233445566778899aabbccddeeff00112233445566778899AABBCCDDEEFF");

QByteArray failureFrame(int code, const QString &error = QStringLiteral("refused for a test"))
{
    return frame(31, { { "responseCode", code }, { "error", error } });
}

} // namespace

/*!
 * A broker stand-in on 127.0.0.1 that answers every command with prepared
 * bytes. It runs in a thread of its own, so that the blocking client can be
 * served too.
 */
class ScriptedBroker : public QObject
{
    Q_OBJECT
public:
    explicit ScriptedBroker(const QByteArray &reply,
                            const huxTlsIdentity &identity = tlsTest::serverIdentity())
        : m_reply(reply)
        , m_identity(identity)
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(this, &ScriptedBroker::listen, Qt::BlockingQueuedConnection);
    }
    ~ScriptedBroker() override
    {
        QMetaObject::invokeMethod(
            this, [this] { delete m_server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    quint16 port() const { return m_port; }
    QList<huxTcpCommand> received() const
    {
        QMutexLocker lock(&m_mutex);
        return m_received;
    }

private:
    void listen()
    {
        m_server = new huxBrokerTcpServer;
        m_server->setTlsIdentity(m_identity);
        m_server->listen(QHostAddress::LocalHost);
        m_port = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, m_server, [this] {
            while (QTcpSocket *raw = m_server->nextPendingConnection()) {
                auto *socket = new huxTcpSocket(m_server);
                socket->setSocket(raw);
                connect(socket, &huxTcpSocket::commandReceived, socket,
                        [this, raw](const huxTcpCommand &command) {
                            QMutexLocker lock(&m_mutex);
                            m_received.append(command);
                            raw->write(m_reply);
                            raw->flush();
                        });
            }
        });
    }

    QThread m_thread;
    huxBrokerTcpServer *m_server = nullptr;
    quint16 m_port = 0;
    const QByteArray m_reply;
    const huxTlsIdentity m_identity;
    mutable QMutex m_mutex;
    QList<huxTcpCommand> m_received;
};

class tst_huxClientOfBroker : public QObject
{
    Q_OBJECT

private slots:
    void handshakeAndSuccess();
    void successReply_data();
    void successReply();
    void refusals_data();
    void refusals();
    void refusalTextIsEscapedInTheLog();
    void protocolErrors_data();
    void protocolErrors();
    void negotiatesOnce();
    void hostLookupFails();
    void refusedConnectionEndsAtOnce();
    void knownNodeSkipsLookup();
    void acquireCredentials_data();
    void acquireCredentials();
    void otherCertificateGetsNothing_data();
    void otherCertificateGetsNothing();

private:
    // runs one negotiation to its end; the results it signalled
    QList<int> negotiate(huxClientOfBroker &client, int waitAfterMs = 0);
};

QList<int> tst_huxClientOfBroker::negotiate(huxClientOfBroker &client, int waitAfterMs)
{
    QSignalSpy finished(&client, &huxClientOfBroker::brokerNegotiationFinished);
    client.initiateNegotiation();
    if (!finished.wait(35000))
        return {};
    QTest::qWait(waitAfterMs);
    QList<int> results;
    for (const QList<QVariant> &arguments : qAsConst(finished))
        results.append(arguments.at(0).toInt());
    return results;
}

void tst_huxClientOfBroker::handshakeAndSuccess()
{
    ScriptedBroker broker(successFrame(QStringLiteral("session-host"), 124));
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    QCOMPARE(client.telvoraServerStreamVersion(), -1);
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), broker.port());
    client.setClientDetails(QStringLiteral("telvora-server-tablet"), QSize(1280, 800));
    client.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_DPI()), 144);
    client.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SCREEN_SIZE()),
                                QStringLiteral("2560x1600"));
    client.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_ROOM_ID()),
                                QStringLiteral("room 7"));

    QCOMPARE(negotiate(client), QList<int> { 0 });

    QCOMPARE(broker.received().size(), 1);
    const huxTcpCommandClientToBrokerHandshake sent(broker.received().constFirst());
    QVERIFY(sent.isValid());
    QCOMPARE(sent.clientIdentifier(), QStringLiteral("telvora-server-tablet"));
    QCOMPARE(sent.clientSize(), QSize(1280, 800));
    const QMap<QString, QVariant> expectedOptions { { "clientVersion", 125 },
                                                    { "minServerVersion", 125 },
                                                    { "dpi", 144 },
                                                    { "screen-size", "2560x1600" },
                                                    { "roomId", "room 7" } };
    QCOMPARE(sent.options(), expectedOptions);

    QCOMPARE(client.telvoraServerHost(), QStringLiteral("session-host"));
    QCOMPARE(client.telvoraServerPort(), 4711);
    QCOMPARE(client.sessionUuid(), QUuid("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}"));
    QCOMPARE(client.sessionIdFromBroker(), QStringLiteral("00000042"));
    QCOMPARE(client.telvoraServerStreamVersion(), 124);
}

void tst_huxClientOfBroker::successReply_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("streamVersion");
    QTest::addColumn<QString>("expectedHost");
    QTest::addColumn<int>("expectedVersion");
    QTest::addColumn<QJsonValue>("secret");
    QTest::addColumn<QByteArray>("expectedSecret");

    const QJsonValue none = QJsonValue::Undefined;
    const QByteArray noSecret;
    const QByteArray secretBytes = QByteArray::fromHex(secretText.toLatin1());
    QTest::newRow("125 with its secret")
        << "srv" << 125 << "srv" << 125 << QJsonValue(secretText) << secretBytes;
    QTest::newRow("124") << "srv" << 124 << "srv" << 124 << none << noSecret;
    QTest::newRow("123") << "srv" << 123 << "srv" << 123 << none << noSecret;
    QTest::newRow("0 is the legacy version") << "srv" << 0 << "srv" << 123 << none << noSecret;
    QTest::newRow("-1 is the legacy version") << "srv" << -1 << "srv" << 123 << none << noSecret;
    QTest::newRow("empty host is the broker's")
        << "" << 125 << "127.0.0.1" << 125 << QJsonValue(secretText) << secretBytes;
    QTest::newRow("a secret one digit short is none")
        << "srv" << 125 << "srv" << 125 << QJsonValue(secretText.left(63)) << noSecret;
    QTest::newRow("a secret with a non-digit is none")
        << "srv" << 125 << "srv" << 125
        << QJsonValue(secretText.left(62) + QStringLiteral(" f")) << noSecret;
}

void tst_huxClientOfBroker::successReply()
{
    QFETCH(QString, host);
    QFETCH(int, streamVersion);
    QFETCH(QString, expectedHost);
    QFETCH(int, expectedVersion);
    QFETCH(QJsonValue, secret);
    QFETCH(QByteArray, expectedSecret);

    ScriptedBroker broker(successFrame(host, streamVersion, secret));
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(QStringLiteral("localhost"), broker.port());
    QCOMPARE(negotiate(client), QList<int> { 0 });
    QCOMPARE(client.telvoraServerHost(), expectedHost);
    QCOMPARE(client.telvoraServerStreamVersion(), expectedVersion);
    QCOMPARE(client.admissionSecret(), expectedSecret);
}

void tst_huxClientOfBroker::refusals_data()
{
    QTest::addColumn<int>("responseCode");
    QTest::addColumn<int>("result");

    QTest::newRow("2") << 2 << int(huxStandardMessages::BrokerNoFreeSlotError);
    QTest::newRow("3") << 3 << int(huxStandardMessages::BrokerRejectedError);
    QTest::newRow("4") << 4 << int(huxStandardMessages::SessionNotFoundError);
    QTest::newRow("5") << 5 << int(huxStandardMessages::ServerStartTimeoutError);
    QTest::newRow("6") << 6 << int(huxStandardMessages::StreamVersionMismatchError);
    QTest::newRow("7") << 7 << int(huxStandardMessages::BrokerUnknownRefusalError);
}

void tst_huxClientOfBroker::refusals()
{
    QFETCH(int, responseCode);
    QFETCH(int, result);

    ScriptedBroker broker(failureFrame(responseCode));
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), broker.port());
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Broker rejected connection with code "
                                            + QString::number(responseCode)
                                            + " \"refused for a test\""));
    QCOMPARE(negotiate(client), QList<int> { result });
    QCOMPARE(client.telvoraServerStreamVersion(), -1);
    QVERIFY(client.sessionUuid().isNull());
}

// The broker's words reach the log as one line that they cannot break,
// forge or drive a terminal with.
void tst_huxClientOfBroker::refusalTextIsEscapedInTheLog()
{
    ScriptedBroker broker(failureFrame(
        4,
        QStringLiteral("Session Id 1\n2026-01-01 00:00:00.000 I telvora.core: forged\x1b[2J\"")));
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), broker.port());
    QTest::ignoreMessage(QtWarningMsg,
                         "Broker rejected connection with code 4 \"Session Id 1\\n2026-01-01 "
                         "00:00:00.000 I telvora.core: forged\\u001B[2J\\\"\"");
    QCOMPARE(negotiate(client), QList<int> { int(huxStandardMessages::SessionNotFoundError) });
    // the client shows the words as they came
    QVERIFY(client.refusalText().contains(QLatin1Char('\n')));
}

void tst_huxClientOfBroker::protocolErrors_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("warning");

    QTest::newRow("reply without its fields")
        << frame(31, { { "responseCode", 1 } }) << "Bad response cmd from broker";
    QTest::newRow("host of the wrong type")
        << frame(31,
                 { { "responseCode", 1 },
                   { "host", 7 },
                   { "port", 1 },
                   { "sessionUuid", "{6ba7b810-9dad-11d1-80b4-00c04fd430c8}" },
                   { "shortSessionId", "1" },
                   { "streamVersion", 124 } })
        << "Bad response cmd from broker";
    QTest::newRow("another command") << frame(30,
                                              { { "clientIdentifier", "x" },
                                                { "clientSize", QJsonArray { 1, 1 } },
                                                { "options", QJsonObject() } })
                                     << "Bad response from broker";
}

void tst_huxClientOfBroker::protocolErrors()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, warning);

    ScriptedBroker broker(reply);
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), broker.port());
    QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    // one signal, also after the broker has gone quiet
    QCOMPARE(negotiate(client, 300), QList<int> { huxStandardMessages::BrokerProtocolError });
}

void tst_huxClientOfBroker::negotiatesOnce()
{
    ScriptedBroker broker(successFrame(QStringLiteral("srv"), 124));
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), broker.port());
    QSignalSpy finished(&client, &huxClientOfBroker::brokerNegotiationFinished);

    client.initiateNegotiation();
    QTest::ignoreMessage(QtWarningMsg, "Bad state 1");
    client.initiateNegotiation();
    QTRY_COMPARE(finished.count(), 1);

    QTest::ignoreMessage(QtWarningMsg, "Bad state 4");
    client.initiateNegotiation();
    QTest::qWait(300);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(broker.received().size(), 1);
}

void tst_huxClientOfBroker::hostLookupFails()
{
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(QStringLiteral("no-such-broker.invalid"), 2562);
    QCOMPARE(negotiate(client), QList<int> { huxStandardMessages::BrokerHostLookupError });
}

void tst_huxClientOfBroker::refusedConnectionEndsAtOnce()
{
    const quint16 closedPort = unusedPort();
    QVERIFY(closedPort != 0);

    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), closedPort);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Socket error .*ConnectionRefused")));
    QElapsedTimer elapsed;
    elapsed.start();
    // the negotiation timer would end it after 30 s
    QCOMPARE(negotiate(client, 300), QList<int> { huxStandardMessages::BrokerConnectionError });
    QVERIFY2(elapsed.elapsed() < 10000, qPrintable(QString::number(elapsed.elapsed())));
    QCOMPARE(client.errorString(), QStringLiteral("Connection refused"));
}

void tst_huxClientOfBroker::knownNodeSkipsLookup()
{
    ScriptedBroker broker(successFrame(QString(), 124));
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(QStringLiteral("no-such-broker.invalid"), 1);
    client.setBrokerAddress(huxTcpNode(QHostAddress::LocalHost, broker.port()));
    QCOMPARE(negotiate(client), QList<int> { 0 });
    QCOMPARE(client.telvoraServerHost(), QStringLiteral("127.0.0.1"));
}

void tst_huxClientOfBroker::acquireCredentials_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("acquired");

    QTest::newRow("session") << successFrame(QStringLiteral("srv"), 0) << true;
    QTest::newRow("refused") << failureFrame(2) << false;
    QTest::newRow("another command") << frame(30,
                                              { { "clientIdentifier", "x" },
                                                { "clientSize", QJsonArray { 1, 1 } },
                                                { "options", QJsonObject() } })
                                     << false;
}

void tst_huxClientOfBroker::acquireCredentials()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, acquired);

    ScriptedBroker broker(reply);
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(huxTcpNode(QHostAddress::LocalHost, broker.port()));
    client.setClientDetails(QStringLiteral("telvora-server-desktop"), QSize(640, 480));
    QSignalSpy finished(&client, &huxClientOfBroker::brokerNegotiationFinished);

    QString host = QStringLiteral("untouched");
    int port = -7;
    QCOMPARE(client.acquireCredentials(host, port), acquired);
    QCOMPARE(host, QStringLiteral("untouched"));
    QCOMPARE(port, -7);
    QCOMPARE(broker.received().size(), 1);
    QCOMPARE(finished.count(), 0);
    if (acquired) {
        QCOMPARE(client.telvoraServerHost(), QStringLiteral("srv"));
        QCOMPARE(client.telvoraServerPort(), 4711);
        QCOMPARE(client.telvoraServerStreamVersion(), 123);
    }
}

void tst_huxClientOfBroker::otherCertificateGetsNothing_data()
{
    QTest::addColumn<bool>("siteAuthority");
    QTest::newRow("a pinned fingerprint") << false;
    QTest::newRow("the site's CA") << true;
}

void tst_huxClientOfBroker::otherCertificateGetsNothing()
{
    // someone in between answers with a certificate of their own
    QFETCH(bool, siteAuthority);
    ScriptedBroker impostor(successFrame(QStringLiteral("session-host"), 125),
                            tlsTest::impostorIdentity());
    huxClientOfBroker client;
    client.setTlsPeerCheck(
        siteAuthority ? huxTlsPeerCheck::authority({ tlsTest::serverIdentity().certificate() })
                      : tlsTest::pinnedTo(tlsTest::serverIdentity()));
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), impostor.port());
    client.setClientDetails(QStringLiteral("telvora-server-desktop"), QSize(1280, 800));
    client.setOptionalParameter(QStringLiteral("patient-id"), QStringLiteral("P-0042"));

    QCOMPARE(negotiate(client), QList<int> { huxStandardMessages::ServerCertificateError });
    // the handshake with the patient's id never left the client
    QTest::qWait(100);
    QVERIFY(impostor.received().isEmpty());
    QCOMPARE(client.brokerFingerprint(), tlsTest::impostorIdentity().fingerprint());
    if (!siteAuthority) {
        // the user is told both fingerprints
        QVERIFY(client.errorString().contains(
            huxTlsFingerprint::toText(tlsTest::serverIdentity().fingerprint())));
        QVERIFY(client.errorString().contains(
            huxTlsFingerprint::toText(tlsTest::impostorIdentity().fingerprint())));
    } else {
        QVERIFY2(client.errorString().startsWith(QStringLiteral("The server's certificate is not trusted")),
                 qPrintable(client.errorString()));
    }
}

QTEST_GUILESS_MAIN(tst_huxClientOfBroker)
#include "tst_huxClientOfBroker.moc"
