// Two telvora-broker programs, as on two hosts (127.0.0.2, 127.0.0.3),
// sharing one session directory in a PostgreSQL server of the test's own,
// reached over verified TLS, while the directory fails under them: its
// server stopped as a hung host's is, its address a black hole, its primary
// lost and a standby promoted, a broker killed and started again at once.
//
// Throughout a fault each broker answers at once what needs no database (a
// TLS handshake, a handshake it refuses for an option it does not take or
// for an old version), and every join and new session within a bound:
// refused as "Session directory unreachable" or served, never "not found"
// for a session that runs. Once the directory is back, new sessions and
// joins work again without a broker restart. The measured times go to the
// test's output.
//
// A fault lasts PausedDatabaseMs or BlackHoleMs; for a demonstration run,
// TELVORA_TEST_PAUSED_DATABASE_S and TELVORA_TEST_BLACK_HOLE_S give longer
// ones, in seconds.

#include "brokerRun.h"
#include "brokerTestSupport.h"
#include "huxStandardMessages.h"
#include "postgresTestServer.h"
#include "tcpBlackHoleForwarder.h"
#include "testPorts.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace testSupport;

namespace {

const QString HostA = QStringLiteral("127.0.0.2");
const QString HostB = QStringLiteral("127.0.0.3");
// the standby's host: the primary's port on an address of its own
const QString StandbyAddress = QStringLiteral("127.0.0.5");
const QString Database = QStringLiteral("telvora");
const QString User = QStringLiteral("telvora");
const QString Password = QStringLiteral("s3cret-of-the-directory");
const QSize SessionSize(640, 480);

// the faults' lengths
constexpr int PausedDatabaseMs = 30000;
constexpr int BlackHoleMs = 20000;
// A fail-over is watched at least this long: the brokers' next lease
// renewal (every 10 s) meets the lost primary within it.
constexpr int FailOverWatchMs = 12000;
// What needs no database is answered in about 100 ms, in a few hundred on a
// busy machine. Longer than 2.5 s is a hang; a request held behind the
// directory would wait for its statements' deadline, about 4.8 s.
constexpr int QuickAnswerMs = 2500;
// A join or new session while the directory fails is refused within its
// statements' 2 s deadline: ten times that.
constexpr int DirectoryAnswerMs = 20000;
// After a fault, one reconnection (every 2 s), with room.
constexpr int RecoveryMs = 30000;
// The broker's lease: the rows a restarted broker puts back are found within it.
constexpr int LeaseMs = 30000;
// a killed broker's rows removed by the other: the lease, the other's next look (every 10 s), room
constexpr int LeaseRunsOutMs = 120000;
// a demo session server's start on a busy machine
constexpr int SessionStartMs = 60000;
// the standby replays what the primary wrote
constexpr int ReplayMs = 30000;
// how often a fault is probed: the quick requests, every join, a new session
constexpr int QuickProbeIntervalMs = 250;
constexpr int JoinIntervalMs = 1000;
constexpr int NewSessionIntervalMs = 5000;
// how often a request refused for the unreachable directory is asked again
constexpr int RetryIntervalMs = 250;
constexpr int SimultaneousStartRounds = 20;
// room for the live sessions, the new sessions served during a fault and after it
constexpr int MaxSessions = 12;
// the session servers wait for their first client longer than the test runs
constexpr int ServerWaitsForClientMs = 1200000;

const QString Unreachable = QStringLiteral("Session directory unreachable");
const QString OtherHostsSession = QStringLiteral("Session Id %1 cannot be joined: its server runs "
                                                 "on another host and takes viewers only through "
                                                 "that host's broker");
const QString EarlierRunsSession =
    QStringLiteral("Session Id %1 cannot be joined: its server was started by an earlier run of "
                   "this broker and takes no new viewers");
const QString UnknownOption = QStringLiteral("noSuchOption");
const QString UnknownOptionRefusal =
    QStringLiteral("The broker does not take the option \"noSuchOption\"");
// older than any version a broker takes
constexpr int OldClientVersion = 100;
const QString OldVersionRefusal = QStringLiteral("Client version (100) is too old for server");
const QString UnknownShortId = QStringLiteral("00000001");
// the other broker's removal of a killed broker's rows
const QRegularExpression
    RowsRemoved(QStringLiteral("Removed \\d+ sessions of brokers whose lease ran out"));
// a lease that ran out, the broker's own or another one's
const QRegularExpression LeaseRanOut(QStringLiteral("lease[^\\n]*ran out"),
                                     QRegularExpression::CaseInsensitiveOption);

constexpr int Rejected = huxStandardMessages::BrokerRejectedError;
constexpr int NotFound = huxStandardMessages::SessionNotFoundError;

using brokerTest::BrokerAnswer;

int faultMs(const char *variable, int defaultMs)
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue(variable, &ok);
    return ok && seconds > 0 ? seconds * 1000 : defaultMs;
}

