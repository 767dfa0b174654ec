#include "brokerTestSupport.h"
#include "tlsTestSupport.h"

#include "huxAdmissionSecret.h"
#include "huxClientOfBroker.h"
#include "huxLogText.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxStandardMessages.h"
#include "huxTcpCommandClientToBrokerHandshake.h"
#include "huxTcpNode.h"
#include "huxTelvoraBroker.h"
#include "messageRecorder.h"
#include "testPorts.h"

#include <QFile>
#include <QJsonArray>
#include <QNetworkInterface>
#include <QtTest>

#include <algorithm>
#include <csignal>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testSupport;
using namespace brokerTest;

namespace {

const QString readyMarker = QStringLiteral("TELVORA_SERVER_IS_READY");

struct Reply
{
    int code = 0; // 0: none came
    QString error;
    int port = 0;
    QString host;
    QUuid sessionUuid;
    QString shortId;
    int streamVersion = 0;
    QByteArray admissionSecret;
};

QString secretText(const QByteArray &secret)
{
    return QString::fromLatin1(secret.toHex());
}

// An IPv4 address of this machine that is not loopback; null when it has none.
QHostAddress nonLoopbackAddress()
{
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
            return address;
    }
    return QHostAddress();
}

// Whether a TCP connection to the address and port is taken within 5 s.
bool acceptsConnections(const QHostAddress &address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    return socket.waitForConnected(5000);
}

// The system's bound on a listen queue (net.core.somaxconn); 0 when unknown.
int systemListenQueueBound()
{
    QFile file(QStringLiteral("/proc/sys/net/core/somaxconn"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toInt();
}

/*!
 * Opens count TCP connections to the port of 127.0.0.1 at once, without a
 * turn of the event loop (so a server of this thread accepts none of them
 * meanwhile), and returns how many were made within timeoutMs: those the
 * server's listen queue holds; the system drops the others' SYNs.
 */
int connectionsMadeAtOnce(quint16 port, int count, int timeoutMs)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> connecting;
    std::vector<int> made;
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            made.push_back(fd);
        else if (errno == EINPROGRESS)
            connecting.push_back(fd);
        else
            ::close(fd);
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!connecting.empty() && !deadline.hasExpired()) {
        std::vector<pollfd> polled;
        for (const int fd : connecting)
            polled.push_back({ fd, POLLOUT, 0 });
        if (::poll(polled.data(), nfds_t(polled.size()), 100) < 0 && errno != EINTR)
            break;
        connecting.clear();
        for (const pollfd &entry : polled) {
            int error = 0;
            socklen_t size = sizeof error;
            if (!(entry.revents & (POLLOUT | POLLERR | POLLHUP)))
                connecting.push_back(entry.fd);
            else if (::getsockopt(entry.fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                made.push_back(entry.fd);
            else
                ::close(entry.fd);
        }
    }
    const int madeCount = int(made.size());
    for (const int fd : made)
        ::close(fd);
    for (const int fd : connecting)
        ::close(fd);
    return madeCount;
}

/*!
 * Opens one TCP connection to the port of 127.0.0.1 from each of the local
 * addresses, sends each the bytes (no TLS ClientHello) and waits, running
 * the event loop, until the other side has closed every one of them. Returns
 * how many it closed within timeoutMs.
 */
int connectionsClosedByPeer(quint16 port, const QList<QHostAddress> &localAddresses,
                            const QByteArray &bytes, int timeoutMs)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<int> open;
    for (const QHostAddress &local : localAddresses) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            break;
        sockaddr_in from {};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl(local.toIPv4Address());
        // blocking: the system's listen queue takes it whatever the broker does
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&from), sizeof from) != 0
            || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
            || ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL)
                != ssize_t(bytes.size())) {
            ::close(fd);
            continue;
        }
        open.push_back(fd);
    }
    int closed = 0;
    const QDeadlineTimer deadline(timeoutMs);
    while (!open.empty() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::vector<int> stillOpen;
        for (const int fd : open) {
            pollfd polled { fd, POLLIN, 0 };
            char byte = 0;
            if (::poll(&polled, 1, 0) == 1 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) {
                ::close(fd);
                ++closed;
            } else {
                stillOpen.push_back(fd);
            }
        }
        open.swap(stillOpen);
    }
    for (const int fd : open)
        ::close(fd);
    return closed;
}

// The processor time this thread has used, in microseconds.
qint64 threadCpuMicroseconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_THREAD, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000 + usage.ru_utime.tv_usec
        + usage.ru_stime.tv_usec;
}

} // namespace

Q_DECLARE_METATYPE(QHostAddress)

class tst_huxTelvoraBroker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void versionRule_data();
    void versionRule();
    void serverCommandLineAndSessionMessage_data();
    void serverCommandLineAndSessionMessage();
    void onlyTakenOptionsAreAccepted_data();
    void onlyTakenOptionsAreAccepted();
    void clientSizeOutOfRangeIsRefused_data();
    void clientSizeOutOfRangeIsRefused();
    void peerValuesNeverReachACommandLine();
    void listenAddress_data();
    void listenAddress();
    void listenAddressThatIsNoAddressStopsTheStart_data();
    void listenAddressThatIsNoAddressStopsTheStart();
    void serverStart_data();
    void serverStart();
    void crashAtStartIsLoggedAsACrash();
    void sessionValuesOutOfBoundsStartNothing_data();
    void sessionValuesOutOfBoundsStartNothing();
    void refusedValuesDoNotPauseSessionStarts();
    void sessionsPerAddress();
    void connectionsPerAddress();
    void connectionsBeyondTheLimitCostLittle();
    void idleConnectionsOfManyAddressesDelayNoClient_data();
    void idleConnectionsOfManyAddressesDelayNoClient();
    void answeredClientsThatStayDelayNoClient();
    void aBurstOfClientsWaitsInTheListenQueue();
    void shortIdsFollowFromNoUuid();
    void sessionSlots_data();
    void sessionSlots();
    void slotIsFreeAgainWhenServerEnds();
    void join();
    void metricsCountWhatClientsMet();
    void healthCheckAnswersWithoutWaiting();
    void joinUnknownSession();
    void failedJoinsAreLimitedPerPeer();
    void failedJoinsFromManyAddressesAreLimitedInTotal();
    void localhostRules_data();
    void localhostRules();
    void unsafeProgramNames_data();
    void unsafeProgramNames();
    void programListIsASetting();
    void warnsWhenNoListedProgramExists_data();
    void warnsWhenNoListedProgramExists();
    void patientDataStaysOutOfLogs();
    void peerTextIsEscapedInTheLog();
    void onePeersRefusalsAreSummarized();
    void refusalsOfManyPeersAreBoundedInTotal();
    void admissionSecretsAreHiddenInEveryLine();
    void handshakeProtocol();
    void connectionCap();
    void clientResults_data();
    void clientResults();
    void forceShutdown();

private:
    // Sends one handshake and waits for the broker's answer (or its close).
    Reply handshake(const QMap<QString, QVariant> &options,
                    const QString &clientIdentifier = QStringLiteral("telvora-server-desktop"),
                    const QHostAddress &localAddress = QHostAddress(),
                    const QHostAddress &brokerAddress = QHostAddress::LocalHost);
    // The record of the fake server of the session, waiting for it up to 10 s.
    FakeServerRecord recordOf(const QUuid &sessionUuid) const;
    QStringList argumentsOf(const QUuid &sessionUuid) const;

    // Restarts the broker listening on every address: it asks for a login
    // then, which every handshake gives from now on.
    void startBrokerOnEveryAddress(const QString &listenAddress);

    std::unique_ptr<FakeServerRecords> m_records;
    std::unique_ptr<huxTelvoraBroker> m_broker;
    QList<std::shared_ptr<HandshakeClient>> m_clients;
    bool m_withLogin = false;
};

void tst_huxTelvoraBroker::init()
{
    m_withLogin = false;
    m_records = std::make_unique<FakeServerRecords>();
    configureBroker();
    m_broker = startedBroker();
    QVERIFY(m_broker);
}

void tst_huxTelvoraBroker::cleanup()
{
    m_clients.clear();
    m_broker.reset(); // stops the fake servers
    m_records.reset();
}

void tst_huxTelvoraBroker::startBrokerOnEveryAddress(const QString &listenAddress)
{
    m_broker.reset();
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::listenAddress, listenAddress,
                                             true);
    useDirectoryLogin(true);
    m_broker = startedBroker(anyUserLoginCheck());
    m_withLogin = true;
}

Reply tst_huxTelvoraBroker::handshake(const QMap<QString, QVariant> &options,
                                      const QString &clientIdentifier,
                                      const QHostAddress &localAddress,
                                      const QHostAddress &brokerAddress)
{
    auto client = std::make_shared<HandshakeClient>(quint16(m_broker->clientPort()), localAddress,
                                                    brokerAddress);
    // kept open: a closed client would end the broker's wait for the server
    m_clients.append(client);
    Reply reply;
    if (!client->isConnected())
        return reply;
    client->sendHandshake(options, clientIdentifier, QSize(1344, 756),
                          m_withLogin ? QStringLiteral("tester") : QString(),
                          QStringLiteral("tester-pw"));
    if (!QTest::qWaitFor([&] { return !client->replies.isEmpty() || client->closedByBroker; },
                         BrokerAnswerBoundMs))
        return reply;
    if (client->replies.isEmpty())
        return reply;
    const huxTcpCommandBrokerToClientHandshake &answer = client->replies.constFirst();
    reply.code = answer.responseCode();
    reply.error = answer.error();
    reply.port = answer.port();
    reply.host = answer.host();
    reply.sessionUuid = answer.sessionUuid();
    reply.shortId = answer.shortSessionId();
    reply.streamVersion = answer.streamVersion();
    reply.admissionSecret = answer.admissionSecret();
    return reply;
}

