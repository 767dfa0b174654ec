// The demo session server started as a broker starts it: the session's
// values on its standard input, later an admit message for each client that
// joins. It serves only clients that present a secret it was given, answers
// each admit message once it took the secret, skips what it cannot use, and
// goes on serving when the broker's channel ends.

#include "huxTestProgram.h"
#include "serverTestSupport.h"
#include "testPorts.h"

#include "StudyPacket.h"
#include "huxAdmissionSecret.h"
#include "huxSessionServerChannel.h"

#include <QNetworkInterface>
#include <QtTest>

using namespace testSupport;

namespace {

constexpr int StartMs = 30000;
constexpr int AnswerMs = 20000;

QByteArray secretText(const QByteArray &secret)
{
    return huxAdmissionSecret::toText(secret).toLatin1();
}

QByteArray sessionLine(const QByteArray &secret)
{
    return "{\"type\":\"session\",\"clientSize\":[320,200],"
           "\"sessionUuid\":\"{6ba7b810-9dad-11d1-80b4-00c04fd430c8}\","
           "\"clientOptions\":{\"patient-id\":\"PATIENT-4711\",\"dpi\":96},"
           "\"admissionSecret\":\""
        + secretText(secret) + "\"}\n";
}

QByteArray admitLine(int id, const QByteArray &secret)
{
    return "{\"type\":\"admit\",\"id\":" + QByteArray::number(id) + ",\"admissionSecret\":\""
        + secretText(secret) + "\"}\n";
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

} // namespace

class tst_telvoraServerDesktopChannel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void servesOnlyTheClientsItWasGiven();
    void tellsTheBrokerItsViewers();
    void skipsWhatItCannotUse();
    void goesOnWhenTheBrokerIsGone();
    void outlivesItsBrokerWhoseEndReadsNothing();
    void listensOnLoopbackByDefault();

private:
    // Whether a client presenting the secret is served: its study request
    // reaches the server (which logs it) and its connection stays open. A
    // served client stays connected until the test ends: the session ends
    // when its last client leaves.
    bool isServed(const QByteArray &secret);
    // Whether a line matching the pattern appears in the server's output.
    bool says(const QString &pattern, int timeoutMs = AnswerMs);

    std::unique_ptr<huxTestProgram> m_server;
    std::vector<std::unique_ptr<StreamTestClient>> m_clients;
    quint16 m_port = 0;
    QByteArray m_firstSecret;
    int m_studies = 0;
};

void tst_telvoraServerDesktopChannel::init()
{
    m_port = unusedPort();
    QVERIFY(m_port);
    m_firstSecret = huxAdmissionSecret::generate();
    m_studies = 0;
    m_server = std::make_unique<huxTestProgram>();
    // as a broker starts it: with its certificate and key
    QVERIFY(m_server->start(QStringLiteral(TELVORA_SERVER_PROGRAM),
                            QStringList { QStringLiteral("--port"), QString::number(m_port) }
                                + testServerTlsArguments()));
    m_server->process().write(sessionLine(m_firstSecret));
    QVERIFY2(says(QStringLiteral("^TELVORA_SERVER_IS_READY$"), StartMs),
             qPrintable(m_server->output()));
}

void tst_telvoraServerDesktopChannel::cleanup()
{
    if (QTest::currentTestFailed())
        qWarning().noquote() << "Server output:\n" << m_server->output().right(4000);
    m_clients.clear();
    m_server.reset();
}

bool tst_telvoraServerDesktopChannel::says(const QString &pattern, int timeoutMs)
{
    return m_server->waitForLine(QRegularExpression(pattern), timeoutMs).hasMatch();
}