bool isUnreachable(const BrokerAnswer &answer)
{
    return answer.result == Rejected && answer.refusal == Unreachable;
}

// The session's own broker has not taken its lease again yet (its directory
// was away as well): a refusal that says to try again, never "not found".
bool isBrokerAway(const BrokerAnswer &answer)
{
    return answer.result == Rejected
        && answer.refusal.contains(QLatin1String("runs on a host whose broker does not answer "
                                                 "the session directory at the moment"));
}

// The kind of answer, for the tallies of a fault.
QString kindOf(const BrokerAnswer &answer)
{
    if (answer.result < 0)
        return QStringLiteral("no answer");
    if (answer.result == 0)
        return QStringLiteral("served");
    if (isUnreachable(answer))
        return QStringLiteral("unreachable");
    if (isBrokerAway(answer))
        return QStringLiteral("its broker away");
    if (answer.result == NotFound)
        return QStringLiteral("not found");
    if (answer.refusal.contains(QLatin1String("runs on another host")))
        return QStringLiteral("another host's");
    return QStringLiteral("refused (%1)").arg(answer.result);
}

QString describe(const BrokerAnswer &answer)
{
    if (answer.result < 0)
        return QStringLiteral("no answer");
    if (answer.result == 0)
        return QStringLiteral("served %1").arg(answer.shortId);
    if (isUnreachable(answer))
        return QStringLiteral("unreachable");
    if (answer.result == NotFound)
        return QStringLiteral("not found");
    return QStringLiteral("refused (%1): %2").arg(answer.result).arg(answer.refusal);
}

// A broker of the test, as the host at address.
struct BrokerHost
{
    QString address;
    brokerRun *broker = nullptr;
};

/*!
 * What a failure says: how many problems there are, and the first. Every
 * problem and the brokers' outputs go to the test's output beforehand (a
 * failure's own message is cut short). Empty without problems.
 */
QString failureReport(const QStringList &problems, const QList<BrokerHost> &hosts)
{
    if (problems.isEmpty())
        return QString();
    for (const BrokerHost &host : hosts)
        qInfo().noquote() << QStringLiteral("--- output of the broker on %1:\n%2")
                                 .arg(host.address, host.broker->output());
    qWarning().noquote() << problems.join(QLatin1Char('\n'));
    return QStringLiteral("%1 problems (listed above), the first: %2")
        .arg(problems.size())
        .arg(problems.constFirst());
}

// A session that runs, started through the broker of hosts[owner].
struct LiveSession
{
    QString shortId;
    QUuid uuid;
    int owner = 0;
};

// Where the brokers find the directory.
struct DirectoryPlace
{
    QString hosts;
    quint16 port = 0;
    QString caFile;
};

BrokerAnswer negotiate(const BrokerHost &host, const QString &joinedShortId = QString())
{
    return brokerTest::negotiate(host.address, host.broker->port(), SessionSize, joinedShortId,
                                 SessionStartMs, host.broker->peerCheck());
}

// Asks until the answer is other than the directory's being unreachable (for
// this broker or for the session's), or the deadline passed.
BrokerAnswer askWhileUnreachable(const BrokerHost &host, const QString &joinedShortId,
                                 const QDeadlineTimer &deadline)
{
    forever
    {
        const BrokerAnswer answer = negotiate(host, joinedShortId);
        if ((!isUnreachable(answer) && !isBrokerAway(answer)) || deadline.hasExpired())
            return answer;
        QTest::qWait(RetryIntervalMs);
    }
}

// Empty when the answer is what a join of the session through hosts[through] gets from a
// directory that answers: served by the session's own broker, refused as another host's by
// the other.
QString joinProblem(const BrokerAnswer &answer, const LiveSession &session, int through)
{
    const bool served = answer.result == 0 && answer.sessionUuid == session.uuid;
    const bool otherHosts =
        answer.result == Rejected && answer.refusal == OtherHostsSession.arg(session.shortId);
    if (through == session.owner ? served : otherHosts)
        return QString();
    return QStringLiteral("join of %1 through %2: %3")
        .arg(session.shortId,
             through == session.owner ? QStringLiteral("its own broker")
                                      : QStringLiteral("the other broker"),
             describe(answer));
}

/*!
 * After a fault: within RecoveryMs of its end, a new session starts on every
 * broker and every live session is joined through its own broker and
 * refused as another host's by the other. What did not; empty when all did.
 */
