// Joins through a shared session directory against joins through the SQLite
// file of one host, each among the rows of 400 other sessions, in the same run: telvora-broker
// programs with their demo session servers, one of them on SQLite, two (as on 127.0.0.2 and
// 127.0.0.3) on a PostgreSQL server of the bench's own, reached as a site reaches it: over TLS,
// its certificate checked (verify-full) against the bench's CA. Each engine answers 1,000 joins of
// one running session, one after the other, alternating between engines so that the machine's load
// falls on both alike; then 200 joins are started at once, spread over the two PostgreSQL brokers
// (each joined to a session of its own host's), and every answer must be a success. A join's
// answer waits for the session's server to take the viewer's admission secret, on both engines
// alike. Prints p50 and p99 of the time from the client's start to the broker's answer, and the
// ratio of the shared directory's to SQLite's.
//
// Clients reach the brokers over TLS, as every client does: each broker shows the self-signed
// certificate it made at its first start, and its clients are pinned to the fingerprint it logs
// (brokerRun::peerCheck()). Every join is a new client with a new connection, so its time holds a
// whole TLS handshake with the broker: nothing is resumed (no TLS session outlives its socket), as
// for a viewer whose program starts anew.

#include "brokerRun.h"
#include "huxBenchRatioReporter.h"
#include "huxClientOfBroker.h"
#include "huxTestProgram.h"
#include "postgresTestServer.h"
#include "testPorts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace testSupport;

namespace {

constexpr int Joins = 1000;
constexpr int ConcurrentJoins = 200;
// the sessions of a busy site beside the one joined
constexpr int OtherSessions = 400;
constexpr int AnswerMs = 60000;
// the shared directory's join time against SQLite's, at p50 and p99
constexpr double MostRatio = 1.5;
const QSize SessionSize(640, 480);

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    return values.at(size_t(fraction * double(values.size() - 1)));
}

std::unique_ptr<brokerRun> sharedBroker(const postgresTestServer &postgres,
                                        const QString &passwordFile, const QString &name,
                                        const QString &address)
{
    auto broker = std::make_unique<brokerRun>();
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryEngine"),
                       QStringLiteral("postgresql"));
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryHosts"),
                       QStringLiteral("localhost"));
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryPort"), postgres.port());
    broker->setSetting(QStringLiteral("telvora/sessionDirectorySslMode"),
                       QStringLiteral("verify-full"));
    broker->setSetting(QStringLiteral("telvora/sessionDirectorySslRootCertificate"),
                       postgres.caCertificateFile());
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryPasswordFile"), passwordFile);
    broker->setSetting(QStringLiteral("telvora/brokerName"), name);
    broker->setSetting(QStringLiteral("telvora/sessionServerAddress"), address);
    broker->setSetting(QStringLiteral("telvora/sessionServerAddressMayBeLoopback"), true);
    broker->setSetting(QStringLiteral("telvora/listenAddress"), address);
    return broker;
}

bool start(brokerRun &broker)
{
    // the joined sessions' servers see no viewer come: they must not end meanwhile
    broker.setSetting(QStringLiteral("telvora/clientConnectTimeoutMillisec"), 30 * 60000);
    const quint16 firstPort = unusedPorts(2);
    return firstPort && broker.start(firstPort, 2);
}

// A new session through the broker at host and port; its short id, or an empty text.
QString newSession(const QString &host, const brokerRun &broker)
{
    huxClientOfBroker client;
    QSignalSpy finished(&client, &huxClientOfBroker::brokerNegotiationFinished);
    client.setBrokerAddress(host, broker.port());
    client.setTlsPeerCheck(broker.peerCheck());
    client.setClientDetails(QStringLiteral("telvora-server-desktop"), SessionSize);
    client.initiateNegotiation();
    if (!finished.wait(AnswerMs) || finished.at(0).at(0).toInt() != 0)
        return QString();
    return client.sessionIdFromBroker();
}

/*!
 * One join of the session shortId through the broker at host and port,
 * timed from the client's start to its answer. The wait is an event loop
 * that ends with the answer: QTest's waits sleep between their turns, which
 * would be all the figure shows. The client's result, or -1 without an answer.
 */
int timedJoin(const QString &host, const brokerRun &broker, const QString &shortId, double *ms)
{
    huxClientOfBroker client;
    client.setBrokerAddress(host, broker.port());
    client.setTlsPeerCheck(broker.peerCheck());
    client.setClientDetails(QStringLiteral("telvora-server-desktop"), SessionSize);
    client.setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()), shortId);
    QEventLoop loop;
    int result = -1;
    QObject::connect(&client, &huxClientOfBroker::brokerNegotiationFinished, &loop,
                     [&](int finished) {
                         result = finished;
                         loop.quit();
                     });
    QTimer::singleShot(AnswerMs, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    client.initiateNegotiation();
    if (result < 0)
        loop.exec();
    *ms = double(timer.nsecsElapsed()) / 1e6;
    return result;
}

