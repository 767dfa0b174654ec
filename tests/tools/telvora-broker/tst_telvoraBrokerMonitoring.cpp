// The telvora-broker program's monitoring endpoint, asked as an
// administrator's tools ask it: curl for /healthz and /metrics (the text
// checked by promtool), a Prometheus server of the test's own that scrapes
// it, peers that send too much, too slowly or too often (the broker's
// clients served meanwhile), and a session directory that stops answering.

#include "brokerRun.h"
#include "brokerTestSupport.h"
#include "huxStandardMessages.h"
#include "postgresTestServer.h"
#include "testPorts.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

using namespace testSupport;

namespace {

// one HTTP answer on loopback on a busy machine, ten times over
constexpr int HttpBoundMs = 30000;
// the broker's fixed bounds of a monitoring peer
constexpr int ReadDeadlineMs = 5000;
constexpr int MaxMonitoringConnections = 16;
// Prometheus starts, scrapes every second and answers a query: on a busy machine
constexpr int ScrapeBoundMs = 120000;
// a broker client's answer that needs no session server
constexpr int BrokerAnswerMs = 20000;
const QSize SessionSize(640, 480);
const QString UnknownShortId = QStringLiteral("00000001");
const QByteArray NotFoundSeries("telvora_broker_refusals_total{code=\"session_not_found\"}");

struct HttpAnswer
{
    int status = 0; // 0: no answer
    QByteArray contentType;
    QByteArray body;
};

// curl's answer to a request of the path; extra goes to curl before the URL
HttpAnswer curl(quint16 port, const QString &path, const QStringList &extra = {})
{
    QProcess process;
    process.start(
        QStringLiteral("curl"),
        QStringList { QStringLiteral("-sS"), QStringLiteral("--max-time"),
                      QString::number(HttpBoundMs / 1000), QStringLiteral("-w"),
                      QStringLiteral("\n%{http_code} %{content_type}") }
            + extra + QStringList { QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path) });
    HttpAnswer answer;
    if (!process.waitForFinished(HttpBoundMs + 5000)) {
        process.kill();
        process.waitForFinished(5000);
        return answer;
    }
    const QByteArray output = process.readAllStandardOutput();
    const int lastLine = output.lastIndexOf('\n');
    const QList<QByteArray> trailer = output.mid(lastLine + 1).split(' ');
    answer.status = trailer.value(0).toInt();
    answer.contentType = trailer.mid(1).join(' ');
    answer.body = output.left(lastLine);
    return answer;
}

// The value of one series of the exposition, from the line that starts with
// it; NaN when it has none.
double seriesValue(const QByteArray &exposition, const QByteArray &series)
{
    for (const QByteArray &line : exposition.split('\n')) {
        if (line.startsWith(series + ' '))
            return line.mid(series.size() + 1).toDouble();
    }
    return qQNaN();
}

// What promtool (Prometheus's own tool) finds wrong with the exposition text;
// empty when nothing.
QString promtoolProblems(const QByteArray &exposition)
{
    QProcess promtool;
    promtool.start(QStringLiteral("promtool"),
                   { QStringLiteral("check"), QStringLiteral("metrics") });
    if (!promtool.waitForStarted(HttpBoundMs))
        return QStringLiteral("promtool did not start");
    promtool.write(exposition);
    promtool.closeWriteChannel();
    if (!promtool.waitForFinished(HttpBoundMs)) {
        promtool.kill();
        promtool.waitForFinished(5000);
        return QStringLiteral("promtool did not end");
    }
    const QString said =
        QString::fromUtf8(promtool.readAllStandardOutput() + promtool.readAllStandardError())
            .trimmed();
    if (promtool.exitStatus() != QProcess::NormalExit || promtool.exitCode() != 0)
        return said.isEmpty() ? QStringLiteral("promtool failed") : said;
    return said;
}