QStringList recover(const QList<BrokerHost> &hosts, const QList<LiveSession> &sessions,
                    const QElapsedTimer &sinceFaultEnd, const QString &fault)
{
    const QDeadlineTimer deadline(qMax(qint64(0), RecoveryMs - sinceFaultEnd.elapsed()));
    QStringList problems;
    for (int through = 0; through < hosts.size(); ++through) {
        const BrokerAnswer created = askWhileUnreachable(hosts[through], QString(), deadline);
        if (created.result != 0)
            problems << QStringLiteral("new session on %1 after the fault: %2")
                            .arg(hosts[through].address, describe(created));
        for (const LiveSession &session : sessions) {
            const BrokerAnswer joined =
                askWhileUnreachable(hosts[through], session.shortId, deadline);
            const QString problem = joinProblem(joined, session, through);
            if (!problem.isEmpty())
                problems << problem + QStringLiteral(" after the fault");
        }
    }
    qInfo().noquote() << QStringLiteral("%1: new sessions and joins work again %2 ms after the "
                                        "fault ended%3")
                             .arg(fault)
                             .arg(sinceFaultEnd.elapsed())
                             .arg(problems.isEmpty() ? QString()
                                                     : QStringLiteral(" (not all of them)"));
    return problems;
}

/*!
 * Asks the brokers, over and over while a fault of their directory lasts,
 * what needs no database (each request awaited QuickAnswerMs at most) and
 * what needs it (every live session's join through every broker and a new
 * session, each in flight beside the others and given DirectoryAnswerMs),
 * and keeps per broker and request the count, the longest time, the answers
 * and those that break the rules.
 */
class directoryFaultWatch
{
public:
    directoryFaultWatch(const QList<BrokerHost> &hosts, const QList<LiveSession> &sessions)
        : m_hosts(hosts)
        , m_sessions(sessions)
    {
        for (int host = 0; host < hosts.size(); ++host) {
            for (int session = 0; session < sessions.size(); ++session)
                m_requests.push_back(std::make_unique<Request>(host, session));
            m_requests.push_back(std::make_unique<Request>(host, -1));
        }
    }

    //! Asks while the fault lasts.
    void watchWhile(const std::function<bool()> &faultLasts)
    {
        while (faultLasts()) {
            for (const BrokerHost &host : qAsConst(m_hosts))
                askQuickly(host);
            for (const auto &request : m_requests)
                collect(*request, faultLasts());
            waitForAnAnswer();
        }
    }

    //! Waits for the answers still to come, each DirectoryAnswerMs at most from its start.
    void finish()
    {
        const QDeadlineTimer deadline(DirectoryAnswerMs + QuickAnswerMs);
        const auto allIn = [this] {
            for (const auto &request : m_requests) {
                if (request->inFlight && !request->inFlight->isAnswered())
                    return false;
            }
            return true;
        };
        while (!allIn() && !deadline.hasExpired()) {
            for (const auto &request : m_requests)
                collect(*request, false);
            waitForAnAnswer();
        }
        for (const auto &request : m_requests)
            collect(*request, false);
    }

    QStringList problems() const
    {
        QStringList problems;
        for (auto it = m_tallies.cbegin(); it != m_tallies.cend(); ++it) {
            if (it->broken > 0)
                problems << QStringLiteral("%1: %2 of %3 broke the rules: %4")
                                .arg(it.key())
                                .arg(it->broken)
                                .arg(it->asked)
                                .arg(it->brokenKinds.join(QStringLiteral("; ")));
        }
        return problems;
    }

    void report(const QString &fault) const
    {
        for (auto it = m_tallies.cbegin(); it != m_tallies.cend(); ++it) {
            QStringList answers;
            for (auto answer = it->answers.cbegin(); answer != it->answers.cend(); ++answer)
                answers << QStringLiteral("%1 %2").arg(answer.value()).arg(answer.key());
            qInfo().noquote() << QStringLiteral("%1: %2: %3 asked, longest %4 ms (%5)")
                                     .arg(fault, it.key())
                                     .arg(it->asked)
                                     .arg(it->longestMs)
                                     .arg(answers.join(QStringLiteral(", ")));
        }
    }

private:
    struct Request
    {
        Request(int host, int session)
            : host(host)
            , session(session)
        { }
        int host;
        int session; // -1: a new session
        std::unique_ptr<brokerTest::TimedNegotiation> inFlight;
        QElapsedTimer sinceStart;
    };

    struct Tally
    {
        int asked = 0;
        qint64 longestMs = 0;
        QMap<QString, int> answers;
        int broken = 0;
        // the first of each kind of broken rule
        QStringList brokenKinds;
    };