FakeServerRecord tst_huxTelvoraBroker::recordOf(const QUuid &sessionUuid) const
{
    FakeServerRecord record;
    if (!QTest::qWaitFor(
            [&] {
                record = m_records->recordOf(sessionUuid);
                return record.pid != 0;
            },
            10000))
        qWarning() << "No fake session server of session" << sessionUuid;
    return record;
}

QStringList tst_huxTelvoraBroker::argumentsOf(const QUuid &sessionUuid) const
{
    return recordOf(sessionUuid).arguments;
}

void tst_huxTelvoraBroker::versionRule_data()
{
    QTest::addColumn<QVariant>("clientVersion"); // invalid: not sent
    QTest::addColumn<QVariant>("minServerVersion");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("streamVersion");
    QTest::addColumn<QString>("error");

    // Only clients of version 125 on present the admission secret a session
    // server asks for: every older one is refused. Without a login, 125 is
    // served as 125, the newest (126) as itself.
    const QString tooOld = QStringLiteral("Client version (%1) is too old for server (126).");
    QTest::newRow("126") << QVariant(126) << QVariant(125) << 1 << 126 << QString();
    QTest::newRow("125") << QVariant(125) << QVariant(123) << 1 << 125 << QString();
    QTest::newRow("124") << QVariant(124) << QVariant(123) << 6 << -1 << tooOld.arg(124);
    QTest::newRow("123") << QVariant(123) << QVariant(123) << 6 << -1 << tooOld.arg(123);
    QTest::newRow("0") << QVariant(0) << QVariant(0) << 6 << -1 << tooOld.arg(0);
    QTest::newRow("absent") << QVariant() << QVariant() << 6 << -1 << tooOld.arg(0);
    QTest::newRow("not a number") << QVariant("new") << QVariant() << 6 << -1 << tooOld.arg(0);
    QTest::newRow("-5") << QVariant(-5) << QVariant(123) << 6 << -1 << tooOld.arg(-5);
    QTest::newRow("127, accepts 123") << QVariant(127) << QVariant(123) << 1 << 126 << QString();
    QTest::newRow("127, accepts 126") << QVariant(127) << QVariant(126) << 1 << 126 << QString();
    QTest::newRow("127, accepts 127")
        << QVariant(127) << QVariant(127) << 6 << -1
        << QStringLiteral(
               "Client version (127) is newer than the server (126) and is not supported.");
}

void tst_huxTelvoraBroker::versionRule()
{
    QFETCH(QVariant, clientVersion);
    QFETCH(QVariant, minServerVersion);
    QFETCH(int, code);
    QFETCH(int, streamVersion);
    QFETCH(QString, error);

    QMap<QString, QVariant> options;
    if (clientVersion.isValid())
        options.insert(QStringLiteral("clientVersion"), clientVersion);
    if (minServerVersion.isValid())
        options.insert(QStringLiteral("minServerVersion"), minServerVersion);

    const Reply reply = handshake(options);
    QCOMPARE(reply.code, code);
    if (code == 1)
        QCOMPARE(reply.streamVersion, streamVersion);
    else
        QCOMPARE(reply.error, error);
    // a refused client starts no program
    QCOMPARE(m_records->records().size(), code == 1 ? 1 : 0);

    // the same rule for a client that joins: a session server admits no older one
    if (code == 1) {
        options.insert(QStringLiteral("sessionId"), reply.shortId);
        const Reply joined = handshake(options);
        QCOMPARE(joined.code, 1);
        QCOMPARE(joined.streamVersion, streamVersion);
    } else {
        const Reply created = handshake(clientOptions());
        QCOMPARE(created.code, 1);
        options.insert(QStringLiteral("sessionId"), created.shortId);
        const Reply joined = handshake(options);
        QCOMPARE(joined.code, code);
        QCOMPARE(joined.error, error);
        QVERIFY(recordOf(created.sessionUuid).admitMessages().isEmpty());
    }
}

void tst_huxTelvoraBroker::serverCommandLineAndSessionMessage_data()
{
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<bool>("serverDebug");
    QTest::addColumn<QString>("encoder");
    // "{port}" stands for the session's port
    QTest::addColumn<QStringList>("expected");

    const QStringList head { "--port",    "{port}",         "--listen-address",
                             "127.0.0.1", "--no-app-check", "--quiet-app-check" };

    QTest::newRow("current client") << clientOptions() << false << QString() << head;

    // every key the broker takes, with null and empty values
    QMap<QString, QVariant> everything = clientOptions();
    everything.insert("roomId", "R 12");
    everything.insert("dpi", 96);
    everything.insert("screen-size", "1920x1080");
    everything.insert("size", "800x600");
    everything.insert("patient-id", "P-0001");
    everything.insert("study-uid", "1.2.840.1");
    everything.insert("series-uid", "--db-path=/tmp/elsewhere");
    everything.insert("display-list", QString(""));
    everything.insert("redirect-annotations-to-file", QVariant());
    QTest::newRow("every option the broker takes") << everything << false << QString() << head;

    QTest::newRow("debug and encoder")
        << clientOptions() << true << QStringLiteral("qtImageVideoEncoder")
        << head + QStringList { "--debug", "--encoder", "qtImageVideoEncoder" };
}

// The command line holds what the broker chose; what the client sent, with
// the secret the broker gave it, goes to the server over its channel.
void tst_huxTelvoraBroker::serverCommandLineAndSessionMessage()
{
    QFETCH(QVariantMap, options);
    QFETCH(bool, serverDebug);
    QFETCH(QString, encoder);
    QFETCH(QStringList, expected);

    m_broker->enableServerDebug(serverDebug);
    m_broker->setVideoEncoder(encoder);
    const Reply reply = handshake(options);
    QCOMPARE(reply.code, 1);

    expected.replaceInStrings(QStringLiteral("{port}"), QString::number(reply.port));
    // and, last, how the server speaks to its clients: the broker's own pair
    expected += tlsTest::brokerTransportArguments();
    const FakeServerRecord record = recordOf(reply.sessionUuid);
    QCOMPARE(record.arguments, expected);
    QCOMPARE(record.program, QStringLiteral("telvora-server-desktop"));

    const QJsonObject session = record.sessionMessage();
    QCOMPARE(session.value("type").toString(), QStringLiteral("session"));
    QCOMPARE(session.value("clientSize").toArray(), QJsonArray({ 1344, 756 }));
    QCOMPARE(session.value("sessionUuid").toString(),
             reply.sessionUuid.toString(QUuid::WithBraces));
    QCOMPARE(session.value("clientOptions").toObject(), QJsonObject::fromVariantMap(options));
    QCOMPARE(reply.admissionSecret.size(), 32);
    QCOMPARE(session.value("admissionSecret").toString(), secretText(reply.admissionSecret));
    QCOMPARE(session.size(), 5);
    QCOMPARE(record.channelMessages.size(), 1);
}

void tst_huxTelvoraBroker::onlyTakenOptionsAreAccepted_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("error");

    const QString notTaken = QStringLiteral("The broker does not take the option \"%1\"");
    // Qt's own options, which a session server must never see
    for (const char *key : { "display", "platform", "platformpluginpath", "plugin", "style" })
        QTest::newRow(key) << key << notTaken.arg(QLatin1String(key));
    QTest::newRow("unknown") << "fakeMode" << notTaken.arg("fakeMode");
    QTest::newRow("one the broker sets") << "port" << notTaken.arg("port");
    QTest::newRow("a command-line option") << "--db-path" << notTaken.arg("--db-path");
    // the peer's text comes back escaped and cut
    QTest::newRow("line break and quote")
        << "a\"b\nc\u202e" << notTaken.arg(QStringLiteral("a\\\"b\\nc\\u202E"));
    QTest::newRow("long") << QString(300, QLatin1Char('k'))
                          << QStringLiteral("The broker does not take the option \"%1\" (and 44 "
                                            "more characters)")
                                 .arg(QString(256, QLatin1Char('k')));
}

void tst_huxTelvoraBroker::onlyTakenOptionsAreAccepted()
{
    QFETCH(QString, key);
    QFETCH(QString, error);

    QMap<QString, QVariant> options = clientOptions();
    options.insert(key, QStringLiteral("x"));
    const Reply refused = handshake(options);
    QCOMPARE(refused.code, 3);
    QCOMPARE(refused.error, error);
    QTest::qWait(300);
    QVERIFY(m_records->records().isEmpty());

    // nor is a joining client with such an option let in
    const Reply created = handshake(clientOptions());
    QCOMPARE(created.code, 1);
    options = joinOptions(created.shortId);
    options.insert(key, QStringLiteral("x"));
    const Reply joined = handshake(options);
    QCOMPARE(joined.code, 3);
    QCOMPARE(joined.error, error);
    QVERIFY(recordOf(created.sessionUuid).admitMessages().isEmpty());
}

void tst_huxTelvoraBroker::clientSizeOutOfRangeIsRefused_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("0x0") << QSize(0, 0);
    QTest::newRow("too wide") << QSize(8192, 600);
    QTest::newRow("too high") << QSize(800, 100000);
}

void tst_huxTelvoraBroker::clientSizeOutOfRangeIsRefused()
{
    QFETCH(QSize, size);
    HandshakeClient client(quint16(m_broker->clientPort()));
    QVERIFY(client.isConnected());
    client.sendHandshake(clientOptions(), QStringLiteral("telvora-server-desktop"), size);
    QTRY_VERIFY_WITH_TIMEOUT(!client.replies.isEmpty(), 10000);
    QCOMPARE(client.replies.constFirst().responseCode(), 3);
    QCOMPARE(client.replies.constFirst().error(),
             QStringLiteral("Session size %1x%2 is out of range: each side must be 1 to 8191 "
                            "pixels")
                 .arg(size.width())
                 .arg(size.height()));
    QVERIFY(m_records->records().isEmpty());
}

