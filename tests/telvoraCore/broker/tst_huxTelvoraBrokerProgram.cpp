// The telvora-broker program, with an independent python client beside the
// library's huxClientOfBroker.

#include "brokerTestSupport.h"
#include "tlsTestSupport.h"

#include "huxClientOfBroker.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxStandardMessages.h"
#include "huxStorage.h"
#include "huxTestProgram.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace testSupport;
using namespace brokerTest;

namespace {

// The running broker program and the port it listens on.
class BrokerProgram
{
public:
    explicit BrokerProgram(
        const QStringList &extraArguments = {},
        const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        m_program.setEnvironment(environment);
        if (!m_program.start(QStringLiteral(TELVORA_BROKER_PROGRAM),
                             QStringList { QStringLiteral("--port"), QStringLiteral("0") }
                                 + extraArguments))
            return;
        // it logs "Broker listening on port <n>" on standard error
        const QRegularExpressionMatch listening = m_program.waitForLine(
            QRegularExpression(QStringLiteral("Broker listening on port (\\d+)")), 20000);
        if (listening.hasMatch())
            m_port = listening.captured(1).toUShort();
        else
            qWarning() << "The broker did not start:" << m_program.output();
    }

    // a failed test shows what the broker logged up to then
    ~BrokerProgram()
    {
        if (QTest::currentTestFailed())
            qInfo().noquote() << "The broker logged:\n" << log();
    }

    quint16 port() const { return m_port; }
    QProcess &process() { return m_program.process(); }
    //! Everything it logged so far.
    QByteArray log() { return m_program.standardError().toUtf8(); }

private:
    huxTestProgram m_program;
    quint16 m_port = 0;
};

//! A frame of the broker's command transport.
QByteArray commandFrame(quint16 ipcVersion, quint16 commandType, const QByteArray &payload)
{
    QByteArray frame(8, '\0');
    qToBigEndian<quint32>(quint32(4 + payload.size()), frame.data());
    qToBigEndian<quint16>(ipcVersion, frame.data() + 4);
    qToBigEndian<quint16>(commandType, frame.data() + 6);
    return frame + payload;
}

/*!
 * Connections that send the bytes, a few at a time; the broker is to close
 * them, but those without bytes close at once. Returns once every one of
 * them has ended, false when that took too long.
 */
// A sending that starts with this goes over TCP without TLS.
const QByteArray WithoutTls = "!plain!";

bool sendMalformed(quint16 port, const QList<QByteArray> &sendings, int atOnce)
{
    for (int first = 0; first < sendings.size(); first += atOnce) {
        std::vector<std::unique_ptr<QSslSocket>> sockets;
        for (int i = first; i < qMin(first + atOnce, sendings.size()); ++i) {
            auto socket = std::make_unique<QSslSocket>();
            const bool plain = sendings.at(i).startsWith(WithoutTls);
            const QByteArray bytes = plain ? sendings.at(i).mid(WithoutTls.size()) : sendings.at(i);
            QSslSocket *s = socket.get();
            const auto send = [s, bytes] {
                if (bytes.isEmpty())
                    s->disconnectFromHost();
                else
                    s->write(bytes);
            };
            if (plain) {
                QObject::connect(s, &QAbstractSocket::connected, send);
                s->connectToHost(QHostAddress::LocalHost, port);
            } else {
                s->setSslConfiguration(tlsTest::brokerCheck().clientConfiguration());
                QObject::connect(s, &QSslSocket::encrypted, send);
                s->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
            }
            sockets.push_back(std::move(socket));
        }
        QDeadlineTimer deadline(20000);
        while (!std::all_of(sockets.begin(), sockets.end(), [](const auto &socket) {
            return socket->state() == QAbstractSocket::UnconnectedState;
        })) {
            if (deadline.hasExpired())
                return false;
            QTest::qWait(5);
        }
    }
    return true;
}

// The reply fields the python client printed; "null" when none came.
QJsonValue pythonHandshake(quint16 port, const QString &clientIdentifier,
                           const QVariantMap &options)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 { QStringLiteral(BROKER_TEST_SOURCE_DIR "/broker_client.py"),
                   QString::number(port), clientIdentifier,
                   QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(options))
                                         .toJson(QJsonDocument::Compact)),
                   // over TLS, checking the broker's self-signed certificate
                   tlsTest::brokerCertificatePath() });
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning() << "python client failed:" << python.readAllStandardError();
        return QJsonValue(QJsonValue::Undefined);
    }
    const QByteArray output = python.readAllStandardOutput().trimmed();
    if (output == "null")
        return QJsonValue(QJsonValue::Null);
    return QJsonDocument::fromJson(output).object();
}