    void record(const QString &what, qint64 ms, const QString &answer, const QString &problem)
    {
        Tally &tally = m_tallies[what];
        ++tally.asked;
        tally.longestMs = qMax(tally.longestMs, ms);
        ++tally.answers[answer];
        if (problem.isEmpty())
            return;
        ++tally.broken;
        const QString kind = problem.section(QStringLiteral(" after "), 0, 0);
        if (!std::any_of(tally.brokenKinds.cbegin(), tally.brokenKinds.cend(),
                         [&kind](const QString &seen) { return seen.startsWith(kind); }))
            tally.brokenKinds << problem;
    }

    // What needs no database, each awaited QuickAnswerMs at most.
    void askQuickly(const BrokerHost &host)
    {
        const quint16 port = host.broker->port();
        const huxTlsPeerCheck check = host.broker->peerCheck();
        {
            brokerTest::TimedTlsConnect handshake(host.address, port, check);
            const bool done = QTest::qWaitFor([&] { return handshake.isDone(); }, QuickAnswerMs);
            const QString answer = !done  ? QStringLiteral("no answer")
                : handshake.isEncrypted() ? QStringLiteral("encrypted")
                                          : handshake.error();
            record(host.address + QStringLiteral(" TLS handshake"), handshake.elapsedMs(), answer,
                   done && handshake.isEncrypted()
                       ? QString()
                       : QStringLiteral("%1 after %2 ms").arg(answer).arg(handshake.elapsedMs()));
        }
        // refused before the broker looks at its directory, whatever state that is in
        askQuickly(host, QStringLiteral("unknown option"), { { UnknownOption, 1 } },
                   [](const BrokerAnswer &answer) {
                       return answer.result == Rejected && answer.refusal == UnknownOptionRefusal;
                   });
        // refused for the version, or at once for the unreachable directory
        askQuickly(host, QStringLiteral("old client version"),
                   { { QStringLiteral("clientVersion"), OldClientVersion } },
                   [](const BrokerAnswer &answer) {
                       return isUnreachable(answer)
                           || (answer.result == huxStandardMessages::StreamVersionMismatchError
                               && answer.refusal.startsWith(OldVersionRefusal));
                   });
    }

    void askQuickly(const BrokerHost &host, const QString &what,
                    const QMap<QString, QVariant> &options,
                    const std::function<bool(const BrokerAnswer &)> &expected)
    {
        brokerTest::TimedNegotiation asked(host.address, host.broker->port(),
                                           host.broker->peerCheck(), SessionSize, options);
        const bool answered = QTest::qWaitFor([&] { return asked.isAnswered(); }, QuickAnswerMs);
        const BrokerAnswer answer = asked.answer();
        const QString problem = answered && asked.elapsedMs() <= QuickAnswerMs && expected(answer)
            ? QString()
            : QStringLiteral("%1 after %2 ms").arg(describe(answer)).arg(asked.elapsedMs());
        record(host.address + QLatin1Char(' ') + what, asked.elapsedMs(), kindOf(answer), problem);
    }

    QString requestName(const Request &request) const
    {
        const QString address = m_hosts[request.host].address;
        if (request.session < 0)
            return address + QStringLiteral(" new session");
        const LiveSession &session = m_sessions[request.session];
        return QStringLiteral("%1 join of %2's session")
            .arg(address, m_hosts[session.owner].address);
    }

    void collect(Request &request, bool faultLasts)
    {
        if (request.inFlight) {
            const brokerTest::TimedNegotiation &asked = *request.inFlight;
            if (asked.isAnswered()) {
                judge(request, asked.answer(), asked.elapsedMs());
                request.inFlight.reset();
            } else if (asked.elapsedMs() > DirectoryAnswerMs) {
                record(requestName(request), asked.elapsedMs(), QStringLiteral("no answer"),
                       QStringLiteral("no answer within %1 ms").arg(DirectoryAnswerMs));
                request.inFlight.reset();
            }
        }
        const int interval = request.session < 0 ? NewSessionIntervalMs : JoinIntervalMs;
        if (request.inFlight || !faultLasts
            || (request.sinceStart.isValid() && request.sinceStart.elapsed() < interval))
            return;
        const BrokerHost &host = m_hosts[request.host];
        QMap<QString, QVariant> options;
        if (request.session >= 0)
            options.insert(QStringLiteral("sessionId"), m_sessions[request.session].shortId);
        request.inFlight = std::make_unique<brokerTest::TimedNegotiation>(
            host.address, host.broker->port(), host.broker->peerCheck(), SessionSize, options);
        request.sinceStart.start();
    }

