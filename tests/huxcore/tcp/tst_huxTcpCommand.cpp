#include "huxTcpCommand.h"
#include "huxTcpCommandBrokerToClientHandshake.h"
#include "huxTcpCommandClientToBrokerHandshake.h"
#include "huxTcpSocket.h"

#include <QDataStream>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

namespace {

// A frame built by hand from the documented layout, independently of the
// transport's own encoder.
QByteArray frame(quint16 ipcVersion, quint16 type, const QByteArray &body,
                 qint64 declaredLength = -1)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly); // big-endian
    out << quint32(declaredLength < 0 ? body.size() + 4 : declaredLength) << ipcVersion << type;
    bytes.append(body);
    return bytes;
}

const QByteArray validHandshakeBody =
    R"({"clientIdentifier":"telvora-server-desktop","clientSize":[800,600],"options":{}})";

} // namespace

class tst_huxTcpCommand : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clientHandshakeRoundTrip_data();
    void clientHandshakeRoundTrip();
    void loginTravelsInFieldsOfItsOwn_data();
    void loginTravelsInFieldsOfItsOwn();
    void brokerHandshakeRoundTrip_data();
    void brokerHandshakeRoundTrip();
    void validity_data();
    void validity();
    void optionWithoutJsonFormIsNotSent();
    void framesSplitAndJoinedArriveWhole();
    void badFrameClosesConnection_data();
    void badFrameClosesConnection();
    void blockingReadCommand();
    void writeWithoutConnection();

private:
    huxTcpCommand sendToServer(const huxTcpCommand &command);
    void acceptRawPeer(QTcpSocket &raw, huxTcpSocket &receiver);

    QTcpServer *m_server = nullptr;
    huxTcpSocket *m_client = nullptr;
    huxTcpSocket *m_serverSide = nullptr;
};

// m_client connected to m_serverSide over loopback, both huxTcpSockets
void tst_huxTcpCommand::init()
{
    m_server = new QTcpServer(this);
    QVERIFY(m_server->listen(QHostAddress::LocalHost));
    m_client = new huxTcpSocket(this);
    QSignalSpy connected(m_client, &huxTcpSocket::socketConnected);
    m_client->connectToHost(huxTcpNode(QHostAddress::LocalHost, m_server->serverPort()));
    QVERIFY(m_server->waitForNewConnection(5000));
    m_serverSide = new huxTcpSocket(this);
    m_serverSide->setSocket(m_server->nextPendingConnection());
    QTRY_COMPARE(connected.count(), 1);
    QVERIFY(m_client->isConnected());
    QVERIFY(m_serverSide->isConnected());
}

void tst_huxTcpCommand::cleanup()
{
    delete m_client;
    delete m_serverSide;
    delete m_server;
    m_client = m_serverSide = nullptr;
    m_server = nullptr;
}

huxTcpCommand tst_huxTcpCommand::sendToServer(const huxTcpCommand &command)
{
    QSignalSpy received(m_serverSide, &huxTcpSocket::commandReceived);
    if (!m_client->writeCommand(command, false))
        return huxTcpCommand();
    if (!received.wait(5000) || received.count() != 1)
        return huxTcpCommand();
    return received.at(0).at(0).value<huxTcpCommand>();
}

// a plain QTcpSocket connected to a huxTcpSocket, so that a test chooses the bytes
void tst_huxTcpCommand::acceptRawPeer(QTcpSocket &raw, huxTcpSocket &receiver)
{
    raw.connectToHost(QHostAddress::LocalHost, m_server->serverPort());
    QVERIFY(m_server->waitForNewConnection(5000));
    receiver.setSocket(m_server->nextPendingConnection());
    QVERIFY(raw.waitForConnected(5000));
}