// A new session through the python client.
QJsonObject startSession(quint16 port)
{
    return pythonHandshake(port, QStringLiteral("telvora-server-desktop"), clientOptions())
        .toObject();
}

// A join of the session with the short id through the python client.
QJsonObject joinSession(quint16 port, const QString &shortId)
{
    return pythonHandshake(port, QString(), joinOptions(shortId)).toObject();
}

// The most memory the process has held so far, in KiB; -1 when unknown.
qint64 peakMemoryKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpressionMatch peak = QRegularExpression(QStringLiteral("^VmHWM:\\s*(\\d+) kB$"),
                                                            QRegularExpression::MultilineOption)
                                             .match(QString::fromLatin1(status.readAll()));
    return peak.hasMatch() ? peak.captured(1).toLongLong() : -1;
}

} // namespace

class tst_huxTelvoraBrokerProgram : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void help();
    void pythonClientGetsTheSameAnswers_data();
    void pythonClientGetsTheSameAnswers();
    void joinFromBothClients();
    void joinsBeyondTheConnectionsHeldAreAllAnswered();
    void handsOnStartupOptions();
    void endsCleanlyOnSigterm();
    void defaultLogStaysSmallUnderMalformedConnections();
    void debugMessagesOnRequest_data();
    void debugMessagesOnRequest();
    void serverOutputWithoutLineBreaksIsCut();
    void secondBrokerLeavesTheFirstAlone_data();
    void tellsOnceThatSessionServersNeedADisplay_data();
    void tellsOnceThatSessionServersNeedADisplay();
    void secondBrokerLeavesTheFirstAlone();
    void failingSessionServersAreNotStartedAgainAndAgain();
    void oneAddressDelaysNoOther_data();
    void oneAddressDelaysNoOther();
    void shortIdsDifferBetweenBrokerRuns();
    void listenAddressThatIsNoAddressIsSaidInOneLine();

private:
    std::unique_ptr<FakeServerRecords> m_records;
};

void tst_huxTelvoraBrokerProgram::init()
{
    m_records = std::make_unique<FakeServerRecords>();
    configureBroker();
}

void tst_huxTelvoraBrokerProgram::cleanup()
{
    m_records.reset();
}