int fail(const QString &why)
{
    std::fprintf(stderr, "%s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    const QString missing = postgresTestServer::missingReason();
    if (!missing.isEmpty())
        return fail(QStringLiteral("skipped: ") + missing);

    postgresTestServer postgres;
    postgres.setTlsEnabled(true);
    if (!postgres.start() || !postgres.createDatabase("telvora", "telvora", "bench-pw"))
        return fail(postgres.error());
    QTemporaryDir secrets;
    const QString passwordFile = secrets.filePath(QStringLiteral("password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly) || file.write("bench-pw\n") != 9)
        return fail(QStringLiteral("cannot write the password file"));
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    brokerRun sqlite;
    auto first = sharedBroker(postgres, passwordFile, "host-a", "127.0.0.2");
    auto second = sharedBroker(postgres, passwordFile, "host-b", "127.0.0.3");
    if (!start(sqlite) || !start(*first) || !start(*second))
        return fail(sqlite.output() + first->output() + second->output());

    // The joined sessions, real ones (a join hands their servers the viewer's
    // secret), among the rows of a busy site: OtherSessions more, in the
    // shared directory half of them the other broker's.
    struct
    {
        QString shortId;
    } local { newSession(QStringLiteral("127.0.0.1"), sqlite) },
        shared { newSession(QStringLiteral("127.0.0.2"), *first) },
        ofSecond { newSession(QStringLiteral("127.0.0.3"), *second) };
    if (local.shortId.isEmpty() || shared.shortId.isEmpty() || ofSecond.shortId.isEmpty())
        return fail(QStringLiteral("no session to join"));
    const QString others = QStringLiteral(
        "INSERT INTO sessions (session_id, short_id, hostname, port, width, height, app_type, "
        "broker) SELECT '{00000000-0000-0000-0000-' || CAST(100000000000 + n AS TEXT) || '}', "
        "CAST(10000000 + n AS TEXT), '%1', 41000 + n, 640, 480, 'telvora-server-desktop', %2 "
        "FROM %3");
    bool inserted = false;
    postgres.psql(
        "telvora",
        QStringLiteral("SET ROLE telvora; ")
            + others.arg(QStringLiteral("127.0.0.2"),
                         QStringLiteral("CASE WHEN n % 2 = 0 THEN 'host-a' ELSE 'host-b' END"),
                         QStringLiteral("generate_series(1, %1) AS g(n)").arg(OtherSessions)),
        &inserted);
    if (!inserted
        || !runTool(QStringLiteral("sqlite3"),
                    { sqlite.dataPath() + QStringLiteral("/broker.db"),
                      QStringLiteral("WITH RECURSIVE g(n) AS (SELECT 1 UNION ALL SELECT n "
                                     "+ 1 FROM g WHERE n < %1) ")
                              .arg(OtherSessions)
                          + others.arg(QString(), QStringLiteral("''"), QStringLiteral("g")) }))
        return fail(QStringLiteral("no session rows"));

    std::vector<double> sqliteMs, postgresMs;
    for (int i = 0; i < Joins; ++i) {
        for (bool onPostgres : { false, true }) {
            double ms = 0;
            const int result = onPostgres
                ? timedJoin(QStringLiteral("127.0.0.2"), *first, shared.shortId, &ms)
                : timedJoin(QStringLiteral("127.0.0.1"), sqlite, local.shortId, &ms);
            if (result != 0)
                return fail(QStringLiteral("join %1 failed with %2").arg(i).arg(result));
            (onPostgres ? postgresMs : sqliteMs).push_back(ms);
        }
    }

    // 200 at once, over both brokers
    std::vector<std::unique_ptr<huxClientOfBroker>> clients;
    int answered = 0;
    int errors = 0;
    QElapsedTimer burst;
    burst.start();
    for (int i = 0; i < ConcurrentJoins; ++i) {
        auto client = std::make_unique<huxClientOfBroker>();
        const bool toFirst = i % 2 == 0;
        const brokerRun &broker = toFirst ? *first : *second;
        client->setBrokerAddress(toFirst ? "127.0.0.2" : "127.0.0.3", broker.port());
        client->setTlsPeerCheck(broker.peerCheck());
        client->setClientDetails(QStringLiteral("telvora-server-desktop"), SessionSize);
        client->setOptionalParameter(QLatin1String(huxClientOfBroker::OPTPARAM_SESSION_ID()),
                                     toFirst ? shared.shortId : ofSecond.shortId);
        QObject::connect(client.get(), &huxClientOfBroker::brokerNegotiationFinished,
                         [&](int result) {
                             ++answered;
                             if (result != 0)
                                 ++errors;
                         });
        clients.push_back(std::move(client));
    }
    for (auto &client : clients)
        client->initiateNegotiation();
    if (!QTest::qWaitFor([&] { return answered == ConcurrentJoins; }, AnswerMs))
        std::fprintf(stderr, "not every join was answered in time\n");

    const double sqliteP50 = percentile(sqliteMs, 0.5), sqliteP99 = percentile(sqliteMs, 0.99);
    const double postgresP50 = percentile(postgresMs, 0.5),
                 postgresP99 = percentile(postgresMs, 0.99);
    std::printf("joins: %d per engine, time to the broker's answer (ms), each with a TLS "
                "handshake, the client pinned to the broker's certificate\n",
                Joins);
    std::printf("  SQLite (one host)      p50 %.2f  p99 %.2f\n", sqliteP50, sqliteP99);
    std::printf("  PostgreSQL (shared)    p50 %.2f  p99 %.2f\n", postgresP50, postgresP99);
    const bool ratioMet =
        postgresP50 <= MostRatio * sqliteP50 && postgresP99 <= MostRatio * sqliteP99;
    const bool burstMet = errors == 0 && answered == ConcurrentJoins;
    std::printf("  ratio shared/SQLite    p50 %.2f  p99 %.2f (goal: %.1f at most)%s\n",
                postgresP50 / sqliteP50, postgresP99 / sqliteP99, MostRatio,
                huxBenchRatioReporter::missedMark(ratioMet).c_str());
    std::printf("%d joins at once over two brokers: %d answered, %d errors, %.0f ms (goal: no "
                "error)%s\n",
                ConcurrentJoins, answered, errors, double(burst.elapsed()),
                huxBenchRatioReporter::missedMark(burstMet).c_str());
    // as the other benchmark programs: 2 when a goal was missed
    return ratioMet && burstMet ? 0 : 2;
}