// What "ps" shows of a session server: nothing a client sent, nor the
// session's UUID, short id or secrets.
void tst_huxTelvoraBroker::peerValuesNeverReachACommandLine()
{
    QMap<QString, QVariant> options = clientOptions();
    options.insert(QStringLiteral("patient-id"), QStringLiteral("PATIENT-4711"));
    options.insert(QStringLiteral("study-uid"), QStringLiteral("1.2.840.99.4711"));
    options.insert(QStringLiteral("roomId"), QStringLiteral("ROOM-4711"));
    const Reply created = handshake(options);
    QCOMPARE(created.code, 1);
    const Reply joined = handshake(joinOptions(created.shortId));
    QCOMPARE(joined.code, 1);

    const FakeServerRecord record = recordOf(created.sessionUuid);
    QVERIFY(record.pid > 0);
    QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(record.pid));
    QVERIFY(commandLine.open(QIODevice::ReadOnly));
    const QByteArray shown = commandLine.readAll();
    QVERIFY2(shown.contains("--listen-address"), shown.constData()); // it is the server's
    for (const QString &value :
         { QStringLiteral("4711"), created.sessionUuid.toString(QUuid::WithoutBraces),
           created.shortId, secretText(created.admissionSecret),
           secretText(joined.admissionSecret) })
        QVERIFY2(!shown.contains(value.toUtf8()), qPrintable(value));
    // they went over the channel
    QCOMPARE(
        record.sessionMessage().value("clientOptions").toObject().value("patient-id").toString(),
        QStringLiteral("PATIENT-4711"));
}

void tst_huxTelvoraBroker::listenAddress_data()
{
    QTest::addColumn<QString>("setting"); // empty: the default
    QTest::addColumn<bool>("reachableFromTheNetwork");

    QTest::newRow("default: loopback") << QString() << false;
    QTest::newRow("one loopback address") << "127.0.0.1" << false;
    QTest::newRow("every IPv4 address") << "0.0.0.0" << true;
    QTest::newRow("every address") << "::" << true;
}

// The broker, and the session servers it starts, listen where the setting
// says: by default a connection to another address of the machine is refused.
void tst_huxTelvoraBroker::listenAddress()
{
    QFETCH(QString, setting);
    QFETCH(bool, reachableFromTheNetwork);

    const QHostAddress external = nonLoopbackAddress();
    if (external.isNull())
        QSKIP("this machine has no IPv4 address besides loopback");
    m_broker.reset();
    // a broker others reach asks for a login
    if (reachableFromTheNetwork) {
        startBrokerOnEveryAddress(setting);
    } else {
        if (!setting.isEmpty())
            huxSettingsManager::instance()->setValue(huxSettings::Telvora::listenAddress, setting,
                                                     true);
        m_broker = startedBroker();
    }
    QVERIFY(m_broker);
    const quint16 port = quint16(m_broker->clientPort());

    QCOMPARE(acceptsConnections(external, port), reachableFromTheNetwork);
    QVERIFY(acceptsConnections(QHostAddress::LocalHost, port));
    // its session servers are told the same
    const Reply reply = handshake(clientOptions());
    QCOMPARE(reply.code, 1);
    const QStringList arguments = argumentsOf(reply.sessionUuid);
    QCOMPARE(arguments.mid(2, 2),
             QStringList({ "--listen-address", setting.isEmpty() ? "127.0.0.1" : setting }));
}

void tst_huxTelvoraBroker::listenAddressThatIsNoAddressStopsTheStart_data()
{
    QTest::addColumn<QString>("setting");
    QTest::newRow("a name") << "localhost";
    QTest::newRow("a word") << "everywhere";
    QTest::newRow("with a port") << "127.0.0.1:2562";
    QTest::newRow("empty") << "";
}

void tst_huxTelvoraBroker::listenAddressThatIsNoAddressStopsTheStart()
{
    QFETCH(QString, setting);

    m_broker.reset();
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::listenAddress, setting, true);
    messageRecorder recorder;
    QVERIFY(!startedBroker());
    // one line, which names the setting and its value
    const QList<messageRecorder::message> critical = recorder.matching(QtCriticalMsg, QString());
    QCOMPARE(critical.size(), 1);
    QVERIFY2(critical.constFirst().text.startsWith(
                 QStringLiteral("Setting telvora/listenAddress is \"%1\", which is no address")
                     .arg(setting)),
             qPrintable(critical.constFirst().text));
}

void tst_huxTelvoraBroker::serverStart_data()
{
    QTest::addColumn<QString>("fakeMode");
    QTest::addColumn<int>("code"); // 0: no reply
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("closed");

    QTest::newRow("marker") << "ready" << 1 << QString() << false;
    QTest::newRow("marker inside a line") << "ready-in-line" << 1 << QString() << false;
    QTest::newRow("marker written in pieces") << "ready-in-pieces" << 1 << QString() << false;
    // a server that ended early is no slow one: the code stays, the words say so
    const QString ended = QStringLiteral("Session server ended before it was ready");
    QTest::newRow("marker in lower case") << "lowercase-then-exit1" << 5 << ended << true;
    QTest::newRow("exit 3") << "exit3" << 2 << "OutOfResources" << true;
    QTest::newRow("exit 1") << "exit1" << 5 << ended << true;
    // the server refused the session's values
    QTest::newRow("exit 5") << "exit5" << 5 << ended << true;
    QTest::newRow("exit 0") << "exit0" << 0 << QString() << true;
    // the session's values refused: no slow start either
    QTest::newRow("exit 5") << "exit5" << 5 << ended << true;
}

void tst_huxTelvoraBroker::serverStart()
{
    QFETCH(QString, fakeMode);
    QFETCH(int, code);
    QFETCH(QString, error);
    QFETCH(bool, closed);

    HandshakeClient client(quint16(m_broker->clientPort()));
    QVERIFY(client.isConnected());
    m_records->setMode(fakeMode);
    client.sendHandshake(clientOptions());
    QTRY_VERIFY_WITH_TIMEOUT(!client.replies.isEmpty() || client.closedByBroker,
                             BrokerAnswerBoundMs);
    // one reply at most, and a failure ends the connection
    QTest::qWait(200);
    QCOMPARE(client.replies.size(), code ? 1 : 0);
    if (code) {
        QCOMPARE(client.replies.constFirst().responseCode(), code);
        QCOMPARE(client.replies.constFirst().error(), error);
    }
    QTRY_COMPARE(client.closedByBroker, closed);
    if (code == 1) {
        const huxTcpCommandBrokerToClientHandshake &reply = client.replies.constFirst();
        QCOMPARE(reply.port(), freeSlotPort());
        QVERIFY(!reply.sessionUuid().isNull());
        QVERIFY2(QRegularExpression("^[0-9]{8}$").match(reply.shortSessionId()).hasMatch(),
                 qPrintable(reply.shortSessionId()));
    }
}

void tst_huxTelvoraBroker::crashAtStartIsLoggedAsACrash()
{
    // before or after the broker saw it run: either way the log says "crashed"
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "(crashed right after its start|ended: its server crashed)$")));
    m_records->setMode(QStringLiteral("crash"));
    const Reply reply = handshake(clientOptions());
    QVERIFY2(reply.code == 2 || reply.code == 5, qPrintable(QString::number(reply.code)));
}

void tst_huxTelvoraBroker::sessionValuesOutOfBoundsStartNothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<int>("maxPixels"); // 0: the default
    QTest::addColumn<QString>("refusal"); // empty: served

    const QString outOfRange =
        QStringLiteral("Session size %1 is out of range: each side must be 1 to 8191 pixels");
    const QString tooLarge =
        QStringLiteral("Session size %1 is larger than this broker serves (at most %2 pixels)");
    const QSize fine(1344, 756);
    QTest::newRow("0x0") << QSize(0, 0) << QVariantMap() << 0 << outOfRange.arg("0x0");
    QTest::newRow("1x8192") << QSize(1, 8192) << QVariantMap() << 0 << outOfRange.arg("1x8192");
    QTest::newRow("8000x8000") << QSize(8000, 8000) << QVariantMap() << 0
                               << tooLarge.arg("8000x8000").arg(8294400);
    QTest::newRow("8191x8191") << QSize(8191, 8191) << QVariantMap() << 0
                               << tooLarge.arg("8191x8191").arg(8294400);
    QTest::newRow("8191x8191, allowed by the setting")
        << QSize(8191, 8191) << QVariantMap() << 8191 * 8191 << QString();
    QTest::newRow("3840x2160") << QSize(3840, 2160) << QVariantMap() << 0 << QString();
    QTest::newRow("1344x756 beyond a lower setting")
        << fine << QVariantMap() << 1000000 << tooLarge.arg("1344x756").arg(1000000);
    QTest::newRow("dpi 0") << fine << QVariantMap { { "dpi", 0 } } << 0
                           << QStringLiteral("Option dpi 0 is out of range: a number above 0 and "
                                             "at most 2000 is allowed");
    QTest::newRow("dpi -96 as text")
        << fine << QVariantMap { { "dpi", "-96" } } << 0
        << QStringLiteral("Option dpi -96 is out of range: a number above 0 and at most 2000 is "
                          "allowed");
    QTest::newRow("dpi word") << fine << QVariantMap { { "dpi", "high" } } << 0
                              << QStringLiteral("Option dpi is no number: a number above 0 and at "
                                                "most 2000 is allowed");
    QTest::newRow("screen-size 0x0")
        << fine << QVariantMap { { "screen-size", "0x0" } } << 0
        << QStringLiteral("Option screen-size 0x0 is out of range: WIDTHxHEIGHT with each side 1 "
                          "to 8191 pixels is allowed");
    QTest::newRow("dpi and screen-size in bounds")
        << fine << QVariantMap { { "dpi", 120.5 }, { "screen-size", "2560x1440" } } << 0
        << QString();
}