    // Refused for the unreachable directory, or answered as a directory that answers does;
    // never "not found" for a session that runs.
    void judge(const Request &request, const BrokerAnswer &answer, qint64 ms)
    {
        QString problem;
        if (ms > DirectoryAnswerMs)
            problem = QStringLiteral("answered after %1 ms").arg(ms);
        else if (isUnreachable(answer) || isBrokerAway(answer))
            problem.clear();
        else if (request.session < 0)
            problem = answer.result == 0 ? QString() : describe(answer);
        else
            problem = joinProblem(answer, m_sessions[request.session], request.host);
        record(requestName(request), ms, kindOf(answer),
               problem.isEmpty() ? QString()
                                 : QStringLiteral("%1 after %2 ms").arg(problem).arg(ms));
    }

    // The next look comes once an answer came or the probing interval passed.
    void waitForAnAnswer() const
    {
        static_cast<void>(QTest::qWaitFor([this] { return anyAnswered(); }, QuickProbeIntervalMs));
    }

    bool anyAnswered() const
    {
        for (const auto &request : m_requests) {
            if (request->inFlight && request->inFlight->isAnswered())
                return true;
        }
        return false;
    }

    const QList<BrokerHost> m_hosts;
    const QList<LiveSession> m_sessions;
    std::vector<std::unique_ptr<Request>> m_requests;
    QMap<QString, Tally> m_tallies;
};

} // namespace

class tst_telvoraBrokerDirectoryFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void directoryFaults_data();
    void directoryFaults();
    void primaryLostToStandby();
    void killedBrokerRestartsAtOnceWithItsSessions();
    void stoppedBrokerRestartsAtOnce();
    void brokersStartedTogetherOnAnEmptyDirectory();

private:
    DirectoryPlace ownDirectory() const
    {
        return { QStringLiteral("localhost"), m_postgres->port(), m_postgres->caCertificateFile() };
    }
    std::unique_ptr<brokerRun> newBroker(const QString &name, const QString &address,
                                         const DirectoryPlace &directory);
    bool startBroker(brokerRun &broker, int maxSessions = MaxSessions);
    //! A session on each broker's host, started through it.
    bool startLiveSessions(const QList<BrokerHost> &hosts, QList<LiveSession> *sessions);
    /*!
     * Waits (LeaseMs at most) until each of the sessions, whose servers the
     * killed or stopped runs of the first broker left running, is found
     * through both brokers: through the first as such a session, through the
     * second as another host's. Only "Session directory unreachable" is
     * asked again, never "not found". Empty when so, else the answers.
     */
    QString foundAgainProblem(const QList<BrokerAnswer> &sessions, const BrokerHost &restarted,
                              const BrokerHost &other);

    std::unique_ptr<postgresTestServer> m_postgres;
    QTemporaryDir m_secrets;
    QString m_passwordFile;
};

void tst_telvoraBrokerDirectoryFaults::initTestCase()
{
    const QString missing = postgresTestServer::missingReason();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    // The test's own clients ask hundreds of times during a fault: their
    // answers are tallied and reported, not logged one by one.
    QLoggingCategory::setFilterRules(
        QStringLiteral("telvora.core.debug=false\ntelvora.core.warning=false"));
    m_postgres = std::make_unique<postgresTestServer>();
    m_postgres->setTlsEnabled(true);
    QVERIFY2(m_postgres->start(), qPrintable(m_postgres->error()));
    QVERIFY(m_secrets.isValid());
    m_passwordFile = m_secrets.filePath(QStringLiteral("directory.password"));
    QFile file(m_passwordFile);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(Password.toUtf8() + '\n') > 0);
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
}

void tst_telvoraBrokerDirectoryFaults::init()
{
    // an empty directory for every test
    QVERIFY(m_postgres->createDatabase(Database, User, Password));
}

void tst_telvoraBrokerDirectoryFaults::cleanup()
{
    // a test that failed during a pause leaves no stopped server behind
    if (m_postgres)
        QVERIFY2(m_postgres->resume(), qPrintable(m_postgres->error()));
}

void tst_telvoraBrokerDirectoryFaults::cleanupTestCase()
{
    if (m_postgres)
        QVERIFY2(m_postgres->stop(), qPrintable(m_postgres->error()));
}

std::unique_ptr<brokerRun>
tst_telvoraBrokerDirectoryFaults::newBroker(const QString &name, const QString &address,
                                            const DirectoryPlace &directory)
{
    auto broker = std::make_unique<brokerRun>();
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryEngine"),
                       QStringLiteral("postgresql"));
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryHosts"), directory.hosts);
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryPort"), directory.port);
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryDatabase"), Database);
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryUser"), User);
    broker->setSetting(QStringLiteral("telvora/sessionDirectoryPasswordFile"), m_passwordFile);
    broker->setSetting(QStringLiteral("telvora/sessionDirectorySslMode"),
                       QStringLiteral("verify-full"));
    broker->setSetting(QStringLiteral("telvora/sessionDirectorySslRootCertificate"),
                       directory.caFile);
    broker->setSetting(QStringLiteral("telvora/brokerName"), name);
    broker->setSetting(QStringLiteral("telvora/sessionServerAddress"), address);
    // every "host" of this site is this machine, each on a loopback address of its own
    broker->setSetting(QStringLiteral("telvora/sessionServerAddressMayBeLoopback"), true);
    broker->setSetting(QStringLiteral("telvora/listenAddress"), address);
    // the sessions started by the test run on without a viewer
    broker->setSetting(QStringLiteral("telvora/clientConnectTimeoutMillisec"),
                       ServerWaitsForClientMs);
    return broker;
}