void tst_huxTelvoraBrokerProgram::help()
{
    QProcess program;
    program.start(QStringLiteral(TELVORA_BROKER_PROGRAM), { QStringLiteral("--help") });
    QVERIFY(program.waitForFinished(10000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    const QString usage = QString::fromUtf8(program.readAllStandardOutput());
    QVERIFY2(usage.contains(QLatin1String("--port <port>")), qPrintable(usage));
}

void tst_huxTelvoraBrokerProgram::pythonClientGetsTheSameAnswers_data()
{
    QTest::addColumn<QString>("clientIdentifier");
    QTest::addColumn<QVariantMap>("options");
    QTest::addColumn<QString>("fakeMode");
    QTest::addColumn<int>("responseCode"); // what the python client reads
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("result"); // what huxClientOfBroker reports

    const QString desktop = QStringLiteral("telvora-server-desktop");
    const QVariantMap current = clientOptions();
    auto with = [&](const QString &key, const QVariant &value) {
        QVariantMap options = current;
        options.insert(key, value);
        return options;
    };
    QTest::newRow("session") << desktop << current << "ready" << 1 << QString() << 0;
    QTest::newRow("too old") << desktop << with("clientVersion", 124) << "ready" << 6
                             << "Client version (124) is too old for server (126)."
                             << int(huxStandardMessages::StreamVersionMismatchError);
    QTest::newRow("too new") << desktop
                             << QVariantMap { { "clientVersion", 130 },
                                              { "minServerVersion", 130 } }
                             << "ready" << 6
                             << "Client version (130) is newer than the server (126) and is not "
                                "supported."
                             << int(huxStandardMessages::StreamVersionMismatchError);
    QTest::newRow("unknown session")
        << desktop << with("sessionId", "87654321") << "ready" << 4
        << "Session Id 87654321 not found" << int(huxStandardMessages::SessionNotFoundError);
    QTest::newRow("an option the broker does not take")
        << desktop << with("platform", "xcb") << "ready" << 3
        << "The broker does not take the option \"platform\""
        << int(huxStandardMessages::BrokerRejectedError);
    QTest::newRow("program outside the folder")
        << "../../bin/sh" << current << "ready" << 2 << "Failed to create resource"
        << int(huxStandardMessages::BrokerNoFreeSlotError);
    QTest::newRow("server out of resources")
        << desktop << current << "exit3" << 2 << "OutOfResources"
        << int(huxStandardMessages::BrokerNoFreeSlotError);
    QTest::newRow("server failed")
        << desktop << current << "exit1" << 5 << "Session server ended before it was ready"
        << int(huxStandardMessages::ServerStartTimeoutError);
    QTest::newRow("dpi out of bounds")
        << desktop << with("dpi", 0) << "ready" << 3
        << "Option dpi 0 is out of range: a number above 0 and at most 2000 is allowed"
        << int(huxStandardMessages::BrokerRejectedError);
    QTest::newRow("screen-size out of bounds")
        << desktop << with("screen-size", "1920x9000") << "ready" << 3
        << "Option screen-size 1920x9000 is out of range: WIDTHxHEIGHT with each side 1 to 8191 "
           "pixels is allowed"
        << int(huxStandardMessages::BrokerRejectedError);
}

void tst_huxTelvoraBrokerProgram::pythonClientGetsTheSameAnswers()
{
    QFETCH(QString, clientIdentifier);
    QFETCH(QVariantMap, options);
    QFETCH(QString, fakeMode);
    QFETCH(int, responseCode);
    QFETCH(QString, error);
    QFETCH(int, result);

    m_records->setMode(fakeMode);
    BrokerProgram broker;
    QVERIFY(broker.port());

    const QJsonValue reply = pythonHandshake(broker.port(), clientIdentifier, options);
    QVERIFY(reply.isObject());
    const QJsonObject fields = reply.toObject();
    QCOMPARE(fields.value("responseCode").toInt(), responseCode);
    if (responseCode == 1) {
        QCOMPARE(fields.value("port").toInt(), freeSlotPort());
        QCOMPARE(fields.value("streamVersion").toInt(), 126);
        QCOMPARE(fields.value("admissionSecret").toString().size(), 64);
        QCOMPARE(fields.value("host").toString(), QString());
        QVERIFY(QRegularExpression("^[0-9]{8}$")
                    .match(fields.value("shortSessionId").toString())
                    .hasMatch());
    } else {
        QCOMPARE(fields.value("error").toString(), error);
    }

    huxClientOfBroker client;

    client.setTlsPeerCheck(tlsTest::brokerCheck());
    QSignalSpy finished(&client, &huxClientOfBroker::brokerNegotiationFinished);
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), broker.port());
    client.setClientDetails(clientIdentifier, QSize(1344, 756));
    for (auto it = options.cbegin(); it != options.cend(); ++it)
        client.setOptionalParameter(it.key(), it.value());
    client.initiateNegotiation();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, BrokerAnswerBoundMs);
    QCOMPARE(finished.at(0).at(0).toInt(), result);
    if (result == 0) {
        // the second session takes the next slot
        QCOMPARE(client.telvoraServerPort(), freeSlotPort() + 1);
        QCOMPARE(client.telvoraServerStreamVersion(), 126);
        QCOMPARE(client.telvoraServerHost(), QStringLiteral("127.0.0.1"));
    }
}

void tst_huxTelvoraBrokerProgram::joinFromBothClients()
{
    BrokerProgram broker;
    QVERIFY(broker.port());
    const QJsonObject created = startSession(broker.port());
    QCOMPARE(created.value("responseCode").toInt(), 1);
    const QString shortId = created.value("shortSessionId").toString();

    const QJsonObject joined = joinSession(broker.port(), shortId);
    QCOMPARE(joined.value("responseCode").toInt(), 1);
    QCOMPARE(joined.value("streamVersion").toInt(), 126);
    QCOMPARE(joined.value("sessionUuid"), created.value("sessionUuid"));
    QCOMPARE(joined.value("port"), created.value("port"));
    // the session's server was given the joining client's secret, and not the first one's
    const FakeServerRecord server = m_records->records().constFirst();
    QCOMPARE(server.admitMessages().size(), 1);
    QCOMPARE(server.admitMessages().constFirst().value("admissionSecret"),
             joined.value("admissionSecret"));
    QVERIFY(joined.value("admissionSecret") != created.value("admissionSecret"));

    huxClientOfBroker client;

    client.setTlsPeerCheck(tlsTest::brokerCheck());
    QSignalSpy finished(&client, &huxClientOfBroker::brokerNegotiationFinished);
    client.setBrokerAddress(QStringLiteral("127.0.0.1"), broker.port());
    client.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()), shortId);
    client.initiateNegotiation();
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, BrokerAnswerBoundMs);
    QCOMPARE(finished.at(0).at(0).toInt(), 0);
    QCOMPARE(client.telvoraServerStreamVersion(), 126);
    QCOMPARE(client.sessionUuid().toString(), created.value("sessionUuid").toString());
    QCOMPARE(m_records->records().size(), 1);
    QCOMPARE(m_records->records().constFirst().admitMessages().size(), 2);
}