// A request whose values are out of bounds is refused before anything is
// started for it, in words that say what is allowed.
void tst_huxTelvoraBroker::sessionValuesOutOfBoundsStartNothing()
{
    QFETCH(QSize, size);
    QFETCH(QVariantMap, options);
    QFETCH(int, maxPixels);
    QFETCH(QString, refusal);

    if (maxPixels > 0)
        huxSettingsManager::instance()->setValue(huxSettings::Telvora::maxSessionPixels, maxPixels,
                                                 true);
    QVariantMap request = clientOptions();
    request.insert(options);
    HandshakeClient client(quint16(m_broker->clientPort()));
    QVERIFY(client.isConnected());
    client.sendHandshake(request, QStringLiteral("telvora-server-desktop"), size);
    QTRY_COMPARE_WITH_TIMEOUT(client.replies.size(), 1, BrokerAnswerBoundMs);
    const huxTcpCommandBrokerToClientHandshake &reply = client.replies.constFirst();
    if (refusal.isEmpty()) {
        QCOMPARE(reply.responseCode(), 1);
        const QJsonArray sent =
            m_records->recordOf(reply.sessionUuid()).sessionMessage().value("clientSize").toArray();
        QCOMPARE(sent, QJsonArray({ size.width(), size.height() }));
        return;
    }
    QCOMPARE(reply.responseCode(), 3);
    QCOMPARE(reply.error(), refusal);
    QVERIFY(m_records->records().isEmpty());

    // the client shows the broker's words
    huxClientOfBroker brokerClient;
    brokerClient.setTlsPeerCheck(tlsTest::brokerCheck());
    QSignalSpy finished(&brokerClient, &huxClientOfBroker::brokerNegotiationFinished);
    brokerClient.setBrokerAddress(QStringLiteral("127.0.0.1"), m_broker->clientPort());
    brokerClient.setClientDetails(QStringLiteral("telvora-server-desktop"), size);
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        brokerClient.setOptionalParameter(it.key(), it.value());
    brokerClient.initiateNegotiation();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(finished.at(0).at(0).toInt(), int(huxStandardMessages::BrokerRejectedError));
    QCOMPARE(brokerClient.refusalText(), refusal);
    QVERIFY(m_records->records().isEmpty());
}

// Neither requests the broker refuses nor servers that refuse the session's
// values (exit code 5) tell that session servers fail to start: new sessions
// go on being started.
void tst_huxTelvoraBroker::refusedValuesDoNotPauseSessionStarts()
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        HandshakeClient tooSmall(quint16(m_broker->clientPort()));
        tooSmall.sendHandshake(clientOptions(), QStringLiteral("telvora-server-desktop"),
                               QSize(0, 0));
        QTRY_COMPARE_WITH_TIMEOUT(tooSmall.replies.size(), 1, 10000);
        QCOMPARE(tooSmall.replies.constFirst().responseCode(), 3);
    }
    messageRecorder recorder;
    for (int attempt = 0; attempt < 5; ++attempt) {
        // refused as a server that ended before it was ready always was
        m_records->setMode(QStringLiteral("exit5"));
        const Reply refused = handshake(clientOptions());
        QCOMPARE(refused.code, 5);
        QCOMPARE(refused.error, QStringLiteral("Session server ended before it was ready"));
    }
    QTRY_COMPARE(recorder
                     .matching(QtInfoMsg,
                               QStringLiteral("telvora-server-desktop refused the "
                                              "session's values (exit code 5)"))
                     .size(),
                 5);

    m_records->setMode(QStringLiteral("ready"));
    const Reply served = handshake(clientOptions());
    QCOMPARE(served.code, 1);
    QVERIFY(recorder.matching(QtWarningMsg, QStringLiteral("Session servers failed")).isEmpty());

    // whereas servers that fail as programs do pause the starts
    m_records->setMode(QStringLiteral("exit1"));
    for (int attempt = 0; attempt < 3; ++attempt)
        QCOMPARE(handshake(clientOptions()).code, 5);
    m_records->setMode(QStringLiteral("ready"));
    const Reply paused = handshake(clientOptions());
    QCOMPARE(paused.code, 2);
    QVERIFY2(paused.error.startsWith(QLatin1String("Session servers failed to start 3 times")),
             qPrintable(paused.error));
}

void tst_huxTelvoraBroker::sessionsPerAddress()
{
    useDefaultAddressLimits();
    const QHostAddress greedy("127.0.0.2");
    const QHostAddress other("127.0.0.1");
    const QString desktop = QStringLiteral("telvora-server-desktop");

    const Reply first = handshake(clientOptions(), desktop, greedy);
    const Reply second = handshake(clientOptions(), desktop, greedy);
    QCOMPARE(first.code, 1);
    QCOMPARE(second.code, 1);
    const Reply third = handshake(clientOptions(), desktop, greedy);
    QCOMPARE(third.code, 2);
    QCOMPARE(third.error,
             QStringLiteral("Your address 127.0.0.2 has 2 sessions running, as many as this broker "
                            "starts for one address: end one of them to start another"));
    QCOMPARE(m_records->records().size(), 2);

    // another address is served, and the greedy one may still join
    QCOMPARE(handshake(clientOptions(), desktop, other).code, 1);
    QCOMPARE(handshake(joinOptions(first.shortId), desktop, greedy).code, 1);

    // once one of its sessions ended, the address may start another
    const qint64 pid = m_records->recordOf(first.sessionUuid).pid;
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    Reply again;
    for (int attempt = 0; attempt < 50 && again.code != 1; ++attempt) {
        QTest::qWait(100);
        again = handshake(clientOptions(), desktop, greedy);
    }
    QCOMPARE(again.code, 1);
}

void tst_huxTelvoraBroker::connectionsPerAddress()
{
    useDefaultAddressLimits();
    const quint16 port = quint16(m_broker->clientPort());
    const QHostAddress crowding("127.0.0.2");

    // four connections of one address are held, answered and left open
    QList<std::shared_ptr<HandshakeClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.append(std::make_shared<HandshakeClient>(port, crowding));
        QVERIFY(held.last()->isConnected());
        held.last()->sendHandshake({ { "clientVersion", 1 } });
        QTRY_COMPARE(held.last()->replies.size(), 1);
    }

    // further ones are closed at once, with one warning however many come
    QTest::ignoreMessage(QtWarningMsg,
                         "Address 127.0.0.2 holds 4 connections, as many as one address may: its "
                         "further connections are closed at once");
    for (int i = 0; i < 3; ++i) {
        HandshakeClient refused(port, crowding);
        refused.sendHandshake(clientOptions());
        QTRY_VERIFY_WITH_TIMEOUT(refused.closedByBroker, 5000);
        QVERIFY(refused.replies.isEmpty());
    }
    for (const auto &client : qAsConst(held))
        QVERIFY(!client->closedByBroker);
    QVERIFY(m_records->records().isEmpty());

    // another address is served as before
    QCOMPARE(handshake(clientOptions()).code, 1);

    // a place the address frees is its own again, once the broker saw it free
    held.takeFirst()->close();
    QDeadlineTimer deadline(10000);
    bool answered = false;
    while (!answered && !deadline.hasExpired()) {
        HandshakeClient next(port, crowding);
        next.sendHandshake({ { "clientVersion", 1 } });
        QVERIFY(
            QTest::qWaitFor([&] { return !next.replies.isEmpty() || next.closedByBroker; }, 5000));
        answered = !next.replies.isEmpty();
    }
    QVERIFY(answered);
}

// The connections of an address beyond its limit are closed as they are
// accepted, before any work for their TLS, which costs the broker ten times
// what the rest of taking a connection does: an address that keeps opening
// them costs it a small part of what as many clients it takes cost (in the
// processor time of this thread, which the broker's work takes, however
// busy the machine).
void tst_huxTelvoraBroker::connectionsBeyondTheLimitCostLittle()
{
    constexpr int Count = 200;
    useDefaultAddressLimits();
    const quint16 port = quint16(m_broker->clientPort());
    const QHostAddress crowding("127.0.0.2");
    QList<std::shared_ptr<HandshakeClient>> held;
    for (int i = 0; i < 4; ++i) {
        held.append(std::make_shared<HandshakeClient>(port, crowding));
        held.last()->sendHandshake({ { "clientVersion", 1 } });
        QTRY_COMPARE_WITH_TIMEOUT(held.last()->replies.size(), 1, BrokerAnswerBoundMs);
    }
    // what no TLS handshake takes: the broker closes them all, those it takes
    // once their handshake failed
    const QByteArray notTls("GET / HTTP/1.1\r\n\r\n");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Address 127\\.0\\.0\\.2 holds 4"));
    QList<QHostAddress> oneAddress;
    QList<QHostAddress> manyAddresses;
    for (int i = 0; i < Count; ++i) {
        oneAddress.append(crowding);
        manyAddresses.append(QHostAddress(QStringLiteral("127.0.7.%1").arg(i + 1)));
    }
    qint64 start = threadCpuMicroseconds();
    QCOMPARE(connectionsClosedByPeer(port, oneAddress, notTls, BrokerAnswerBoundMs), Count);
    const qint64 refusedUs = threadCpuMicroseconds() - start;

    auto recorder = std::make_unique<messageRecorder>(); // the failed TLS handshakes
    start = threadCpuMicroseconds();
    QCOMPARE(connectionsClosedByPeer(port, manyAddresses, notTls, BrokerAnswerBoundMs), Count);
    const qint64 takenUs = threadCpuMicroseconds() - start;
    recorder.reset();

    qInfo("%d connections beyond the limit: %lld us of processor time, %d taken: %lld us", Count,
          refusedUs, Count, takenUs);
    // a fifth at most: with their TLS set up first they cost a third or more
    QVERIFY2(refusedUs * 5 < takenUs,
             qPrintable(QStringLiteral("%1 us against %2 us").arg(refusedUs).arg(takenUs)));
    for (const auto &client : qAsConst(held))
        QVERIFY(!client->closedByBroker);
}

void tst_huxTelvoraBroker::idleConnectionsOfManyAddressesDelayNoClient_data()
{
    QTest::addColumn<int>("addresses");
    QTest::addColumn<int>("perAddress");

    QTest::newRow("100 addresses, one connection each") << 100 << 1;
    QTest::newRow("75 addresses, four each: more than their places") << 75 << 4;
}