brokerTest::BrokerAnswer askForUnknownSession(brokerRun &broker)
{
    return brokerTest::negotiate(QStringLiteral("127.0.0.1"), broker.port(), SessionSize,
                                 UnknownShortId, BrokerAnswerMs, broker.peerCheck());
}

} // namespace

class tst_telvoraBrokerMonitoring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void healthAndMetrics();
    void settingsThatAreNoAddressOrPortEndTheBroker_data();
    void settingsThatAreNoAddressOrPortEndTheBroker();
    void abusivePeersAreRefusedWithoutHurtingTheBroker();
    void prometheusScrapesTheBrokersValues();
    void healthFailsWhileTheDirectoryDoesNotAnswer();

private:
    // a broker with its monitoring endpoint on a free port of 127.0.0.1
    bool startBroker(brokerRun &broker);
    quint16 m_monitoringPort = 0;
    std::unique_ptr<brokerRun> m_broker;
};

void tst_telvoraBrokerMonitoring::initTestCase()
{
    for (const QString &tool :
         { QStringLiteral("curl"), QStringLiteral("prometheus"), QStringLiteral("promtool") }) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed (scripts/install-deps)")));
    }
}

void tst_telvoraBrokerMonitoring::cleanup()
{
    if (QTest::currentTestFailed() && m_broker)
        qInfo().noquote() << "The broker logged:\n" << m_broker->output();
    m_broker.reset();
}

bool tst_telvoraBrokerMonitoring::startBroker(brokerRun &broker)
{
    broker.setSetting(QStringLiteral("telvora/monitoringPort"), QStringLiteral("0"));
    const quint16 firstPort = unusedPorts(2);
    if (!firstPort || !broker.start(firstPort, 2))
        return false;
    const QRegularExpressionMatch endpoint = broker.waitForLine(
        QRegularExpression(QStringLiteral("Monitoring endpoint on http://127\\.0\\.0\\.1:(\\d+) ")),
        0);
    m_monitoringPort = endpoint.captured(1).toUShort();
    return m_monitoringPort != 0;
}

void tst_telvoraBrokerMonitoring::healthAndMetrics()
{
    m_broker = std::make_unique<brokerRun>();
    QVERIFY(startBroker(*m_broker));

    const HttpAnswer health = curl(m_monitoringPort, QStringLiteral("/healthz"));
    QCOMPARE(health.status, 200);
    QCOMPARE(health.body, QByteArray("ok\n"));
    QVERIFY(health.contentType.startsWith("text/plain"));
    // HEAD: what GET would say, without the body
    const HttpAnswer head = curl(m_monitoringPort, QStringLiteral("/healthz"), { "--head" });
    QCOMPARE(head.status, 200);
    QVERIFY2(head.body.contains("Content-Length: 3"), head.body.constData());

    const HttpAnswer before = curl(m_monitoringPort, QStringLiteral("/metrics"));
    QCOMPARE(before.status, 200);
    QCOMPARE(before.contentType, QByteArray("text/plain; version=0.0.4; charset=utf-8"));
    const QString problems = promtoolProblems(before.body);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QCOMPARE(seriesValue(before.body, NotFoundSeries), 0.0);
    QCOMPARE(seriesValue(before.body, "telvora_broker_directory_up"), 1.0);
    QCOMPARE(seriesValue(before.body, "telvora_broker_sessions_running"), 0.0);
    QVERIFY(seriesValue(before.body, "telvora_broker_directory_statement_duration_seconds_count")
            > 0);

    // a join of a session that does not exist is counted by its code
    const brokerTest::BrokerAnswer refused = askForUnknownSession(*m_broker);
    QCOMPARE(refused.result, int(huxStandardMessages::SessionNotFoundError));
    const HttpAnswer after = curl(m_monitoringPort, QStringLiteral("/metrics"));
    QCOMPARE(after.status, 200);
    QCOMPARE(seriesValue(after.body, NotFoundSeries), 1.0);
    // nothing the client sent labels a series: the labels are the code's and the buckets'
    QVERIFY(!QString::fromUtf8(after.body)
                 .contains(QRegularExpression(QStringLiteral("\\{(?!code=\"[a-z_]+\"\\}|le=)"))));

    const HttpAnswer missing = curl(m_monitoringPort, QStringLiteral("/nothing"));
    QCOMPARE(missing.status, 404);
    const HttpAnswer posted =
        curl(m_monitoringPort, QStringLiteral("/metrics"), { "-X", "POST", "--data", "x" });
    QCOMPARE(posted.status, 405);
}