void tst_huxTcpCommand::clientHandshakeRoundTrip_data()
{
    QTest::addColumn<QString>("identifier");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVariantMap>("options");

    QTest::newRow("no options") << "telvora-server-desktop" << QSize(1344, 756) << QVariantMap();
    QTest::newRow("client defaults") << "telvora-server-tablet" << QSize(800, 600)
                                     << QVariantMap { { "clientVersion", 124 },
                                                      { "minServerVersion", 123 },
                                                      { "screen-size", "1920x1080" },
                                                      { "dpi", 96 } };
    QTest::newRow("every kind of value")
        << "telvora-server-desktop" << QSize(1, 8191)
        << QVariantMap {
               { "negative", -5 },       { "fraction", 1.5 },
               { "switch", QVariant() }, { "empty", QString("") },
               { "flag", true },         { "text", QString::fromUtf8("Zo\xc3\xab \"q\" \\") }
           };
    QTest::newRow("invalid size") << QString() << QSize()
                                  << QVariantMap { { "sessionId", "00000042" } };
}

void tst_huxTcpCommand::clientHandshakeRoundTrip()
{
    QFETCH(QString, identifier);
    QFETCH(QSize, size);
    QFETCH(QVariantMap, options);

    const huxTcpCommandClientToBrokerHandshake sent(identifier, size, options);
    QVERIFY(sent.isValid());
    const huxTcpCommand received = sendToServer(sent);
    QCOMPARE(received.commandType(), 30);
    QVERIFY(received.isValid());

    const huxTcpCommandClientToBrokerHandshake handshake(received);
    QCOMPARE(handshake.clientIdentifier(), identifier);
    QCOMPARE(handshake.clientSize(), size);
    QCOMPARE(handshake.options(), options);
    // whole numbers come back as int, not as double
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        QCOMPARE(handshake.options().value(it.key()).userType(), it.value().userType());
}

void tst_huxTcpCommand::loginTravelsInFieldsOfItsOwn_data()
{
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QString>("password");

    QTest::newRow("a login") << "jdoe"
                             << "jdoe-pw";
    QTest::newRow("an empty password") << "jdoe"
                                       << "";
    QTest::newRow("texts a peer may send")
        << QString::fromUtf8("Zo\xc3\xab \"q\"\n") << QString::fromUtf8("p\xc3\xa4ss \\ word");
}

// The login reaches the broker whole, and never among the options, which a
// session server gets: on the wire they are fields of the command itself.
void tst_huxTcpCommand::loginTravelsInFieldsOfItsOwn()
{
    QFETCH(QString, userName);
    QFETCH(QString, password);
    const QVariantMap options { { "clientVersion", 126 }, { "sessionId", "00000042" } };

    huxTcpCommandClientToBrokerHandshake sent("telvora-server-desktop", QSize(800, 600), options);
    QVERIFY(!sent.hasLogin());
    sent.setLogin(userName, password);
    QVERIFY(sent.isValid());
    const huxTcpCommand received = sendToServer(sent);
    QVERIFY(received.isValid());

    const huxTcpCommandClientToBrokerHandshake handshake(received);
    QVERIFY(handshake.hasLogin());
    QCOMPARE(handshake.userName(), userName);
    QCOMPARE(handshake.password(), password);
    QCOMPARE(handshake.options(), options);
    const QJsonObject fields = received.fields();
    QCOMPARE(fields.value("userName").toString(), userName);
    QCOMPARE(fields.value("password").toString(), password);
    QCOMPARE(fields.value("options").toObject().keys(),
             QStringList({ "clientVersion", "sessionId" }));
    // a log line of the command names its fields, never their values
    QString logged;
    QDebug(&logged) << received;
    QVERIFY(logged.contains(QLatin1String("password")));
    if (!password.isEmpty())
        QVERIFY(!logged.contains(password));
    QVERIFY(!logged.contains(QLatin1String("jdoe")));
}