bool tst_telvoraBrokerDirectoryFaults::startBroker(brokerRun &broker, int maxSessions)
{
    const quint16 firstPort = unusedPorts(maxSessions);
    return firstPort && broker.start(firstPort, maxSessions);
}

bool tst_telvoraBrokerDirectoryFaults::startLiveSessions(const QList<BrokerHost> &hosts,
                                                         QList<LiveSession> *sessions)
{
    for (int owner = 0; owner < hosts.size(); ++owner) {
        const BrokerAnswer started = negotiate(hosts[owner]);
        if (started.result != 0) {
            qWarning().noquote() << "No session on" << hosts[owner].address << ':'
                                 << describe(started);
            return false;
        }
        sessions->append({ started.shortId, started.sessionUuid, owner });
    }
    return true;
}

QString tst_telvoraBrokerDirectoryFaults::foundAgainProblem(const QList<BrokerAnswer> &sessions,
                                                            const BrokerHost &restarted,
                                                            const BrokerHost &other)
{
    QElapsedTimer clock;
    clock.start();
    const QDeadlineTimer deadline(LeaseMs);
    QStringList problems;
    for (const BrokerAnswer &session : sessions) {
        const BrokerAnswer throughRestarted =
            askWhileUnreachable(restarted, session.shortId, deadline);
        if (throughRestarted.result != Rejected
            || throughRestarted.refusal != EarlierRunsSession.arg(session.shortId))
            problems << QStringLiteral("%1 through the restarted broker: %2")
                            .arg(session.shortId, describe(throughRestarted));
        const BrokerAnswer throughOther = askWhileUnreachable(other, session.shortId, deadline);
        if (throughOther.result != Rejected
            || throughOther.refusal != OtherHostsSession.arg(session.shortId))
            problems << QStringLiteral("%1 through the other broker: %2")
                            .arg(session.shortId, describe(throughOther));
    }
    qInfo().noquote() << QStringLiteral("The sessions of the restarted broker answered after %1 ms")
                             .arg(clock.elapsed());
    return problems.join(QStringLiteral("; "));
}

void tst_telvoraBrokerDirectoryFaults::directoryFaults_data()
{
    QTest::addColumn<bool>("blackHole");
    QTest::addColumn<int>("faultMs");

    // a hung host: the server takes connections into the system's queue and answers nothing
    QTest::newRow("database server stopped")
        << false << faultMs("TELVORA_TEST_PAUSED_DATABASE_S", PausedDatabaseMs);
    // packets to and from the database's address dropped
    QTest::newRow("database address black-holed")
        << true << faultMs("TELVORA_TEST_BLACK_HOLE_S", BlackHoleMs);
}

void tst_telvoraBrokerDirectoryFaults::directoryFaults()
{
    QFETCH(bool, blackHole);
    QFETCH(int, faultMs);
    const QString fault = QString::fromLatin1(QTest::currentDataTag());

    // with a black hole, the brokers reach the database only through the forwarder
    tcpBlackHoleForwarder forwarder(m_postgres->port());
    DirectoryPlace directory = ownDirectory();
    if (blackHole) {
        QVERIFY(forwarder.listen());
        directory.port = forwarder.port();
    }
    auto first = newBroker(QStringLiteral("host-a"), HostA, directory);
    QVERIFY2(startBroker(*first), qPrintable(first->output()));
    auto second = newBroker(QStringLiteral("host-b"), HostB, directory);
    QVERIFY2(startBroker(*second), qPrintable(second->output()));
    const QList<BrokerHost> hosts { { HostA, first.get() }, { HostB, second.get() } };
    QList<LiveSession> sessions;
    QVERIFY(startLiveSessions(hosts, &sessions));
    directoryFaultWatch watch(hosts, sessions);

    // the fault ends whatever happens, before the brokers go
    const auto endFault = qScopeGuard([&] {
        m_postgres->resume();
        forwarder.setBlackHole(false);
    });
    if (blackHole)
        QVERIFY(forwarder.setBlackHole(true));
    else
        QVERIFY2(m_postgres->pause(), qPrintable(m_postgres->error()));
    qInfo().noquote() << fault << "for" << faultMs << "ms";
    QElapsedTimer faultClock;
    faultClock.start();
    watch.watchWhile([&] { return faultClock.elapsed() < faultMs; });
    if (blackHole)
        QVERIFY(forwarder.setBlackHole(false));
    else
        QVERIFY2(m_postgres->resume(), qPrintable(m_postgres->error()));
    QElapsedTimer sinceFaultEnd;
    sinceFaultEnd.start();

    const QStringList notRecovered = recover(hosts, sessions, sinceFaultEnd, fault);
    watch.finish();
    watch.report(fault);
    const QStringList problems = watch.problems() + notRecovered;
    QVERIFY2(problems.isEmpty(), qPrintable(failureReport(problems, hosts)));
}