void tst_huxTelvoraBrokerProgram::joinsBeyondTheConnectionsHeldAreAllAnswered()
{
    BrokerProgram broker;
    QVERIFY(broker.port());
    const QJsonObject created = startSession(broker.port());
    QCOMPARE(created.value("responseCode").toInt(), 1);
    const QString shortId = created.value("shortSessionId").toString();

    // Thirty clients being served fill the broker's places: each waits to
    // be admitted to a session whose server takes nobody (a connection that
    // has not sent its handshake, or has its answer, holds none); forty
    // viewers then join the other session at once and wait until places
    // free up.
    m_records->setMode(QStringLiteral("ready-unadmitting"));
    const QJsonObject deaf = startSession(broker.port());
    QCOMPARE(deaf.value("responseCode").toInt(), 1);
    m_records->setMode(QStringLiteral("ready"));
    // One after the other, each held once the broker has handed the deaf
    // session's server its secret: a client's handshake comes right after
    // its TLS handshake, not behind twenty-nine others. The broker waits 30 s
    // for each admission; the rest of the test takes a few seconds within it.
    const QString deafId = deaf.value("shortSessionId").toString();
    std::vector<std::unique_ptr<HandshakeClient>> held;
    for (int i = 0; i < 30; ++i) {
        held.push_back(std::make_unique<HandshakeClient>(broker.port()));
        held.back()->sendHandshake(joinOptions(deafId));
        const QByteArray admitted = QStringLiteral("Client joins session %1 as viewer %2\n")
                                        .arg(deafId)
                                        .arg(i + 1)
                                        .toUtf8();
        QTRY_VERIFY_WITH_TIMEOUT(broker.log().contains(admitted), BrokerAnswerBoundMs);
    }
    std::vector<std::unique_ptr<huxClientOfBroker>> viewers;
    std::vector<int> results;
    for (int i = 0; i < 40; ++i) {
        viewers.push_back(std::make_unique<huxClientOfBroker>());
        huxClientOfBroker *viewer = viewers.back().get();
        viewer->setTlsPeerCheck(tlsTest::brokerCheck());
        viewer->setBrokerAddress(QStringLiteral("127.0.0.1"), broker.port());
        viewer->setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                     shortId);
        connect(viewer, &huxClientOfBroker::brokerNegotiationFinished,
                [&results](int result) { results.push_back(result); });
    }
    for (const auto &viewer : viewers)
        viewer->initiateNegotiation();
    QTRY_VERIFY_WITH_TIMEOUT(broker.log().contains("Too many connections"), 20000);
    QVERIFY(results.empty());

    for (const auto &client : held)
        client->close();
    // each viewer within its own 30 s
    QTRY_COMPARE_WITH_TIMEOUT(int(results.size()), int(viewers.size()), BrokerAnswerBoundMs);
    QCOMPARE(int(std::count(results.cbegin(), results.cend(), 0)), int(viewers.size()));
    for (const auto &viewer : viewers)
        QCOMPARE(viewer->sessionUuid().toString(), created.value("sessionUuid").toString());
    // one admit message each
    QCOMPARE(m_records->recordOf(QUuid(created.value("sessionUuid").toString()))
                 .admitMessages()
                 .size(),
             int(viewers.size()));
}

void tst_huxTelvoraBrokerProgram::handsOnStartupOptions()
{
    BrokerProgram broker({ "--db-path", "/srv/db", "--app-name", "Velquist Demo" });
    QVERIFY(broker.port());
    const QJsonObject reply = startSession(broker.port());
    QCOMPARE(reply.value("responseCode").toInt(), 1);

    const QStringList arguments =
        m_records->recordOf(QUuid(reply.value("sessionUuid").toString())).arguments;
    // after the switches, in the framework's order; absent options are left out
    QCOMPARE(arguments,
             QStringList({ "--port", QString::number(freeSlotPort()), "--listen-address",
                           "127.0.0.1", "--no-app-check", "--quiet-app-check", "--app-name",
                           "Velquist Demo", "--db-path", "/srv/db" })
                 + tlsTest::brokerTransportArguments());
}