void tst_telvoraBrokerMonitoring::settingsThatAreNoAddressOrPortEndTheBroker_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");
    QTest::newRow("address that is a name")
        << "telvora/monitoringAddress"
        << "localhost"
        << "Setting telvora/monitoringAddress is \"localhost\", which is no address";
    QTest::newRow("port that is no port") << "telvora/monitoringPort"
                                          << "99999"
                                          << "Setting telvora/monitoringPort is \"99999\", "
                                             "which is no port";
}

void tst_telvoraBrokerMonitoring::settingsThatAreNoAddressOrPortEndTheBroker()
{
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(QString, line);
    m_broker = std::make_unique<brokerRun>();
    m_broker->setSetting(QStringLiteral("telvora/monitoringPort"), QStringLiteral("0"));
    m_broker->setSetting(setting, value);
    QVERIFY(m_broker->launch(unusedPorts(2), 2));
    QCOMPARE(m_broker->waitForExit(HttpBoundMs), 1);
    QVERIFY2(m_broker->output().contains(line), qPrintable(m_broker->output()));
}

void tst_telvoraBrokerMonitoring::abusivePeersAreRefusedWithoutHurtingTheBroker()
{
    m_broker = std::make_unique<brokerRun>();
    QVERIFY(startBroker(*m_broker));

    // a head of 8 KB
    const HttpAnswer large = curl(m_monitoringPort, QStringLiteral("/healthz"),
                                  { "-H", QStringLiteral("X-Filler: %1").arg(QString(8000, 'x')) });
    QCOMPARE(large.status, 431);

    // what a peer sends reaches no log line: a path with terminal controls
    {
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, m_monitoringPort);
        QVERIFY(peer.waitForConnected(HttpBoundMs));
        peer.write("GET /\x1b[2Jpeer-text HTTP/1.1\r\n\r\n");
        QVERIFY(peer.waitForDisconnected(HttpBoundMs));
        QVERIFY(peer.readAll().startsWith("HTTP/1.1 400 "));
    }

    // Idle peers take every monitoring place; those beyond are closed at
    // once, before any read deadline could have passed, and the broker's
    // clients are served meanwhile.
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < MaxMonitoringConnections + 4; ++i) {
        idle.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket &socket = *idle.back();
        QElapsedTimer sinceConnect;
        sinceConnect.start();
        socket.connectToHost(QHostAddress::LocalHost, m_monitoringPort);
        QVERIFY(socket.waitForConnected(HttpBoundMs));
        if (i < MaxMonitoringConnections)
            continue;
        QVERIFY(socket.state() == QAbstractSocket::UnconnectedState
                || socket.waitForDisconnected(HttpBoundMs));
        QVERIFY2(sinceConnect.elapsed() < ReadDeadlineMs * 9 / 10,
                 qPrintable(QStringLiteral("a connection beyond the cap closed after %1 ms")
                                .arg(sinceConnect.elapsed())));
    }
    const brokerTest::BrokerAnswer served = askForUnknownSession(*m_broker);
    QCOMPARE(served.result, int(huxStandardMessages::SessionNotFoundError));
    // the held ones go at their read deadline
    for (const auto &socket : idle)
        QVERIFY(socket->state() == QAbstractSocket::UnconnectedState
                || socket->waitForDisconnected(HttpBoundMs));

    // A peer that sends a byte every half second is dropped at the read
    // deadline, counted from its connect.
    QTcpSocket slow;
    slow.connectToHost(QHostAddress::LocalHost, m_monitoringPort);
    QVERIFY(slow.waitForConnected(HttpBoundMs));
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer bound(ReadDeadlineMs * 10);
    while (slow.state() != QAbstractSocket::UnconnectedState && !bound.hasExpired()) {
        slow.write("x");
        slow.waitForDisconnected(500);
    }
    QCOMPARE(slow.state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(clock.elapsed() >= ReadDeadlineMs * 9 / 10,
             qPrintable(QString::number(clock.elapsed())));

    // the endpoint and the broker serve on
    QCOMPARE(curl(m_monitoringPort, QStringLiteral("/healthz")).status, 200);
    QCOMPARE(askForUnknownSession(*m_broker).result,
             int(huxStandardMessages::SessionNotFoundError));
    const QString log = m_broker->output();
    QVERIFY2(!log.contains(QLatin1String("peer-text")) && !log.contains(QLatin1Char('\x1b'))
                 && !log.contains(QLatin1String("X-Filler")),
             qPrintable(log));
}