void tst_huxTcpCommand::brokerHandshakeRoundTrip_data()
{
    QTest::addColumn<huxTcpCommand>("command");
    QTest::addColumn<int>("responseCode");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QUuid>("uuid");
    QTest::addColumn<QString>("shortId");
    QTest::addColumn<int>("streamVersion");
    QTest::addColumn<QString>("error");

    const QUuid uuid = QUuid::createUuid();
    QTest::newRow("success") << huxTcpCommand(
        huxTcpCommandBrokerToClientHandshake("ws1.example", 3456, uuid, "01234567", 124))
                             << 1 << "ws1.example" << 3456 << uuid << "01234567" << 124
                             << QString();
    QTest::newRow("join: empty host, no version")
        << huxTcpCommand(
               huxTcpCommandBrokerToClientHandshake(QString(), 65535, uuid, "00000000", -1))
        << 1 << "" << 65535 << uuid << "00000000" << -1 << QString();
    QTest::newRow("no free slot") << huxTcpCommand(huxTcpCommandBrokerToClientHandshake(
        2, "No free slots.")) << 2 << QString()
                                  << 0 << QUuid() << QString() << -1 << "No free slots.";
    QTest::newRow("version mismatch") << huxTcpCommand(huxTcpCommandBrokerToClientHandshake(
        6, "Client version (122) is too old for server (124)."))
                                      << 6 << QString() << 0 << QUuid() << QString() << -1
                                      << "Client version (122) is too old for server (124).";
}

void tst_huxTcpCommand::brokerHandshakeRoundTrip()
{
    QFETCH(huxTcpCommand, command);

    QVERIFY(command.isValid());
    const huxTcpCommand received = sendToServer(command);
    QCOMPARE(received, command);
    QVERIFY(received.isValid());

    const huxTcpCommandBrokerToClientHandshake reply(received);
    QTEST(reply.responseCode(), "responseCode");
    QTEST(reply.host(), "host");
    QTEST(reply.port(), "port");
    QTEST(reply.sessionUuid(), "uuid");
    QTEST(reply.shortSessionId(), "shortId");
    QTEST(reply.streamVersion(), "streamVersion");
    QTEST(reply.error(), "error");
}