void tst_telvoraBrokerDirectoryFaults::primaryLostToStandby()
{
    postgresTestServer primary;
    primary.setTlsEnabled(true);
    QVERIFY2(primary.start(), qPrintable(primary.error()));
    QVERIFY(primary.createDatabase(Database, User, Password));
    postgresTestServer standby;
    QVERIFY2(standby.startStandbyOf(primary, StandbyAddress), qPrintable(standby.error()));

    // as a site names its database hosts, both on the database's port
    const DirectoryPlace directory { QStringLiteral("localhost,") + StandbyAddress, primary.port(),
                                     primary.caCertificateFile() };
    auto first = newBroker(QStringLiteral("host-a"), HostA, directory);
    QVERIFY2(startBroker(*first), qPrintable(first->output()));
    auto second = newBroker(QStringLiteral("host-b"), HostB, directory);
    QVERIFY2(startBroker(*second), qPrintable(second->output()));
    const QList<BrokerHost> hosts { { HostA, first.get() }, { HostB, second.get() } };
    QList<LiveSession> sessions;
    QVERIFY(startLiveSessions(hosts, &sessions));
    // the standby has the live sessions' rows before the primary is lost
    const QString written =
        primary.psql(QStringLiteral("postgres"), QStringLiteral("SELECT pg_current_wal_lsn()"));
    QVERIFY(QTest::qWaitFor(
        [&] {
            return standby.psql(QStringLiteral("postgres"),
                                QStringLiteral("SELECT pg_last_wal_replay_lsn() >= '%1'::pg_lsn")
                                    .arg(written))
                == QLatin1String("t");
        },
        ReplayMs));

    // The switch runs on a thread of its own while the watch asks the
    // brokers from this one; its results are read once it has ended.
    directoryFaultWatch watch(hosts, sessions);
    bool primaryStopped = false;
    bool standbyPromoted = false;
    qint64 switchMs = 0;
    QElapsedTimer faultClock;
    faultClock.start();
    std::unique_ptr<QThread> switcher(QThread::create([&] {
        primaryStopped = primary.stopImmediately();
        standbyPromoted = primaryStopped && standby.promote();
        switchMs = faultClock.elapsed();
    }));
    switcher->start();
    watch.watchWhile(
        [&] { return !switcher->isFinished() || faultClock.elapsed() < FailOverWatchMs; });
    QVERIFY(switcher->wait());
    QVERIFY2(primaryStopped && standbyPromoted,
             qPrintable(primary.error() + QLatin1Char('\n') + standby.error()));
    qInfo().noquote() << QStringLiteral("fail-over: the standby took writes %1 ms after the "
                                        "primary was stopped")
                             .arg(switchMs);
    QElapsedTimer sinceSwitch;
    sinceSwitch.start();

    QStringList problems = recover(hosts, sessions, sinceSwitch, QStringLiteral("fail-over"));
    watch.finish();
    watch.report(QStringLiteral("fail-over"));
    problems = watch.problems() + problems;
    // a switch shorter than the lease costs no broker its lease
    for (const BrokerHost &host : hosts) {
        const QRegularExpressionMatch ranOut = host.broker->waitForLine(LeaseRanOut, 0);
        if (switchMs < LeaseMs && ranOut.hasMatch())
            problems << QStringLiteral("%1: %2").arg(host.address, ranOut.captured(0));
    }
    QVERIFY2(problems.isEmpty(), qPrintable(failureReport(problems, hosts)));
}