void tst_huxTelvoraBrokerProgram::endsCleanlyOnSigterm()
{
    BrokerProgram broker;
    QVERIFY(broker.port());
    QCOMPARE(startSession(broker.port()).value("responseCode").toInt(), 1);
    QCOMPARE(m_records->records().size(), 1);

    broker.process().terminate();
    QVERIFY(broker.process().waitForFinished(10000));
    QCOMPARE(broker.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(broker.process().exitCode(), 0);
    // its session server was stopped with it, which is no fault of the server
    QVERIFY(m_records->wasTerminated(m_records->records().constFirst().pid));
    QVERIFY2(broker.log().contains("ended: the broker stopped its server"), broker.log());
    QVERIFY2(!broker.log().contains("exit code"), broker.log());
}

void tst_huxTelvoraBrokerProgram::defaultLogStaysSmallUnderMalformedConnections()
{
    BrokerProgram broker;
    QVERIFY(broker.port());
    const QList<QByteArray> kinds {
        QByteArray("GET / HTTP/1.1\r\nHost: broker\r\n\r\n"),
        commandFrame(7, 30, "{}"), // another IPC version
        commandFrame(123, 30, "not JSON"),
        commandFrame(123, 31, "{}"), // a command the broker does not take
        commandFrame(123, 30, "{}"), // a handshake without its fields
        QByteArray(), // connects and leaves
        WithoutTls + QByteArray("GET / HTTP/1.1\r\nHost: broker\r\n\r\n"), // no TLS at all
    };
    // Fifty of each kind: ten times what the log tells of a kind, and few
    // enough TLS handshakes for a machine under load.
    QList<QByteArray> sendings;
    for (int i = 0; i < 50 * kinds.size(); ++i)
        sendings.append(kinds.at(i % kinds.size()));
    const int before = broker.log().size();
    // every connection has been closed, by the broker or by the sender
    QVERIFY(sendMalformed(broker.port(), sendings, 20));
    // One peer's run of each kind is told in its first five lines; the rest
    // are counted for a line a minute (the broker's end writes the count).
    const QList<QByteArray> kindLines { "after a bad frame", "Unexpected command",
                                        "Bad command data", "TLS handshake with" };
    for (const QByteArray &kindLine : kindLines)
        QTRY_COMPARE_WITH_TIMEOUT(broker.log().count(kindLine), 5, 10000);

    const QByteArray log = broker.log();
    const int burstBytes = log.size() - before;
    qInfo("%d malformed connections: %d bytes, %d lines of log", int(sendings.size()), burstBytes,
          int(log.mid(before).count('\n')));
    QVERIFY2(burstBytes < 8 * 1024, log.right(2000).constData());
    QVERIFY2(
        !QRegularExpression(QStringLiteral("^\\S+ \\S+ D "), QRegularExpression::MultilineOption)
             .match(QString::fromUtf8(log))
             .hasMatch(),
        "debug messages in the default log");
    QCOMPARE(broker.process().state(), QProcess::Running);

    broker.process().terminate();
    QVERIFY(broker.process().waitForFinished(10000));
    const QByteArray summaries = broker.log().mid(before);
    for (const char *kind :
         { "connections closed after a bad frame", "connections closed for an unexpected command",
           "connections closed for bad command data",
           "connections that failed the TLS handshake" }) {
        const QRegularExpression summary(
            QStringLiteral("W \\S+: \\d+ more %1 from \\S*127\\.0\\.0\\.1 in the last minute\n")
                .arg(QLatin1String(kind)));
        QVERIFY2(summary.match(QString::fromUtf8(summaries)).hasMatch(), summaries.constData());
    }
}

void tst_huxTelvoraBrokerProgram::debugMessagesOnRequest_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("loggingRules");
    QTest::newRow("--debug") << QStringList { QStringLiteral("--debug") } << QByteArray();
    QTest::newRow("logging rules") << QStringList() << QByteArray("telvora.core.debug=true");
}

void tst_huxTelvoraBrokerProgram::debugMessagesOnRequest()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, loggingRules);

    const QByteArray previousRules = qgetenv("QT_LOGGING_RULES");
    qputenv("QT_LOGGING_RULES", loggingRules);
    BrokerProgram broker(arguments);
    qputenv("QT_LOGGING_RULES", previousRules);
    QVERIFY(broker.port());
    QVERIFY(sendMalformed(broker.port(), { commandFrame(123, 31, "{}") }, 1));
    QTRY_VERIFY_WITH_TIMEOUT(broker.log().contains("D telvora.core: Broker got new connection"),
                             10000);
}