void tst_huxTcpCommand::validity_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("valid");

    QTest::newRow("30 complete") << 30 << validHandshakeBody << true;
    QTest::newRow("30 scalar options")
        << 30
        << QByteArray(
               R"({"clientIdentifier":"","clientSize":[-1,-1],"options":{"a":null,"b":true,"c":2.5,"d":"x"}})")
        << true;
    QTest::newRow("30 without identifier")
        << 30 << QByteArray(R"({"clientSize":[1,1],"options":{}})") << false;
    QTest::newRow("30 identifier is a number")
        << 30 << QByteArray(R"({"clientIdentifier":5,"clientSize":[1,1],"options":{}})") << false;
    QTest::newRow("30 size of three")
        << 30 << QByteArray(R"({"clientIdentifier":"a","clientSize":[1,1,1],"options":{}})")
        << false;
    QTest::newRow("30 fractional size")
        << 30 << QByteArray(R"({"clientIdentifier":"a","clientSize":[1.5,1],"options":{}})")
        << false;
    QTest::newRow("30 size beyond int")
        << 30 << QByteArray(R"({"clientIdentifier":"a","clientSize":[3000000000,1],"options":{}})")
        << false;
    QTest::newRow("30 size is text")
        << 30 << QByteArray(R"({"clientIdentifier":"a","clientSize":"800x600","options":{}})")
        << false;
    QTest::newRow("30 options is a list")
        << 30 << QByteArray(R"({"clientIdentifier":"a","clientSize":[1,1],"options":[]})") << false;
    QTest::newRow("30 option is an object")
        << 30 << QByteArray(R"({"clientIdentifier":"a","clientSize":[1,1],"options":{"a":{}}})")
        << false;
    QTest::newRow("30 option is a list")
        << 30 << QByteArray(R"({"clientIdentifier":"a","clientSize":[1,1],"options":{"a":[1]}})")
        << false;
    QTest::newRow("30 without options")
        << 30 << QByteArray(R"({"clientIdentifier":"a","clientSize":[1,1]})") << false;
    QTest::newRow("30 with a login")
        << 30
        << QByteArray(
               R"({"clientIdentifier":"a","clientSize":[1,1],"options":{},"userName":"u","password":""})")
        << true;
    QTest::newRow("30 user name without password")
        << 30
        << QByteArray(R"({"clientIdentifier":"a","clientSize":[1,1],"options":{},"userName":"u"})")
        << false;
    QTest::newRow("30 password without user name")
        << 30
        << QByteArray(R"({"clientIdentifier":"a","clientSize":[1,1],"options":{},"password":"p"})")
        << false;
    QTest::newRow("30 user name is a number")
        << 30
        << QByteArray(
               R"({"clientIdentifier":"a","clientSize":[1,1],"options":{},"userName":5,"password":"p"})")
        << false;

    const QByteArray success =
        R"({"responseCode":1,"host":"h","port":1,"sessionUuid":"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}","shortSessionId":"1","streamVersion":123})";
    QTest::newRow("31 success") << 31 << success << true;
    QTest::newRow("31 success without host")
        << 31 << QByteArray(success).replace(R"("host":"h",)", "") << false;
    QTest::newRow("31 port is text")
        << 31 << QByteArray(success).replace(R"("port":1)", R"("port":"1")") << false;
    QTest::newRow("31 uuid is not a uuid")
        << 31 << QByteArray(success).replace("{6ba7b810-9dad-11d1-80b4-00c04fd430c8}", "42")
        << false;
    QTest::newRow("31 fractional version")
        << 31 << QByteArray(success).replace("123}", "123.5}") << false;
    QTest::newRow("31 failure") << 31 << QByteArray(R"({"responseCode":5,"error":"Timeout"})")
                                << true;
    QTest::newRow("31 failure without text") << 31 << QByteArray(R"({"responseCode":5})") << false;
    QTest::newRow("31 code is text")
        << 31 << QByteArray(R"({"responseCode":"5","error":"x"})") << false;
    QTest::newRow("31 without code") << 31 << QByteArray(R"({"error":"x"})") << false;
    QTest::newRow("unknown type") << 99 << QByteArray("{}") << false;
}

void tst_huxTcpCommand::validity()
{
    QFETCH(int, type);
    QFETCH(QByteArray, json);

    const QJsonDocument document = QJsonDocument::fromJson(json);
    QVERIFY(document.isObject());
    QTEST(huxTcpCommand(type, document.object()).isValid(), "valid");
}

void tst_huxTcpCommand::optionWithoutJsonFormIsNotSent()
{
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Option \"geometry\" has a value of type"));
    const huxTcpCommandClientToBrokerHandshake command("a", QSize(1, 1),
                                                       { { "geometry", QSize(2, 2) } });
    QVERIFY(!command.isValid());

    QSignalSpy received(m_serverSide, &huxTcpSocket::commandReceived);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Refusing to write invalid"));
    QVERIFY(!m_client->writeCommand(command, true));
    QVERIFY(!received.wait(200));
}

void tst_huxTcpCommand::framesSplitAndJoinedArriveWhole()
{
    // a raw peer in place of the client, so that we choose the write boundaries
    QTcpSocket raw;
    huxTcpSocket receiver;
    acceptRawPeer(raw, receiver);
    QSignalSpy received(&receiver, &huxTcpSocket::commandReceived);

    const QByteArray two = frame(123, 30, validHandshakeBody)
        + frame(123, 31, R"({"responseCode":5,"error":"Timeout"})");
    // the first frame split inside its length field, the rest of it joined to the second
    raw.write(two.left(2));
    raw.flush();
    QTest::qWait(50);
    QCOMPARE(received.count(), 0);
    raw.write(two.mid(2));
    QTRY_COMPARE(received.count(), 2);
    QCOMPARE(received.at(0).at(0).value<huxTcpCommand>().commandType(), 30);
    QVERIFY(received.at(0).at(0).value<huxTcpCommand>().isValid());
    QCOMPARE(received.at(1).at(0).value<huxTcpCommand>().commandType(), 31);
    QVERIFY(received.at(1).at(0).value<huxTcpCommand>().isValid());
}