bool tst_telvoraServerDesktopChannel::isServed(const QByteArray &secret)
{
    m_clients.push_back(
        std::make_unique<StreamTestClient>(m_port, QUuid::createUuid(), IPacket::InputStreamType));
    StreamTestClient &client = *m_clients.back();
    client.setTlsPeerCheck(testServerCheck());
    if (!client.openWithRawHeader(admittedHeader(client.uuid(), IPacket::InputStreamType, secret)))
        return false;
    StudyPacket study;
    study.setStudyInstanceUID(QByteArrayLiteral("1.2.3"));
    if (!client.send(study))
        return false;
    // the server logs each request it takes; a refused client's never comes
    const int expected = ++m_studies;
    const bool served = QTest::qWaitFor(
        [&] {
            return m_server->output().count(QLatin1String("Client asks for a study")) >= expected
                || client.socket().state() == QAbstractSocket::UnconnectedState;
        },
        AnswerMs);
    if (served && client.socket().state() == QAbstractSocket::ConnectedState)
        return true;
    --m_studies;
    return false;
}

void tst_telvoraServerDesktopChannel::servesOnlyTheClientsItWasGiven()
{
    QVERIFY(isServed(m_firstSecret));
    const QByteArray unknown = huxAdmissionSecret::generate();
    QVERIFY(!isServed(unknown));

    // a joining client: served once the server said it took the secret
    const QByteArray joining = huxAdmissionSecret::generate();
    m_server->process().write(admitLine(1, joining));
    QVERIFY(says(QStringLiteral("^TELVORA_CLIENT_ADMITTED 1$")));
    QVERIFY(isServed(joining));

    // what the broker wrote stays out of the session's log, but its keys
    const QString output = m_server->output();
    for (const QByteArray &secret : { m_firstSecret, joining })
        QVERIFY(!output.contains(QLatin1String(secretText(secret))));
    QVERIFY(!output.contains(QLatin1String("PATIENT-4711")));
    QVERIFY2(output.contains(QLatin1String("client options {\"dpi\"=<hidden>, "
                                           "\"patient-id\"=<hidden>}")),
             qPrintable(output));
}

// Each viewer that joins or leaves: one line with the number of viewers,
// which the broker keeps in the session's row.
void tst_telvoraServerDesktopChannel::tellsTheBrokerItsViewers()
{
    QVERIFY(isServed(m_firstSecret));
    const QByteArray joining = huxAdmissionSecret::generate();
    m_server->process().write(admitLine(1, joining));
    QVERIFY(says(QStringLiteral("^TELVORA_CLIENT_ADMITTED 1$")));
    QVERIFY(isServed(joining));
    QVERIFY2(says(QStringLiteral("^TELVORA_VIEWERS 1$")), qPrintable(m_server->output()));

    m_clients.back()->close();
    QVERIFY2(says(QStringLiteral("^TELVORA_VIEWERS 0$")), qPrintable(m_server->output()));

    // on the channel the broker reads, as the broker reads them; the first
    // client is no viewer
    QList<int> told;
    for (const QString &line : m_server->standardOutput().split(QLatin1Char('\n'))) {
        int viewers = -1;
        if (huxSessionServerChannel::viewerCountFromLine(line, &viewers))
            told << viewers;
    }
    QCOMPARE(told, QList<int>({ 1, 0 }));
    QCOMPARE(m_server->output().count(QLatin1String("TELVORA_VIEWERS")), 2);
}

void tst_telvoraServerDesktopChannel::skipsWhatItCannotUse()
{
    QProcess &program = m_server->process();
    program.write("{\"type\":\"later\",\"what\":1}\n");
    QVERIFY(says(QStringLiteral("Skipping a message of unknown type \"later\" from the broker")));
    program.write("{\"type\":\"admit\",\"id\":0}\n");
    QVERIFY(says(QStringLiteral("Skipping a message from the broker: the admit message's id is "
                                "missing or below 1")));
    program.write(QByteArray(100000, 'x') + '\n');
    QVERIFY(says(QStringLiteral("Skipping 1 line\\(s\\) from the broker longer than 65536 bytes")));

    // the channel still works
    const QByteArray joining = huxAdmissionSecret::generate();
    program.write(admitLine(2, joining));
    QVERIFY(says(QStringLiteral("^TELVORA_CLIENT_ADMITTED 2$")));
    QVERIFY(isServed(joining));
    QCOMPARE(m_server->output().count(QLatin1String("TELVORA_CLIENT_ADMITTED")), 1);
}