void tst_telvoraBrokerMonitoring::prometheusScrapesTheBrokersValues()
{
    m_broker = std::make_unique<brokerRun>();
    QVERIFY(startBroker(*m_broker));
    QCOMPARE(askForUnknownSession(*m_broker).result,
             int(huxStandardMessages::SessionNotFoundError));
    QCOMPARE(askForUnknownSession(*m_broker).result,
             int(huxStandardMessages::SessionNotFoundError));
    const double own =
        seriesValue(curl(m_monitoringPort, QStringLiteral("/metrics")).body, NotFoundSeries);
    QCOMPARE(own, 2.0);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString configPath = folder.filePath(QStringLiteral("prometheus.yml"));
    QFile config(configPath);
    QVERIFY(config.open(QIODevice::WriteOnly));
    const QByteArray yaml = QStringLiteral("global:\n"
                                           "  scrape_interval: 1s\n"
                                           "  scrape_timeout: 1s\n"
                                           "scrape_configs:\n"
                                           "  - job_name: telvora-broker\n"
                                           "    static_configs:\n"
                                           "      - targets: ['127.0.0.1:%1']\n")
                                .arg(m_monitoringPort)
                                .toUtf8();
    QCOMPARE(config.write(yaml), qint64(yaml.size()));
    QVERIFY(config.flush());
    config.close();
    const quint16 webPort = unusedPort();
    QVERIFY(webPort);
    huxTestProgram prometheus;
    QVERIFY(prometheus.start(
        QStringLiteral("prometheus"),
        { QStringLiteral("--config.file=%1").arg(configPath),
          QStringLiteral("--storage.tsdb.path=%1").arg(folder.filePath(QStringLiteral("data"))),
          QStringLiteral("--web.listen-address=127.0.0.1:%1").arg(webPort) }));

    // asks the query until it has a value, within the bound
    const auto queried = [webPort](const QString &query, const QDeadlineTimer &deadline) {
        while (!deadline.hasExpired()) {
            QProcess process;
            process.start(QStringLiteral("curl"),
                          { QStringLiteral("-sS"), QStringLiteral("--max-time"),
                            QStringLiteral("5"), QStringLiteral("-G"),
                            QStringLiteral("--data-urlencode"), QStringLiteral("query=") + query,
                            QStringLiteral("http://127.0.0.1:%1/api/v1/query").arg(webPort) });
            if (process.waitForFinished(10000)) {
                const QJsonArray result = QJsonDocument::fromJson(process.readAllStandardOutput())
                                              .object()
                                              .value(QStringLiteral("data"))
                                              .toObject()
                                              .value(QStringLiteral("result"))
                                              .toArray();
                if (!result.isEmpty())
                    return result.first()
                        .toObject()
                        .value(QStringLiteral("value"))
                        .toArray()
                        .at(1)
                        .toString();
            }
            QTest::qWait(500);
        }
        return QString();
    };
    const QDeadlineTimer deadline(ScrapeBoundMs);
    const QString up = queried(QStringLiteral("up{job=\"telvora-broker\"} == 1"), deadline);
    QVERIFY2(up == QLatin1String("1"), qPrintable(prometheus.output()));
    const QString scraped = queried(
        QStringLiteral("telvora_broker_refusals_total{code=\"session_not_found\"}"), deadline);
    QCOMPARE(scraped.toDouble(), own);
    prometheus.terminate();
}