void tst_huxTcpCommand::badFrameClosesConnection_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("length over 1 MiB") << frame(123, 30, validHandshakeBody, 1024 * 1024 + 1);
    QTest::newRow("length 0xffffffff") << frame(123, 30, validHandshakeBody, 0xffffffffLL);
    QTest::newRow("length below header") << frame(123, 30, QByteArray(), 3);
    QTest::newRow("other IPC version") << frame(122, 30, validHandshakeBody);
    QTest::newRow("not JSON") << frame(123, 30, "{\"clientIdentifier\":");
    QTest::newRow("JSON list") << frame(123, 30, "[1,2]");
    QTest::newRow("text garbage") << QByteArray("GET / HTTP/1.1\r\n\r\n");
}

void tst_huxTcpCommand::badFrameClosesConnection()
{
    QFETCH(QByteArray, bytes);

    QTcpSocket raw;
    huxTcpSocket receiver;
    acceptRawPeer(raw, receiver);
    QSignalSpy received(&receiver, &huxTcpSocket::commandReceived);
    QSignalSpy disconnected(&receiver, &huxTcpSocket::socketDisconnected);

    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("Closing connection to .* after a bad frame"));
    raw.write(bytes + frame(123, 30, validHandshakeBody));
    QTRY_COMPARE(disconnected.count(), 1);
    QTRY_COMPARE(raw.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(received.count(), 0);

    // the other connection is untouched
    QCOMPARE(sendToServer(huxTcpCommandBrokerToClientHandshake(3, "x")).commandType(), 31);
}

void tst_huxTcpCommand::blockingReadCommand()
{
    QSignalSpy signalled(m_client, &huxTcpSocket::commandReceived);
    huxTcpCommand command;
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!m_client->readCommand(command, 100));
    QVERIFY(timer.elapsed() >= 90);

    const huxTcpCommandBrokerToClientHandshake reply(4, "Session Id 1 not found");
    QVERIFY(m_serverSide->writeCommand(reply, true));
    QVERIFY(m_serverSide->writeCommand(huxTcpCommandBrokerToClientHandshake(5, "Timeout"), true));
    QVERIFY(m_client->readCommand(command, 5000));
    QCOMPARE(command, huxTcpCommand(reply));
    // the command read here is not signalled; the one behind it is
    QTRY_COMPARE(signalled.count(), 1);
    QCOMPARE(huxTcpCommandBrokerToClientHandshake(signalled.at(0).at(0).value<huxTcpCommand>())
                 .responseCode(),
             5);

    m_serverSide->disconnectFromHost();
    QVERIFY(!m_client->readCommand(command, 5000));
}

void tst_huxTcpCommand::writeWithoutConnection()
{
    huxTcpSocket socket;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("not connected"));
    QVERIFY(!socket.writeCommand(huxTcpCommandBrokerToClientHandshake(5, "Timeout"), true));

    // a refused connection is reported through socketError
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QSignalSpy errors(&socket, &huxTcpSocket::socketError);
    socket.connectToHost(huxTcpNode(QHostAddress::LocalHost, port));
    QVERIFY(!socket.waitForConnected(5000));
    QTRY_COMPARE(errors.count(), 1);
    QCOMPARE(errors.at(0).at(0).value<QAbstractSocket::SocketError>(),
             QAbstractSocket::ConnectionRefusedError);
}

QTEST_GUILESS_MAIN(tst_huxTcpCommand)
#include "tst_huxTcpCommand.moc"