void tst_telvoraBrokerDirectoryFaults::killedBrokerRestartsAtOnceWithItsSessions()
{
    auto first = newBroker(QStringLiteral("host-a"), HostA, ownDirectory());
    QVERIFY2(startBroker(*first), qPrintable(first->output()));
    auto second = newBroker(QStringLiteral("host-b"), HostB, ownDirectory());
    QVERIFY2(startBroker(*second), qPrintable(second->output()));
    const BrokerHost hostA { HostA, first.get() };
    const BrokerHost hostB { HostB, second.get() };

    const BrokerAnswer beforeKill = negotiate(hostA);
    QCOMPARE(beforeKill.result, 0);
    // killed, its lease still runs: the broker started again takes it over at once
    QVERIFY(first->kill());
    QElapsedTimer clock;
    clock.start();
    QVERIFY2(
        first->restart(),
        qPrintable(QStringLiteral("not serving again right after SIGKILL:\n") + first->output()));
    qInfo().noquote() << "Serving again" << clock.elapsed() << "ms after SIGKILL";
    QString problem = foundAgainProblem({ beforeKill }, hostA, hostB);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // killed again, and its rows removed by the other once the lease ran out
    const BrokerAnswer beforeSecondKill = negotiate(hostA);
    QCOMPARE(beforeSecondKill.result, 0);
    const int removalsSeen = second->output().count(RowsRemoved);
    QVERIFY(first->kill());
    QVERIFY2(QTest::qWaitFor([&] { return second->output().count(RowsRemoved) > removalsSeen; },
                             LeaseRunsOutMs),
             qPrintable(second->output()));
    clock.start();
    QVERIFY2(first->restart(), qPrintable(first->output()));
    qInfo().noquote() << "Serving again" << clock.elapsed()
                      << "ms after the start, its rows removed by the other broker";
    problem = foundAgainProblem({ beforeKill, beforeSecondKill }, hostA, hostB);
    QVERIFY2(problem.isEmpty(), qPrintable(problem + QLatin1Char('\n') + first->output()));

    // stopped cleanly: the servers of earlier runs go on, and it is back at once
    QCOMPARE(first->stop(), 0);
    clock.start();
    QVERIFY2(first->restart(), qPrintable(first->output()));
    qInfo().noquote() << "Serving again" << clock.elapsed() << "ms after SIGTERM";
    problem = foundAgainProblem({ beforeKill, beforeSecondKill }, hostA, hostB);
    QVERIFY2(problem.isEmpty(), qPrintable(problem + QLatin1Char('\n') + first->output()));
}

void tst_telvoraBrokerDirectoryFaults::stoppedBrokerRestartsAtOnce()
{
    auto first = newBroker(QStringLiteral("host-a"), HostA, ownDirectory());
    QVERIFY2(startBroker(*first), qPrintable(first->output()));
    auto second = newBroker(QStringLiteral("host-b"), HostB, ownDirectory());
    QVERIFY2(startBroker(*second), qPrintable(second->output()));
    const BrokerHost hostA { HostA, first.get() };
    const BrokerHost hostB { HostB, second.get() };
    const BrokerAnswer started = negotiate(hostA);
    QCOMPARE(started.result, 0);

    // the broker gives its lease up at its end, and its servers end with it
    QCOMPARE(first->stop(), 0);
    QVERIFY2(first->restart(), qPrintable(first->output()));
    QCOMPARE(negotiate(hostA, started.shortId).result, NotFound);
    QCOMPARE(negotiate(hostB, started.shortId).result, NotFound);
    const BrokerAnswer next = negotiate(hostA);
    QCOMPARE(next.result, 0);
    QCOMPARE(negotiate(hostB, next.shortId).refusal, OtherHostsSession.arg(next.shortId));
}

void tst_telvoraBrokerDirectoryFaults::brokersStartedTogetherOnAnEmptyDirectory()
{
    for (int round = 1; round <= SimultaneousStartRounds; ++round) {
        QVERIFY(m_postgres->createDatabase(Database, User, Password));
        auto first = newBroker(QStringLiteral("host-a"), HostA, ownDirectory());
        auto second = newBroker(QStringLiteral("host-b"), HostB, ownDirectory());
        const quint16 firstPorts = unusedPorts(2);
        const quint16 secondPorts = unusedPorts(2);
        QVERIFY(firstPorts && secondPorts);
        QVERIFY(first->launch(firstPorts, 2));
        QVERIFY(second->launch(secondPorts, 2));
        QStringList problems;
        if (!first->waitUntilServing())
            problems << QStringLiteral("round %1: host-a does not serve").arg(round);
        if (!second->waitUntilServing())
            problems << QStringLiteral("round %1: host-b does not serve").arg(round);
        const QList<BrokerHost> hosts { { HostA, first.get() }, { HostB, second.get() } };
        QVERIFY2(problems.isEmpty(), qPrintable(failureReport(problems, hosts)));
        // both work on the one directory
        QCOMPARE(negotiate(hosts[0], UnknownShortId).result, NotFound);
        QCOMPARE(negotiate(hosts[1], UnknownShortId).result, NotFound);
    }
}

QTEST_GUILESS_MAIN(tst_telvoraBrokerDirectoryFaults)
#include "tst_telvoraBrokerDirectoryFaults.moc"