void tst_telvoraBrokerMonitoring::healthFailsWhileTheDirectoryDoesNotAnswer()
{
    const QString missing = postgresTestServer::missingReason();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    postgresTestServer postgres;
    QVERIFY2(postgres.start(), qPrintable(postgres.error()));
    const QString password = QStringLiteral("s3cret-of-the-monitoring-test");
    QVERIFY(
        postgres.createDatabase(QStringLiteral("telvora"), QStringLiteral("telvora"), password));
    QTemporaryDir secrets;
    QVERIFY(secrets.isValid());
    const QString passwordFile = secrets.filePath(QStringLiteral("directory.password"));
    {
        QFile file(passwordFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write(password.toUtf8() + '\n') > 0);
        QVERIFY(file.flush());
        file.close();
        QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    m_broker = std::make_unique<brokerRun>();
    const auto set = [this](const char *key, const QVariant &value) {
        m_broker->setSetting(QStringLiteral("telvora/") + QLatin1String(key), value);
    };
    set("sessionDirectoryEngine", QStringLiteral("postgresql"));
    set("sessionDirectoryHosts", QStringLiteral("127.0.0.1"));
    set("sessionDirectoryPort", postgres.port());
    set("sessionDirectoryPasswordFile", passwordFile);
    set("brokerName", QStringLiteral("monitored"));
    set("sessionServerAddress", QStringLiteral("127.0.0.1"));
    set("sessionServerAddressMayBeLoopback", true);
    QVERIFY(startBroker(*m_broker));
    QCOMPARE(curl(m_monitoringPort, QStringLiteral("/healthz")).status, 200);

    // a paused server answers nothing: the health check's statement misses its deadline
    QVERIFY2(postgres.pause(), qPrintable(postgres.error()));
    auto resume = qScopeGuard([&postgres] { postgres.resume(); });
    QElapsedTimer clock;
    clock.start();
    const HttpAnswer down = curl(m_monitoringPort, QStringLiteral("/healthz"));
    QCOMPARE(down.status, 503);
    QVERIFY2(down.body.startsWith("session directory ") && down.body.count('\n') == 1,
             down.body.constData());
    // answered at the statement's deadline (4 s), never held until curl gives up
    QVERIFY2(clock.elapsed() < HttpBoundMs, qPrintable(QString::number(clock.elapsed())));
    const HttpAnswer metrics = curl(m_monitoringPort, QStringLiteral("/metrics"));
    QCOMPARE(metrics.status, 200);
    QCOMPARE(seriesValue(metrics.body, "telvora_broker_directory_up"), 0.0);

    QVERIFY2(postgres.resume(), qPrintable(postgres.error()));
    resume.dismiss();
    // back once the broker's reconnection answers (every 2 to 10 s)
    const QDeadlineTimer back(ScrapeBoundMs);
    int status = 0;
    while (status != 200 && !back.hasExpired()) {
        status = curl(m_monitoringPort, QStringLiteral("/healthz")).status;
        if (status != 200)
            QTest::qWait(500);
    }
    QCOMPARE(status, 200);
    QCOMPARE(seriesValue(curl(m_monitoringPort, QStringLiteral("/metrics")).body,
                         "telvora_broker_directory_up"),
             1.0);
}

QTEST_MAIN(tst_telvoraBrokerMonitoring)
#include "tst_telvoraBrokerMonitoring.moc"