// Connections from many addresses that never send a handshake, each address
// within its limit, are all held by the broker ahead of a client: the
// client is answered as fast as ever. Before, the first 30 of them held every
// place for their 5 s, then the next 30 ...
void tst_huxTelvoraBroker::idleConnectionsOfManyAddressesDelayNoClient()
{
    QFETCH(int, addresses);
    QFETCH(int, perAddress);
    // Thirty at a time for the 5 s of their handshake wait, 100 idle
    // connections kept the clients behind them waiting for three such waits
    // at the least. Answers within two tell that the clients were let in
    // ahead of them, also where a busy machine takes seconds for what takes
    // a few hundred milliseconds on a quiet one.
    constexpr int AnswerBoundMs = 10000;

    useDefaultAddressLimits();
    const quint16 port = quint16(m_broker->clientPort());
    const Reply created = handshake(clientOptions());
    QCOMPARE(created.code, 1);
    m_clients.clear();

    auto recorder = std::make_unique<messageRecorder>();
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    int connected = 0;
    for (int address = 1; address <= addresses; ++address) {
        for (int i = 0; i < perAddress; ++i) {
            idle.push_back(std::make_unique<QTcpSocket>());
            QTcpSocket *socket = idle.back().get();
            connect(socket, &QAbstractSocket::connected, [&connected] { ++connected; });
            QVERIFY(socket->bind(QHostAddress(QStringLiteral("127.0.3.%1").arg(address))));
            socket->connectToHost(QHostAddress::LocalHost, port);
        }
    }
    // all of them queued for the broker, ahead of the clients below
    const int total = addresses * perAddress;
    QTRY_COMPARE_WITH_TIMEOUT(connected, total, 20000);

    QElapsedTimer clock;
    clock.start();
    const BrokerAnswer joined = negotiate(QStringLiteral("127.0.0.1"), port, QSize(1024, 768),
                                          created.shortId, BrokerAnswerBoundMs);
    QCOMPARE(joined.result, 0);
    const BrokerAnswer started = negotiate(QStringLiteral("127.0.0.1"), port, QSize(1024, 768),
                                           QString(), BrokerAnswerBoundMs);
    QCOMPARE(started.result, 0);
    const qint64 answeredMs = clock.elapsed();

    // beyond their places, the idle connections that waited longest were closed
    const bool closedForRoom =
        !recorder
             ->matching(QtWarningMsg,
                        QStringLiteral("256 connections are waiting for their handshake; for "
                                       "each new connection the one waiting longest is closed"))
             .isEmpty();
    recorder.reset();
    qInfo("%d idle connections: both answered within %lld ms", total, answeredMs);
    QVERIFY2(answeredMs < AnswerBoundMs, qPrintable(QString::number(answeredMs)));
    QCOMPARE(closedForRoom, total > 256);
    const int stillOpen = int(std::count_if(idle.cbegin(), idle.cend(), [](const auto &socket) {
        return socket->state() == QAbstractSocket::ConnectedState;
    }));
    QVERIFY2(stillOpen <= 256, qPrintable(QString::number(stillOpen)));
}

// Clients of many addresses that got their answer (a refusal of their
// version) and keep their connections open do not hold the places of the
// clients after them: the clients after them are answered while they all
// stay. Before, 30 such connections held every place for the 30 s the broker
// waits for a client to close, and the clients after them were answered only
// once the broker had closed some of them.
void tst_huxTelvoraBroker::answeredClientsThatStayDelayNoClient()
{
    useDefaultAddressLimits();
    const quint16 port = quint16(m_broker->clientPort());
    const Reply created = handshake(clientOptions());
    QCOMPARE(created.code, 1);
    m_clients.clear();

    QMap<QString, QVariant> tooOld = clientOptions();
    tooOld.insert(QStringLiteral("clientVersion"), 100);
    std::vector<std::shared_ptr<HandshakeClient>> staying;
    for (int address = 1; address <= 40; ++address) {
        staying.push_back(std::make_shared<HandshakeClient>(
            port, QHostAddress(QStringLiteral("127.0.4.%1").arg(address))));
        staying.back()->sendHandshake(tooOld);
    }
    QTRY_VERIFY_WITH_TIMEOUT(std::all_of(staying.cbegin(), staying.cend(),
                                         [](const auto &client) {
                                             return !client->replies.isEmpty()
                                                 || client->closedByBroker;
                                         }),
                             BrokerAnswerBoundMs);
    for (const auto &client : staying)
        QCOMPARE(client->replies.size(), 1);

    const BrokerAnswer joined = negotiate(QStringLiteral("127.0.0.1"), port, QSize(1024, 768),
                                          created.shortId, BrokerAnswerBoundMs);
    QCOMPARE(joined.result, 0);
    const BrokerAnswer started = negotiate(QStringLiteral("127.0.0.1"), port, QSize(1024, 768),
                                           QString(), BrokerAnswerBoundMs);
    QCOMPARE(started.result, 0);
    for (const auto &client : staying)
        QVERIFY2(!client->closedByBroker, "a client that stayed was closed before the answers");
}

// A site's burst of clients arriving at once waits in the system's listen
// queue until the broker takes it (Qt 5's own queue of 50 dropped the rest:
// each such client waited a second or more for its SYN to be sent again).
void tst_huxTelvoraBroker::aBurstOfClientsWaitsInTheListenQueue()
{
    constexpr int Burst = 200;
    if (systemListenQueueBound() < Burst)
        QSKIP("the system bounds a listen queue below 200 (net.core.somaxconn)");
    // the broker runs in this thread: it accepts none of them meanwhile
    QCOMPARE(connectionsMadeAtOnce(quint16(m_broker->clientPort()), Burst, 5000), Burst);
}

void tst_huxTelvoraBroker::shortIdsFollowFromNoUuid()
{
    // Short ids once were qHash(UUID, seed) mod 10^8, the UUID being on the
    // session server's command line for every local user to read.
    for (int session = 0; session < 5; ++session) {
        const Reply reply = handshake(clientOptions());
        QCOMPARE(reply.code, 1);
        QVERIFY2(QRegularExpression("^[0-9]{8}$").match(reply.shortId).hasMatch(),
                 qPrintable(reply.shortId));
        for (uint seed = 0; seed < 5; ++seed) {
            const QString derived = QStringLiteral("%1").arg(
                qHash(reply.sessionUuid, seed) % 100000000u, 8, 10, QLatin1Char('0'));
            QVERIFY2(reply.shortId != derived, qPrintable(reply.shortId));
        }
    }
}

void tst_huxTelvoraBroker::sessionSlots_data()
{
    QTest::addColumn<int>("firstPort");
    QTest::addColumn<int>("count");
    QTest::addColumn<QList<int>>("ports"); // given out in this order, then "No free slots."
    QTest::addColumn<QString>("warning");

    const int first = freeSlotPort();
    QTest::newRow("three slots") << first << 3 << QList<int> { first, first + 1, first + 2 }
                                 << QString();
    QTest::newRow("first port 0") << 0 << 1 << QList<int> { 3456 } << "Using default port";
    QTest::newRow("first port -1") << -1 << 1 << QList<int> { 3456 } << "Using default port";
    QTest::newRow("first port 65535") << 65535 << 1 << QList<int> { 3456 } << "Using default port";
    QTest::newRow("first port 65534") << 65534 << 1 << QList<int> { 65534 } << QString();
    QTest::newRow("count beyond the port range")
        << 65533 << 10 << QList<int> { 65533, 65534 } << "Count is too high";
    QTest::newRow("no slots") << first << 0 << QList<int>() << "Broker is disabled";
}

void tst_huxTelvoraBroker::sessionSlots()
{
    QFETCH(int, firstPort);
    QFETCH(int, count);
    QFETCH(QList<int>, ports);
    QFETCH(QString, warning);

    // the rows of the default first slot need it free on this machine
    constexpr quint16 DefaultFirstSlot = 3456;
    if (ports.contains(DefaultFirstSlot) && !nothingListensOn(DefaultFirstSlot))
        QSKIP("Port 3456, the default first session slot, is in use on this machine");
    configureBroker(firstPort, count);
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^" + QRegularExpression::escape(warning)));
    for (const int port : qAsConst(ports)) {
        const Reply reply = handshake(clientOptions());
        QCOMPARE(reply.code, 1);
        QCOMPARE(reply.port, port);
        QCOMPARE(argumentsOf(reply.sessionUuid).mid(0, 2),
                 QStringList({ "--port", QString::number(port) }));
    }
    const Reply full = handshake(clientOptions());
    QCOMPARE(full.code, 2);
    QCOMPARE(full.error, QStringLiteral("No free slots."));
    QCOMPARE(m_records->records().size(), ports.size());
}

void tst_huxTelvoraBroker::slotIsFreeAgainWhenServerEnds()
{
    configureBroker(4000, 1);
    const Reply first = handshake(clientOptions());
    QCOMPARE(first.code, 1);
    QCOMPARE(handshake(clientOptions()).error, QStringLiteral("No free slots."));

    const qint64 pid = m_records->recordOf(first.sessionUuid).pid;
    QVERIFY(pid > 0);
    QCOMPARE(::kill(pid_t(pid), SIGTERM), 0);
    QTRY_VERIFY(m_records->wasTerminated(pid));

    // the slot is free once the broker has seen the program end
    Reply second;
    for (int attempt = 0; attempt < 50 && second.code != 1; ++attempt) {
        QTest::qWait(100);
        second = handshake(clientOptions());
    }
    QCOMPARE(second.code, 1);
    QCOMPARE(second.port, 4000);
    QVERIFY(second.sessionUuid != first.sessionUuid);
}