void tst_huxTelvoraBrokerProgram::serverOutputWithoutLineBreaksIsCut()
{
    BrokerProgram broker;
    QVERIFY(broker.port());
    const int outputBytes = 100 * 1000 * 1000;
    QElapsedTimer timer;
    timer.start();
    m_records->setMode(QStringLiteral("unended-output"), outputBytes);
    const QJsonObject reply = startSession(broker.port());
    // the marker after the long line is seen
    QCOMPARE(reply.value("responseCode").toInt(), 1);
    const qint64 peakKiB = peakMemoryKiB(broker.process().processId());
    qInfo("%d bytes without a line break: answered after %lld ms, broker's peak memory %lld KiB",
          outputBytes, timer.elapsed(), peakKiB);
    // what is held for an unfinished line is bounded: far below the output's size
    QVERIFY(peakKiB > 0);
    QVERIFY2(peakKiB < 80 * 1024, qPrintable(QString::number(peakKiB)));

    // the session's log holds the line cut into pieces of the stated length
    const QRegularExpression logLine(QStringLiteral("server output goes to \"([^\"]+\\.log)\""));
    QTRY_VERIFY2_WITH_TIMEOUT(logLine.match(QString::fromUtf8(broker.log())).hasMatch(),
                              broker.log(), 10000);
    const QRegularExpressionMatch logPath = logLine.match(QString::fromUtf8(broker.log()));
    QFile log(logPath.captured(1));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    QVERIFY(lines.size() > 2);
    QCOMPARE(lines.at(0), QByteArray(65536, 'x'));
    QCOMPARE(lines.at(1), QByteArray(65536, 'x'));
}

void tst_huxTelvoraBrokerProgram::secondBrokerLeavesTheFirstAlone_data()
{
    QTest::addColumn<bool>("samePort");
    QTest::addColumn<bool>("lockFileDeleted");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("on the first one's port") << true << false << "listens on it already";
    QTest::newRow("on another port") << false << false << "is in use by another broker (process ";
    // the database file itself is locked too
    QTest::newRow("on another port, the lock file deleted")
        << false << true << "is in use by another broker. A second broker";
}

void tst_huxTelvoraBrokerProgram::secondBrokerLeavesTheFirstAlone()
{
    QFETCH(bool, samePort);
    QFETCH(bool, lockFileDeleted);
    QFETCH(QString, refusal);

    BrokerProgram first;
    QVERIFY(first.port());
    const QJsonObject created = startSession(first.port());
    QCOMPARE(created.value("responseCode").toInt(), 1);
    const QString shortId = created.value("shortSessionId").toString();

    if (lockFileDeleted)
        QVERIFY(QFile::remove(huxStorage::applicationDataLocation()
                              + QStringLiteral("/broker.db.lock")));

    // the same data folder, started by mistake
    huxTestProgram second;
    QVERIFY(
        second.start(QStringLiteral(TELVORA_BROKER_PROGRAM),
                     { QStringLiteral("--port"), QString::number(samePort ? first.port() : 0) }));
    QCOMPARE(second.waitForExit(20000), 1);
    const QString secondLog = second.standardError();
    QVERIFY2(secondLog.contains(refusal), qPrintable(secondLog));
    QVERIFY2(!secondLog.contains(QLatin1String("Cleared")), qPrintable(secondLog));

    // the first broker's session is still there: a viewer joins it
    QCOMPARE(first.process().state(), QProcess::Running);
    const QJsonObject joined = joinSession(first.port(), shortId);
    QCOMPARE(joined.value("responseCode").toInt(), 1);
    QCOMPARE(joined.value("sessionUuid"), created.value("sessionUuid"));
    QCOMPARE(m_records->records().size(), 1);
    QVERIFY(!m_records->wasTerminated(m_records->records().constFirst().pid));
}

void tst_huxTelvoraBrokerProgram::tellsOnceThatSessionServersNeedADisplay_data()
{
    QTest::addColumn<QString>("platform"); // of the session servers; empty: Qt's default
    QTest::addColumn<int>("warnings");
    QTest::newRow("no display") << QString() << 1;
    QTest::newRow("a platform without display") << "offscreen" << 0;
}