void tst_telvoraServerDesktopChannel::goesOnWhenTheBrokerIsGone()
{
    const QByteArray joining = huxAdmissionSecret::generate();
    m_server->process().write(admitLine(1, joining));
    QVERIFY(says(QStringLiteral("^TELVORA_CLIENT_ADMITTED 1$")));
    m_server->process().closeWriteChannel();
    QVERIFY(says(QStringLiteral("The broker's channel ended \\(the broker closed it\\)")));

    // the viewers it was given are served still
    QVERIFY(isServed(m_firstSecret));
    QVERIFY(isServed(joining));
    QCOMPARE(m_server->output().count(QLatin1String("The broker's channel ended")), 1);
    QVERIFY(m_server->isRunning());
}

// A broker killed takes the reading end of the server's output with it: the
// server must not die of writing there (SIGPIPE), and its viewers stream on.
void tst_telvoraServerDesktopChannel::outlivesItsBrokerWhoseEndReadsNothing()
{
    const quint16 port = unusedPort();
    QVERIFY(port);
    // Whatever it prints goes to a reader that ends at once; the shell's exit
    // status is the server's.
    huxTestProgram server;
    QVERIFY(server.start(QStringLiteral("/bin/bash"),
                         QStringList { QStringLiteral("-c"),
                           QStringLiteral("set -o pipefail; \"$0\" \"$@\" 2>&1 | true"),
                           QStringLiteral(TELVORA_SERVER_PROGRAM), QStringLiteral("--port"),
                           QString::number(port) }
                             + testServerTlsArguments()));
    server.process().write(sessionLine(m_firstSecret));
    StreamTestClient viewer(port, QUuid::createUuid(), IPacket::InputStreamType);
    viewer.setTlsPeerCheck(testServerCheck());
    QVERIFY(QTest::qWaitFor(
        [&] {
            return viewer.openWithRawHeader(
                admittedHeader(viewer.uuid(), IPacket::InputStreamType, m_firstSecret));
        },
        StartMs));

    // its channel ends: logged, into the void
    server.process().closeWriteChannel();
    // it goes on: a stranger is turned away, and the session ends as sessions
    // do once its last viewer leaves
    StreamTestClient stranger(port, QUuid::createUuid(), IPacket::InputStreamType);
    stranger.setTlsPeerCheck(testServerCheck());
    QVERIFY(stranger.openWithRawHeader(
        admittedHeader(stranger.uuid(), IPacket::InputStreamType, huxAdmissionSecret::generate())));
    QVERIFY(stranger.waitForServerClose(AnswerMs));
    QCOMPARE(viewer.socket().state(), QAbstractSocket::ConnectedState);
    viewer.close();
    QCOMPARE(server.waitForExit(AnswerMs), 0);
}

void tst_telvoraServerDesktopChannel::listensOnLoopbackByDefault()
{
    const QHostAddress external = nonLoopbackAddress();
    if (external.isNull())
        QSKIP("this machine has no IPv4 address besides loopback");
    QTcpSocket fromTheNetwork;
    fromTheNetwork.connectToHost(external, m_port);
    QVERIFY(!fromTheNetwork.waitForConnected(5000));
    QCOMPARE(fromTheNetwork.error(), QAbstractSocket::ConnectionRefusedError);
    QVERIFY(isServed(m_firstSecret));
}

QTEST_GUILESS_MAIN(tst_telvoraServerDesktopChannel)
#include "tst_telvoraServerDesktopChannel.moc"