void tst_huxTelvoraBroker::join()
{
    const Reply created = handshake(clientOptions());
    QCOMPARE(created.code, 1);
    QCOMPARE(created.admissionSecret.size(), 32);

    // Each joining client gets a secret of its own, which the session's
    // server has been given, in an admit message, before the client hears it.
    QList<Reply> joins;
    for (int i = 0; i < 2; ++i)
        joins.append(handshake(joinOptions(created.shortId)));
    const QList<QJsonObject> admits = m_records->recordOf(created.sessionUuid).admitMessages();
    QCOMPARE(admits.size(), 2);
    QSet<QByteArray> secrets { created.admissionSecret };
    for (int i = 0; i < joins.size(); ++i) {
        const Reply &joined = joins.at(i);
        QCOMPARE(joined.code, 1);
        QCOMPARE(joined.streamVersion, 126);
        QCOMPARE(joined.sessionUuid, created.sessionUuid);
        QCOMPARE(joined.shortId, created.shortId);
        QCOMPARE(joined.port, created.port);
        QCOMPARE(admits.at(i).value("id").toInt(), i + 1);
        QCOMPARE(admits.at(i).value("admissionSecret").toString(),
                 secretText(joined.admissionSecret));
        QCOMPARE(admits.at(i).size(), 3);
        secrets.insert(joined.admissionSecret);
    }
    QCOMPARE(secrets.size(), 3);
    QCOMPARE(m_records->records().size(), 1); // no second program

    huxClientOfBroker client;

    client.setTlsPeerCheck(tlsTest::brokerCheck());
    QSignalSpy finished(&client, &huxClientOfBroker::brokerNegotiationFinished);
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), m_broker->clientPort());
    client.setClientDetails(QStringLiteral("telvora-server-desktop"), QSize(800, 600));
    client.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                created.shortId);
    client.initiateNegotiation();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, BrokerAnswerBoundMs);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(client.telvoraServerStreamVersion(), 126);
    QCOMPARE(client.sessionUuid(), created.sessionUuid);
    QCOMPARE(client.sessionIdFromBroker(), created.shortId);
    QCOMPARE(client.telvoraServerPort(), created.port);
    QCOMPARE(client.telvoraServerHost(), QStringLiteral("127.0.0.1"));
    QCOMPARE(m_records->recordOf(created.sessionUuid).admitMessages().size(), 3);
}

// The value of one series of the broker's metrics; NaN without it.
static double seriesValue(huxTelvoraBroker &broker, const QByteArray &series)
{
    for (const QByteArray &line : broker.metricsExposition().split('\n')) {
        if (line.startsWith(series + ' '))
            return line.mid(series.size() + 1).toDouble();
    }
    return qQNaN();
}

void tst_huxTelvoraBroker::metricsCountWhatClientsMet()
{
    huxTelvoraBroker &broker = *m_broker;
    QCOMPARE(seriesValue(broker, "telvora_broker_sessions_running"), 0.0);
    QCOMPARE(seriesValue(broker, "telvora_broker_directory_up"), 1.0);
    const Reply created = handshake(clientOptions());
    QCOMPARE(created.code, 1);
    QCOMPARE(seriesValue(broker, "telvora_broker_session_starts_total"), 1.0);
    for (int i = 0; i < 2; ++i)
        QCOMPARE(handshake(joinOptions(created.shortId)).code, 1);
    QCOMPARE(seriesValue(broker, "telvora_broker_joins_total"), 2.0);
    QCOMPARE(handshake(joinOptions(QStringLiteral("00000001"))).code, 4);
    QCOMPARE(seriesValue(broker, "telvora_broker_refusals_total{code=\"session_not_found\"}"), 1.0);
    // a server that ends before it is ready: a failed start, the client refused as timed out
    m_records->setMode(QStringLiteral("exit1"));
    QCOMPARE(handshake(clientOptions()).code, 5);
    QTRY_COMPARE(seriesValue(broker, "telvora_broker_session_start_failures_total"), 1.0);
    QCOMPARE(seriesValue(broker, "telvora_broker_refusals_total{code=\"timeout\"}"), 1.0);
    QCOMPARE(seriesValue(broker, "telvora_broker_session_starts_total"), 1.0);
    QCOMPARE(seriesValue(broker, "telvora_broker_sessions_running"), 1.0);
    // a new idle connection is held besides the answered ones; none waits for a place
    const double held = seriesValue(broker, "telvora_broker_client_connections_held");
    HandshakeClient idle(quint16(broker.clientPort()));
    QTRY_COMPARE(seriesValue(broker, "telvora_broker_client_connections_held"), held + 1);
    QCOMPARE(seriesValue(broker, "telvora_broker_client_connections_waiting"), 0.0);
    // each of the table's statements was timed
    QVERIFY(seriesValue(broker, "telvora_broker_directory_statement_duration_seconds_count") >= 3);
}

void tst_huxTelvoraBroker::healthCheckAnswersWithoutWaiting()
{
    QObject context;
    int answers = 0;
    bool healthy = false;
    QString reason;
    m_broker->checkHealth(4000, &context, [&](bool isHealthy, const QString &why) {
        ++answers;
        healthy = isHealthy;
        reason = why;
    });
    // the statement runs on the database's thread: the answer comes later
    QCOMPARE(answers, 0);
    QTRY_COMPARE_WITH_TIMEOUT(answers, 1, BrokerAnswerBoundMs);
    QVERIFY(healthy);
    QCOMPARE(reason, QStringLiteral("ok"));
    // a broker that does not serve is not healthy, and says so at once
    huxTelvoraBroker stopped;
    stopped.checkHealth(4000, &context, [&](bool isHealthy, const QString &why) {
        ++answers;
        healthy = isHealthy;
        reason = why;
    });
    QCOMPARE(answers, 2);
    QVERIFY(!healthy);
    QCOMPARE(reason, QStringLiteral("the broker does not listen for clients"));
}

void tst_huxTelvoraBroker::joinUnknownSession()
{
    const Reply reply = handshake(joinOptions("0042"));
    QCOMPARE(reply.code, 4);
    QCOMPARE(reply.error, QStringLiteral("Session Id 0042 not found"));
    QVERIFY(m_records->records().isEmpty());
}

void tst_huxTelvoraBroker::failedJoinsAreLimitedPerPeer()
{
    const Reply created = handshake(clientOptions());
    QCOMPARE(created.code, 1);
    const QHostAddress guesser("127.0.0.2");
    const auto joinFrom = [&](const QHostAddress &peer, const QString &shortId) {
        return handshake(joinOptions(shortId), QStringLiteral("telvora-server-desktop"), peer);
    };

    for (int guess = 0; guess < 10; ++guess) {
        const QString shortId = QStringLiteral("9999999%1").arg(guess);
        if (shortId == created.shortId)
            continue;
        QCOMPARE(joinFrom(guesser, shortId).code, 4);
    }

    // From now on the guesser learns nothing, not even with the right id,
    // and the broker warns once.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Peer 127\\.0\\.0\\.2: joins failed 10 times"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Reply refused = joinFrom(guesser, created.shortId);
        QCOMPARE(refused.code, 4);
        QCOMPARE(refused.error, QStringLiteral("Session Id %1 not found").arg(created.shortId));
    }

    // another address joins as before
    const Reply joined = joinFrom(QHostAddress("127.0.0.1"), created.shortId);
    QCOMPARE(joined.code, 1);
    QCOMPARE(joined.sessionUuid, created.sessionUuid);
}

// Guesses spread over many addresses cost as much as from one: after 20
// failures within the minute every join is "not found", also the right one.
void tst_huxTelvoraBroker::failedJoinsFromManyAddressesAreLimitedInTotal()
{
    const Reply created = handshake(clientOptions());
    QCOMPARE(created.code, 1);
    const auto joinFrom = [&](int address, const QString &shortId) {
        return handshake(joinOptions(shortId), QStringLiteral("telvora-server-desktop"),
                         QHostAddress(QStringLiteral("127.0.1.%1").arg(address)));
    };

    // the right id is joined from any address in between
    QCOMPARE(joinFrom(100, created.shortId).code, 1);
    for (int guess = 0; guess < 20; ++guess) {
        QString shortId = QStringLiteral("%1").arg(90000000 + guess);
        if (shortId == created.shortId)
            shortId = QStringLiteral("%1").arg(80000000 + guess);
        const Reply reply = joinFrom(guess + 1, shortId);
        QCOMPARE(reply.code, 4);
        if (m_clients.size() > 20)
            m_clients.takeFirst(); // the broker holds at most 30 connections
    }

    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("^Joins failed 20 times within 60 s, from all addresses together"));
    for (const int address : { 101, 102 }) {
        const Reply refused = joinFrom(address, created.shortId);
        QCOMPARE(refused.code, 4);
        QCOMPARE(refused.error, QStringLiteral("Session Id %1 not found").arg(created.shortId));
    }
    // new sessions are not affected
    QCOMPARE(handshake(clientOptions()).code, 1);
}

void tst_huxTelvoraBroker::localhostRules_data()
{
    QTest::addColumn<QHostAddress>("clientAddress");
    QTest::addColumn<QString>("localhostName");
    QTest::addColumn<QString>("host");

    QTest::newRow("IPv4 in one rule") << QHostAddress("127.0.0.1") << "default"
                                      << "loopback";
    QTest::newRow("IPv4 in two rules, the first wins") << QHostAddress("127.0.0.2") << "default"
                                                       << "second";
    QTest::newRow("IPv6") << QHostAddress("::1") << "default"
                          << "ipv6";
    QTest::newRow("no rule, no name") << QHostAddress("127.0.0.1") << QString() << QString();
}