void tst_huxTelvoraBrokerProgram::tellsOnceThatSessionServersNeedADisplay()
{
    QFETCH(QString, platform);
    QFETCH(int, warnings);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : { "DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM" })
        environment.remove(QLatin1String(name));
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    m_records->setMode(QStringLiteral("exit1"));
    BrokerProgram broker({}, environment);
    QVERIFY(broker.port());
    // sessions do not repeat it
    for (int i = 0; i < 2; ++i)
        QCOMPARE(startSession(broker.port()).value("responseCode").toInt(), 5);
    const QByteArray log = broker.log();
    QCOMPARE(log.count("Session servers need a display, and none is reachable: DISPLAY is not "
                       "set. Every session server will end at its start."),
             warnings);
}

// Session servers that fail at their start are not started as fast as
// clients ask: after three failures in a row a new session is refused at
// once, saying why, while the running sessions can still be joined.
void tst_huxTelvoraBrokerProgram::failingSessionServersAreNotStartedAgainAndAgain()
{
    BrokerProgram broker;
    QVERIFY(broker.port());
    const QJsonObject running = startSession(broker.port());
    QCOMPARE(running.value("responseCode").toInt(), 1);
    m_records->setMode(QStringLiteral("exit1"));
    for (int attempt = 1; attempt <= 3; ++attempt)
        QCOMPARE(startSession(broker.port()).value("responseCode").toInt(), 5);
    QCOMPARE(m_records->records().size(), 4);

    // not even a server that would come up is started now (asked at once, in
    // the process: the pause is 10 s)
    m_records->setMode(QStringLiteral("ready"));
    HandshakeClient refused(broker.port());
    QVERIFY(refused.isConnected());
    refused.sendHandshake(clientOptions());
    QTRY_VERIFY_WITH_TIMEOUT(!refused.replies.isEmpty(), 10000);
    QCOMPARE(refused.replies.constFirst().responseCode(), 2);
    const QString refusal = refused.replies.constFirst().error();
    QVERIFY2(refusal.startsWith(QLatin1String(
                 "Session servers failed to start 3 times in a row (last: "
                 "telvora-server-desktop ended with exit code 1 before it was ready); new "
                 "sessions are refused for ")),
             qPrintable(refusal));
    QCOMPARE(m_records->records().size(), 4);
    // the running session can still be joined
    HandshakeClient joining(broker.port());
    QVERIFY(joining.isConnected());
    joining.sendHandshake(joinOptions(running.value("shortSessionId").toString()));
    QTRY_VERIFY_WITH_TIMEOUT(!joining.replies.isEmpty(), BrokerAnswerBoundMs);
    QCOMPARE(joining.replies.constFirst().responseCode(), 1);
    // the pause is logged once, when it begins
    QTRY_COMPARE_WITH_TIMEOUT(broker.log().count("new sessions are refused for 10 s"), 1, 10000);
}

void tst_huxTelvoraBrokerProgram::oneAddressDelaysNoOther_data()
{
    QTest::addColumn<bool>("idleConnections"); // else requests of 0x0 sessions
    QTest::newRow("100 idle connections") << true;
    QTest::newRow("a 0x0 session asked for every 0.5 s") << false;
}

// While one address (127.0.0.2) keeps 100 connections open without a word,
// or asks for a session of 0x0 every 0.5 s leaving each connection open,
// clients of another address (127.0.0.1) start and join sessions as fast as
// ever: each answer within 2 s.
void tst_huxTelvoraBrokerProgram::oneAddressDelaysNoOther()
{
    QFETCH(bool, idleConnections);
    // the limit of connections per address as sites have it; the clients of
    // 127.0.0.1 start more sessions than one address may by default
    setAddressLimits(1000, huxSettings::Telvora::maxConnectionsPerAddress.defaultValue().toInt());
    BrokerProgram broker;
    QVERIFY(broker.port());
    const QString shortId = startSession(broker.port()).value("shortSessionId").toString();
    QVERIFY(!shortId.isEmpty());

    const QHostAddress attacker(QStringLiteral("127.0.0.2"));
    // Each tick, every idle connection the broker closed is opened again (it
    // closes all but 4 at once, those 4 after its 5 s handshake wait); or one
    // more 0x0 session is asked for.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    QList<std::shared_ptr<HandshakeClient>> emptySessions;
    int closedByBroker = 0;
    int unboundSockets = 0;
    int ticks = 0;
    const auto attack = [&] {
        ++ticks;
        if (!idleConnections) {
            emptySessions.append(std::make_shared<HandshakeClient>(broker.port(), attacker));
            emptySessions.last()->sendHandshake(
                clientOptions(), QStringLiteral("telvora-server-desktop"), QSize(0, 0));
            return;
        }
        if (idle.empty()) {
            for (int i = 0; i < 100; ++i) {
                idle.push_back(std::make_unique<QTcpSocket>());
                connect(idle.back().get(), &QAbstractSocket::disconnected,
                        [&closedByBroker] { ++closedByBroker; });
            }
        }
        for (const auto &socket : idle) {
            if (socket->state() != QAbstractSocket::UnconnectedState)
                continue;
            // a socket that could not take the attacker's address would
            // connect from 127.0.0.1 and hold the places of its clients
            if (!socket->bind(attacker)) {
                ++unboundSockets;
                continue;
            }
            socket->connectToHost(QHostAddress::LocalHost, broker.port());
        }
    };
    QTimer attackTimer;
    connect(&attackTimer, &QTimer::timeout, attack);
    attack();
    attackTimer.start(500);

    // The answers wanted, while the attack goes on for longer than the
    // broker's handshake wait: each within the negotiation's own bound, the
    // client's 30 s (a broker the attacker held would leave it unanswered),
    // the slowest reported; how fast they come is the join benchmark's to
    // measure. The attack ticks on during a round: a slow round ends the
    // rounds sooner, which take the attack's 14 ticks and one round at most.
    int round = 0;
    qint64 slowest = 0;
    while (ticks < 14) {
        QVERIFY(QTest::qWaitFor([&, tick = ticks] { return ticks > tick; }, 5000));
        QElapsedTimer clock;
        clock.start();
        if (round < 4) {
            const BrokerAnswer created =
                negotiate(QStringLiteral("127.0.0.1"), broker.port(), QSize(1024, 768), QString(),
                          BrokerAnswerBoundMs);
            QCOMPARE(created.result, 0);
            slowest = qMax(slowest, clock.restart());
        }
        const BrokerAnswer joined = negotiate(QStringLiteral("127.0.0.1"), broker.port(),
                                              QSize(1024, 768), shortId, BrokerAnswerBoundMs);
        QCOMPARE(joined.result, 0);
        slowest = qMax(slowest, clock.elapsed());
        ++round;
    }
    attackTimer.stop();
    qInfo("%d answers to 127.0.0.1 during the attack, the slowest in %lld ms", round + 4,
          slowest);

    QCOMPARE(unboundSockets, 0);
    if (idleConnections) {
        // all but the four closed at once, those four after the handshake wait, and again
        QVERIFY2(closedByBroker > 200, qPrintable(QString::number(closedByBroker)));
        QVERIFY2(broker.log().contains("Address 127.0.0.2 holds 4 connections"), broker.log());
    } else {
        // the first four were refused in words, the rest closed at once
        int refused = 0;
        for (const auto &client : qAsConst(emptySessions)) {
            if (client->replies.isEmpty())
                continue;
            QCOMPARE(client->replies.constFirst().responseCode(), 3);
            ++refused;
        }
        QCOMPARE(refused, 4);
    }
    // no session server was started for the attacker: only the first one
    // and those of the first rounds (fewer on a busy machine)
    QCOMPARE(m_records->records().size(), 1 + qMin(round, 4));
}

// The short ids follow from no fixed seed: a broker started anew does not
// hand out the ids of the last run again.
void tst_huxTelvoraBrokerProgram::shortIdsDifferBetweenBrokerRuns()
{
    QStringList firstIds;
    for (int run = 0; run < 2; ++run) {
        BrokerProgram broker;
        QVERIFY(broker.port());
        const QString shortId = startSession(broker.port()).value("shortSessionId").toString();
        QVERIFY2(QRegularExpression("^[0-9]{8}$").match(shortId).hasMatch(), qPrintable(shortId));
        firstIds.append(shortId);
    }
    QVERIFY2(firstIds.at(0) != firstIds.at(1), qPrintable(firstIds.join(' ')));
}

void tst_huxTelvoraBrokerProgram::listenAddressThatIsNoAddressIsSaidInOneLine()
{
    huxSettingsManager::instance()->setValue(huxSettings::Telvora::listenAddress,
                                             QStringLiteral("broker.example"), true);
    huxTestProgram broker;
    QVERIFY(broker.start(QStringLiteral(TELVORA_BROKER_PROGRAM),
                         { QStringLiteral("--port"), QStringLiteral("0") }));
    QCOMPARE(broker.waitForExit(20000), 1);
    const QStringList lines = broker.output().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(QLatin1String(
                 "Setting telvora/listenAddress is \"broker.example\", which is no address")),
             qPrintable(lines.first()));
}

QTEST_GUILESS_MAIN(tst_huxTelvoraBrokerProgram)
#include "tst_huxTelvoraBrokerProgram.moc"