void tst_huxTelvoraBroker::localhostRules()
{
    QFETCH(QHostAddress, clientAddress);
    QFETCH(QString, localhostName);
    QFETCH(QString, host);

    if (clientAddress.protocol() == QAbstractSocket::IPv6Protocol
        && !QFile::exists(QStringLiteral("/proc/net/if_inet6")))
        QSKIP("no IPv6 on this machine");
    // on every loopback address, IPv6 too
    startBrokerOnEveryAddress(QStringLiteral("::"));
    QVERIFY(m_broker);

    m_broker->setLocalhostName(localhostName);
    if (!localhostName.isEmpty()) {
        m_broker->appendLocalhostFilter(QHostAddress("127.0.0.2"), 32, QStringLiteral("second"));
        m_broker->appendLocalhostFilter(QHostAddress("127.0.0.0"), 8, QStringLiteral("loopback"));
        m_broker->appendLocalhostFilter(QHostAddress("::1"), 128, QStringLiteral("ipv6"));
    } else {
        m_broker->appendLocalhostFilter(QHostAddress("10.0.0.0"), 8, QStringLiteral("elsewhere"));
    }

    const QHostAddress brokerAddress = clientAddress.protocol() == QAbstractSocket::IPv6Protocol
        ? QHostAddress(QHostAddress::LocalHostIPv6)
        : QHostAddress(QHostAddress::LocalHost);
    const Reply created = handshake(clientOptions(), QStringLiteral("telvora-server-desktop"),
                                    clientAddress, brokerAddress);
    QCOMPARE(created.code, 1);
    QCOMPARE(created.host, host);
    // joining clients get the host of their own address
    const Reply joined =
        handshake(joinOptions(created.shortId), QStringLiteral("telvora-server-desktop"),
                  clientAddress, brokerAddress);
    QCOMPARE(joined.code, 1);
    QCOMPARE(joined.host, host);
}

void tst_huxTelvoraBroker::unsafeProgramNames_data()
{
    QTest::addColumn<QString>("clientIdentifier");

    QTest::newRow("path out of the folder") << "../fakeServer/not-a-session-server";
    QTest::newRow("absolute path") << BROKER_TEST_FAKE_SERVER_DIR "/not-a-session-server";
    QTest::newRow("program not on the list") << "not-a-session-server";
    QTest::newRow("listed, not installed") << "telvora-server-tablet";
    QTest::newRow("listed name inside a path") << "x/../telvora-server-desktop";
    QTest::newRow("empty") << "";
    QTest::newRow("folder itself") << ".";
}

void tst_huxTelvoraBroker::unsafeProgramNames()
{
    QFETCH(QString, clientIdentifier);

    const Reply reply = handshake(clientOptions(), clientIdentifier);
    QCOMPARE(reply.code, 2);
    QCOMPARE(reply.error, QStringLiteral("Failed to create resource"));
    QTest::qWait(300);
    QVERIFY(!m_records->exists(QStringLiteral("not-a-session-server.ran")));
    QVERIFY(m_records->records().isEmpty());
}

void tst_huxTelvoraBroker::programListIsASetting()
{
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::sessionServerPrograms,
                                             QStringList { "not-a-session-server" }, true);
    QCOMPARE(handshake(clientOptions()).error, QStringLiteral("Failed to create resource"));
    QCOMPARE(handshake(clientOptions(), QStringLiteral("not-a-session-server")).code, 1);
    QVERIFY(m_records->exists(QStringLiteral("not-a-session-server.ran")));
}

namespace {
QStringList loggedMessages;
void collectMessage(QtMsgType, const QMessageLogContext &, const QString &message)
{
    loggedMessages.append(message);
}
} // namespace

namespace {
QStringList loggedWarnings;
void collectWarning(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        loggedWarnings.append(message);
}
} // namespace

void tst_huxTelvoraBroker::warnsWhenNoListedProgramExists_data()
{
    QTest::addColumn<bool>("emptyFolder"); // else the folder of the fake session servers
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<bool>("warned");

    const QStringList listed =
        huxSettings::Telvora::sessionServerPrograms.defaultValue().toStringList();
    QTest::newRow("listed programs in a wrong folder") << true << listed << true;
    QTest::newRow("no listed program is built")
        << false << QStringList { "no-such-server" } << true;
    QTest::newRow("one of the listed programs is built")
        << false << QStringList { "no-such-server", "telvora-server-desktop" } << false;
}

void tst_huxTelvoraBroker::warnsWhenNoListedProgramExists()
{
    QFETCH(bool, emptyFolder);
    QFETCH(QStringList, programs);
    QFETCH(bool, warned);

    m_broker.reset(); // the broker started at init() holds the session table
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    huxSettingsManager *settings = huxSettingsManager::instance();
    if (emptyFolder)
        settings->setValue(huxSettings::Telvora::sessionServerDirectory, empty.path(), true);
    settings->setValue(huxSettings::Telvora::sessionServerPrograms, programs, true);

    loggedWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarning);
    std::unique_ptr<huxTelvoraBroker> broker = startedBroker();
    qInstallMessageHandler(previous);
    QVERIFY(broker);

    const QStringList warnings =
        loggedWarnings.filter(QStringLiteral("None of the session server programs"));
    QCOMPARE(warnings.size(), warned ? 1 : 0);
    if (warned)
        QVERIFY2(warnings.constFirst().contains(programs.join(QStringLiteral(", "))),
                 qPrintable(warnings.constFirst()));
}

void tst_huxTelvoraBroker::patientDataStaysOutOfLogs()
{
    QVariantMap options = clientOptions();
    options.insert(QStringLiteral("patient-id"), QStringLiteral("PATIENT-4711"));
    options.insert(QStringLiteral("study-uid"), QStringLiteral("1.2.840.99.4711"));

    loggedMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectMessage);
    const Reply reply = handshake(options);
    const Reply joined = handshake(joinOptions(reply.shortId));
    qInstallMessageHandler(previous);

    QCOMPARE(reply.code, 1);
    QCOMPARE(joined.code, 1);
    QCOMPARE(recordOf(reply.sessionUuid)
                 .sessionMessage()
                 .value("clientOptions")
                 .toObject()
                 .value("patient-id")
                 .toString(),
             QStringLiteral("PATIENT-4711"));
    QVERIFY(loggedMessages.filter(QStringLiteral("Broker spawning application")).size() == 1);
    // nor are the secrets
    QCOMPARE(loggedMessages.filter(QStringLiteral("4711")), QStringList());
    for (const QByteArray &secret : { reply.admissionSecret, joined.admissionSecret })
        QCOMPARE(loggedMessages.filter(secretText(secret)), QStringList());
}

// What a client sends reaches the log quoted and escaped: it can neither
// forge a line nor drive the terminal of whoever reads the log.
void tst_huxTelvoraBroker::peerTextIsEscapedInTheLog()
{
    const QString forged =
        QStringLiteral("1\n2026-01-01 00:00:00.000 I telvora.core: Broker stopped\x1b[2J\"");
    messageRecorder recorder;
    QCOMPARE(handshake(joinOptions(forged), QStringLiteral("telvora-server-desktop"),
                       QHostAddress("127.0.0.3"))
                 .code,
             4);
    QCOMPARE(handshake(clientOptions(), QStringLiteral("evil\r\x1b]0;title\x07")).code, 2);

    const QStringList lines = recorder.lines();
    QVERIFY2(lines.contains(QStringLiteral(
                 "telvora.core: Refusing client 127.0.0.3 with code 4 \"Session Id 1\\n2026-01-01 "
                 "00:00:00.000 I telvora.core: Broker stopped\\u001B[2J\\\" not found\"")),
             qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains(QStringLiteral(
                 "telvora.core: Client 127.0.0.1 asked for \"evil\\r\\u001B]0;title\\u0007\" "
                 "which is not a session server program")),
             qPrintable(lines.join('\n')));
    for (const QString &line : lines) {
        for (const QChar c : line)
            QVERIFY2(c.unicode() >= 0x20, qPrintable(line));
    }
}

// A peer that is refused again and again: its first refusals are logged,
// the rest counted into one line; other peers have lines of their own.
void tst_huxTelvoraBroker::onePeersRefusalsAreSummarized()
{
    const QHostAddress flooder("127.0.0.4");
    messageRecorder recorder;
    for (int i = 0; i < 12; ++i)
        QCOMPARE(
            handshake({ { "clientVersion", 1 } }, QStringLiteral("telvora-server-desktop"), flooder)
                .code,
            6);
    QCOMPARE(handshake({ { "clientVersion", 1 } }, QStringLiteral("telvora-server-desktop"),
                       QHostAddress("127.0.0.5"))
                 .code,
             6);
    const auto refusalsOf = [&recorder](const QString &peer) {
        return recorder.lines().filter(QStringLiteral("Refusing client %1 ").arg(peer)).size();
    };
    QCOMPARE(refusalsOf(QStringLiteral("127.0.0.4")), 5);
    QCOMPARE(refusalsOf(QStringLiteral("127.0.0.5")), 1);

    // the count of the interval that runs when the broker ends is not lost
    m_clients.clear();
    m_broker.reset();
    QCOMPARE(recorder.lines().filter(QStringLiteral(" more ")),
             QStringList { "telvora.core: 7 more refusals from 127.0.0.4 in the last minute" });
}

// Refusals of many peers, each within its own bound (here a join of an
// unknown id from each of 100 addresses): 30 lines in full, then one line
// sums up the rest, instead of a line for each.
void tst_huxTelvoraBroker::refusalsOfManyPeersAreBoundedInTotal()
{
    messageRecorder recorder;
    for (int address = 1; address <= 100; ++address) {
        const Reply reply = handshake(joinOptions(QString::number(70000000 + address)),
                                      QStringLiteral("telvora-server-desktop"),
                                      QHostAddress(QStringLiteral("127.0.2.%1").arg(address)));
        QCOMPARE(reply.code, 4);
        // few held at once: connections beyond half the places are warned of too
        if (m_clients.size() > 10)
            m_clients.takeFirst();
    }
    QCOMPARE(recorder.lines().filter(QStringLiteral("Refusing client ")).size(), 30);

    m_clients.clear();
    m_broker.reset();
    QCOMPARE(recorder.lines().filter(QStringLiteral(" more ")),
             QStringList { "telvora.core: 70 more warnings from 70 peers in the last minute: 70 "
                           "refusals" });
}

// The programs' log handler hides every run of key digits: whatever line an
// admission secret ends up in, its text does not reach a log.
void tst_huxTelvoraBroker::admissionSecretsAreHiddenInEveryLine()
{
    QCOMPARE(int(huxAdmissionSecret::TextLength), int(huxLogText::KeyDigits));
    for (int i = 0; i < 20; ++i) {
        const QString secret = huxAdmissionSecret::toText(huxAdmissionSecret::generate());
        QCOMPARE(secret.size(), int(huxAdmissionSecret::TextLength));
        QCOMPARE(
            huxLogText::withKeysHidden(QStringLiteral("admitted ") + secret + QLatin1Char(',')),
            QStringLiteral("admitted <key hidden>,"));
        QCOMPARE(huxLogText::withKeysHidden(huxLogText::quoted(secret.toUpper())),
                 QStringLiteral("\"<key hidden>\""));
    }
}

void tst_huxTelvoraBroker::handshakeProtocol()
{
    // another command first: closed at once, without a reply
    HandshakeClient wrongCommand(quint16(m_broker->clientPort()));
    QVERIFY(wrongCommand.isConnected());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unexpected command"));
    wrongCommand.send(huxTcpCommandBrokerToClientHandshake(2, QStringLiteral("x")));
    QTRY_VERIFY(wrongCommand.closedByBroker);
    QVERIFY(wrongCommand.replies.isEmpty());

    // a second handshake is ignored: one reply, one program
    HandshakeClient twice(quint16(m_broker->clientPort()));
    twice.sendHandshake(clientOptions());
    twice.sendHandshake(clientOptions());
    QTRY_COMPARE_WITH_TIMEOUT(twice.replies.size(), 1, BrokerAnswerBoundMs);
    QTest::qWait(500);
    QCOMPARE(twice.replies.size(), 1);
    QCOMPARE(m_records->records().size(), 1);
    QVERIFY(!twice.closedByBroker);
}

// Thirty clients being served fill the broker's places: each joins a
// session whose server takes nobody, and waits unanswered to be admitted (a
// connection that has not sent its handshake, or has its answer, holds no
// place). Further clients wait until places free up, then each is answered
// in turn. A join starts no program: while the thirty are held the broker
// has no slow work to do, so that the test stays well within the 30 s for
// which the broker waits for an admission also on a busy machine.
void tst_huxTelvoraBroker::connectionCap()
{
    m_records->setMode(QStringLiteral("ready-unadmitting"));
    const Reply deaf = handshake(clientOptions());
    QCOMPARE(deaf.code, 1);
    m_clients.clear(); // answered, it leaves
    const auto admitted = [&] {
        return int(m_records->recordOf(deaf.sessionUuid).admitMessages().size());
    };

    // One after the other, each held once the broker has handed its server
    // the client's secret: a client's handshake comes right after its TLS
    // handshake, not behind twenty-nine others.
    QElapsedTimer clock;
    clock.start();
    auto recorder = std::make_unique<messageRecorder>();
    const auto joining = [&recorder] {
        return int(recorder->matching(QtInfoMsg, QStringLiteral("Client joins session")).size());
    };
    QList<std::shared_ptr<HandshakeClient>> held;
    for (int i = 0; i < 30; ++i) {
        held.append(std::make_shared<HandshakeClient>(quint16(m_broker->clientPort())));
        QVERIFY(held.last()->isConnected());
        held.last()->sendHandshake(joinOptions(deaf.shortId));
        QVERIFY2(QTest::qWaitFor([&] { return joining() == i + 1; }, 20000),
                 qPrintable(QStringLiteral("%1 of %2 clients held").arg(joining()).arg(i + 1)));
    }

    // Further clients wait for a place, more of them than the broker's own
    // queue holds: none is answered or closed while the thirty stay.
    QList<std::shared_ptr<HandshakeClient>> waiting;
    for (int i = 0; i < 40; ++i) {
        waiting.append(std::make_shared<HandshakeClient>(quint16(m_broker->clientPort())));
        QVERIFY(waiting.last()->isConnected());
        waiting.last()->sendHandshake({ { "clientVersion", 1 } });
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        !recorder->matching(QtCriticalMsg, QStringLiteral("Too many connections")).isEmpty(),
        20000);
    for (const auto &client : qAsConst(waiting))
        QVERIFY(client->replies.isEmpty() && !client->closedByBroker);
    // (the broker's own wait for an admission ends a held client after 30 s)
    for (const auto &client : qAsConst(held))
        QVERIFY2(
            !client->closedByBroker && client->replies.isEmpty(),
            qPrintable(
                QStringLiteral("a held client was answered after %1 ms").arg(clock.elapsed())));
    recorder.reset();
    qInfo("30 clients held and 40 waiting after %lld ms", clock.elapsed());

    // The places that free up go to the waiting clients, each answered in
    // turn (each closing once answered, as clients do).
    for (const auto &client : qAsConst(held))
        client->close();
    const auto answeredAndClosed = [&waiting] {
        int answered = 0;
        for (const auto &client : qAsConst(waiting)) {
            if (client->replies.isEmpty())
                continue;
            client->close();
            ++answered;
        }
        return answered;
    };
    QTRY_COMPARE_WITH_TIMEOUT(answeredAndClosed(), waiting.size(), 60000);
    for (const auto &client : qAsConst(waiting)) {
        QCOMPARE(client->replies.size(), 1);
        QCOMPARE(client->replies.constFirst().responseCode(), 6);
        QVERIFY(!client->closedByBroker);
    }
    // nobody else was let into the session, nor was a program started
    QTRY_COMPARE_WITH_TIMEOUT(admitted(), 30, 60000);
    QCOMPARE(m_records->records().size(), 1);
}

void tst_huxTelvoraBroker::clientResults_data()
{
    QTest::addColumn<QString>("clientIdentifier");
    QTest::addColumn<QVariantMap>("options"); // besides the client's own
    QTest::addColumn<QString>("fakeMode");
    QTest::addColumn<int>("maxSessions");
    QTest::addColumn<int>("result");

    const QString desktop = QStringLiteral("telvora-server-desktop");
    const QVariantMap none;
    QTest::newRow("session") << desktop << none << "ready" << 10 << 0;
    QTest::newRow("too old") << desktop << QVariantMap { { "clientVersion", 124 } } << "ready" << 10
                             << int(huxStandardMessages::StreamVersionMismatchError);
    QTest::newRow("no slot") << desktop << none << "ready" << 0
                             << int(huxStandardMessages::BrokerNoFreeSlotError);
    QTest::newRow("unknown program")
        << "../bin/sh" << none << "ready" << 10 << int(huxStandardMessages::BrokerNoFreeSlotError);
    QTest::newRow("server out of resources")
        << desktop << none << "exit3" << 10 << int(huxStandardMessages::BrokerNoFreeSlotError);
    QTest::newRow("server failed")
        << desktop << none << "exit1" << 10 << int(huxStandardMessages::ServerStartTimeoutError);
    QTest::newRow("unknown session")
        << desktop << QVariantMap { { "sessionId", "12345678" } } << "ready" << 10
        << int(huxStandardMessages::SessionNotFoundError);
    QTest::newRow("values out of bounds") << desktop << QVariantMap { { "dpi", 0 } } << "ready"
                                          << 10 << int(huxStandardMessages::BrokerRejectedError);
    QTest::newRow("option not taken") << desktop << QVariantMap { { "style", "fusion" } } << "ready"
                                      << 10 << int(huxStandardMessages::BrokerRejectedError);
}

void tst_huxTelvoraBroker::clientResults()
{
    QFETCH(QString, clientIdentifier);
    QFETCH(QVariantMap, options);
    QFETCH(QString, fakeMode);
    QFETCH(int, maxSessions);
    QFETCH(int, result);

    configureBroker(freeSlotPort(), maxSessions);
    m_records->setMode(fakeMode);
    huxClientOfBroker client;
    client.setTlsPeerCheck(tlsTest::brokerCheck());
    QSignalSpy finished(&client, &huxClientOfBroker::brokerNegotiationFinished);
    client.setBrokerAddress(QStringLiteral("localhost"), m_broker->clientPort());
    client.setClientDetails(clientIdentifier, QSize(1024, 768));
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        client.setOptionalParameter(it.key(), it.value());
    client.initiateNegotiation();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, BrokerAnswerBoundMs);
    QCOMPARE(finished.at(0).at(0).toInt(), result);

    if (result == 0) {
        // no localhost rule: the client uses the broker's own address
        QCOMPARE(client.telvoraServerHost(), QStringLiteral("127.0.0.1"));
        QCOMPARE(client.telvoraServerPort(), freeSlotPort());
        QCOMPARE(client.telvoraServerStreamVersion(), 126);
        QCOMPARE(client.sessionIdFromBroker().size(), 8);
        QCOMPARE(recordOf(client.sessionUuid()).sessionMessage().value("clientSize").toArray(),
                 QJsonArray({ 1024, 768 }));
    } else {
        QCOMPARE(client.telvoraServerStreamVersion(), -1);
    }
    // the broker's words reach the client
    if (options.contains(QStringLiteral("style")))
        QCOMPARE(client.refusalText(),
                 QStringLiteral("The broker does not take the option \"style\""));
    if (options.contains(QStringLiteral("dpi")))
        QVERIFY2(client.refusalText().startsWith(QLatin1String("Option dpi 0 is out of range")),
                 qPrintable(client.refusalText()));
}

void tst_huxTelvoraBroker::forceShutdown()
{
    const Reply first = handshake(clientOptions());
    const Reply second = handshake(clientOptions());
    QCOMPARE(first.code, 1);
    QCOMPARE(second.code, 1);

    m_broker->forceShutdown();
    for (const FakeServerRecord &record : m_records->records())
        QVERIFY(m_records->wasTerminated(record.pid));
    // both slots are free again
    QCOMPARE(handshake(clientOptions()).port, freeSlotPort());
}

QTEST_GUILESS_MAIN(tst_huxTelvoraBroker)
#include "tst_huxTelvoraBroker.moc"
