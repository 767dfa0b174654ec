#include "huxSessionDirectory.h"

#include "huxBrokerDatabase.h"
#include "huxBrokerDatabaseWorker.h"
#include "huxLeaseHolder.h"
#include "huxPostgresDatabaseHandle.h"
#include "huxSessionDirectorySettingKeys.h"
#include "telvoraCoreLogging.h"


namespace {

constexpr int LeaseMs = 30000;
constexpr int RenewIntervalMs = LeaseMs / 3;
// The first attempt at a new connection comes soon; while the directory
// stays away they come less often, so that a database that is starting up
// again is not met by every broker of the site at once and over and over.
constexpr int FirstReconnectIntervalMs = 2000;
constexpr int LongestReconnectIntervalMs = 10000;
// a statement that runs into the server's own time-out reports that first;
// the broker's deadline cuts one whose server no longer answers at all
constexpr int deadlineMarginMs = 500;

struct Renewal
{
    enum Outcome { Renewed, Lost, Failed } outcome = Failed;
    int removed = 0; // rows of brokers whose lease ran out
};

struct Reconnection
{
    bool answered = false;
    huxBrokerDatabase::Lease lease = huxBrokerDatabase::Lease::Failed;
};

void reportRemoved(int removed)
{
    if (removed > 0)
        qCWarning(lcTelvoraCore) << "Removed" << removed
                                 << "sessions of brokers whose lease ran out";
}

} // namespace

huxSessionDirectory::Deadlines
huxSessionDirectory::deadlinesFor(const huxPostgresConnection &connection)
{
    // libpq tries the hosts in turn, each within the connect time-out
    const int hosts = qMax(1, int(connection.hosts.count(QLatin1Char(','))) + 1);
    const int connectMs =
        qMax(huxPostgresConnection::minimumConnectTimeoutSeconds, connection.connectTimeoutSeconds)
        * 1000;
    Deadlines deadlines;
    // a request runs two statements (a short id looked up, then the row
    // written; a join's rows, then those of brokers that are away)
    deadlines.requestMs = 2 * connection.statementTimeoutMs + deadlineMarginMs;
    deadlines.reconnectMs =
        hosts * connectMs + 3 * connection.statementTimeoutMs + deadlineMarginMs;
    return deadlines;
}

huxSessionDirectory::huxSessionDirectory(huxBrokerDatabaseWorker *worker,
                                         const QString &brokerName, const Deadlines &deadlines,
                                         QObject *parent)
    : QObject(parent)
    , m_worker(worker)
    , m_brokerName(brokerName)
    , m_instance(huxLeaseHolder::current())
    , m_deadlines(deadlines)
{
    connect(&m_timer, &QTimer::timeout, this, &huxSessionDirectory::tick);
}

huxSessionDirectory::~huxSessionDirectory() = default;

int huxSessionDirectory::leaseMs()
{
    return LeaseMs;
}

bool huxSessionDirectory::start()
{
    const QString instance = m_instance;
    const auto lease = m_worker->runAndWait<huxBrokerDatabase::Lease>(
        m_deadlines.reconnectMs,
        [instance](huxBrokerDatabase &database) {
            // a broker of this name restarted on this host takes the lease of
            // its predecessor that ended at once, instead of waiting for it
            // to run out
            return database.takeLease(instance, LeaseMs, &huxLeaseHolder::isGone);
        });
    switch (lease.value_or(huxBrokerDatabase::Lease::Failed)) {
    case huxBrokerDatabase::Lease::Taken:
        break;
    case huxBrokerDatabase::Lease::HeldByOther:
        qCCritical(lcTelvoraCore).noquote()
            << QStringLiteral("Another broker named \"%1\" holds the lease in the session "
                              "directory and still runs, or runs on another host (setting %2 names "
                              "each host's broker): two brokers of one name would end each "
                              "other's sessions. Stop that one first; a broker of this host that "
                              "ended is taken over at once.")
                   .arg(m_brokerName, huxSettings::Telvora::brokerName.path());
        return false;
    case huxBrokerDatabase::Lease::Failed:
        qCCritical(lcTelvoraCore).noquote()
            << (lease ? QStringLiteral("Cannot take the broker's lease in the session directory")
                      : QStringLiteral("Cannot take the broker's lease in the session directory: "
                                       "no answer within %1 ms")
                            .arg(m_deadlines.reconnectMs));
        return false;
    }
    m_reachable = true;
    m_started = true;
    m_connectedFor.start();
    m_timer.start(RenewIntervalMs);
    return true;
}

void huxSessionDirectory::stop()
{
    m_timer.stop();
    if (!m_started)
        return;
    m_started = false;
    // the others need not wait for the lease to run out; a directory that
    // does not answer now gets it back when the lease runs out
    const QString instance = m_instance;
    if (m_reachable)
        m_worker->runAndWait<bool>(m_deadlines.requestMs,
                                   [instance](huxBrokerDatabase &database) {
                                       database.releaseLease(instance);
                                       return true;
                                   });
}

void huxSessionDirectory::reportFailure(const QString &why)
{
    // after stop() the lease is given up, and nothing takes it again
    if (m_reachable && m_started)
        becomeUnreachable(why);
}

void huxSessionDirectory::becomeUnreachable(const QString &why)
{
    m_reachable = false;
    qCWarning(lcTelvoraCore).noquote() << "Session directory unreachable (" + why
            + "): new sessions and joins are refused until it answers again";
    m_reconnectIntervalMs = FirstReconnectIntervalMs;
    m_timer.start(m_reconnectIntervalMs);
    emit reachableChanged(false);
}

void huxSessionDirectory::tick()
{
    // One job of the directory's own at a time: a database that does not
    // answer gets no queue of attempts.
    if (m_waiting || !m_started)
        return;
    if (m_reachable) {
        renew();
        return;
    }
    // nor is a worker still inside a cut statement or a connection attempt
    // given another
    if (m_worker->pendingJobs() == 0)
        reconnect();
}

void huxSessionDirectory::renew()
{
    const QString instance = m_instance;
    // A broker that was away itself, or has just started, gives the others
    // one lease period to come back before it removes their rows: after a
    // fault of the directory every broker's lease may have run out, and
    // each needs a moment to take it again.
    const bool mayRemoveOthers = m_connectedFor.elapsed() >= LeaseMs;
    m_waiting = true;
    m_worker->submit<Renewal>(
        m_deadlines.requestMs * 2, this,
        [instance, mayRemoveOthers](huxBrokerDatabase &database) {
            Renewal renewal;
            // A failed statement is no lost lease: the server may have gone
            // from under the connection, a standby taking over, while the
            // lease still runs.
            switch (database.renewLease(instance, LeaseMs)) {
            case huxBrokerDatabase::LeaseRenewal::Renewed:
                renewal.outcome = Renewal::Renewed;
                if (mayRemoveOthers)
                    renewal.removed = database.removeExpiredBrokers();
                break;
            case huxBrokerDatabase::LeaseRenewal::RanOut:
                renewal.outcome = Renewal::Lost;
                break;
            case huxBrokerDatabase::LeaseRenewal::Failed:
                renewal.outcome = Renewal::Failed;
                break;
            }
            return renewal;
        },
        [this](std::optional<Renewal> renewal) {
            m_waiting = false;
            if (!m_reachable)
                return; // a client's request found it gone meanwhile
            if (!renewal) {
                becomeUnreachable(QStringLiteral("the lease's renewal got no answer within %1 ms")
                                      .arg(m_deadlines.requestMs * 2));
                return;
            }
            switch (renewal->outcome) {
            case Renewal::Renewed:
                reportRemoved(renewal->removed);
                return;
            case Renewal::Failed:
                becomeUnreachable(QStringLiteral("the lease could not be renewed"));
                return;
            case Renewal::Lost:
                // the lease ran out while the broker was away or busy: the
                // others may have removed its rows, which it puts back once
                // it holds the lease again
                becomeUnreachable(QStringLiteral("the broker's lease ran out"));
                return;
            }
        });
}

void huxSessionDirectory::reconnect()
{
    const QString instance = m_instance;
    m_waiting = true;
    m_worker->submit<Reconnection>(
        m_deadlines.reconnectMs, this,
        [instance](huxBrokerDatabase &database) {
            // a fresh connection: the old one may be cut without knowing it,
            // or lead to a server that is a standby now
            database.reconnect();
            Reconnection reconnection;
            reconnection.answered = database.ping();
            if (!reconnection.answered)
                return reconnection;
            reconnection.lease = database.takeLease(instance, LeaseMs, &huxLeaseHolder::isGone);
            return reconnection;
        },
        [this](std::optional<Reconnection> reconnection) {
            m_waiting = false;
            if (!reconnection || !reconnection->answered
                || reconnection->lease == huxBrokerDatabase::Lease::Failed) {
                m_reconnectIntervalMs = qMin(2 * m_reconnectIntervalMs, LongestReconnectIntervalMs);
                m_timer.start(m_reconnectIntervalMs);
                return;
            }
            if (reconnection->lease == huxBrokerDatabase::Lease::HeldByOther) {
                if (!std::exchange(m_heldByOtherReported, true))
                    qCWarning(lcTelvoraCore).noquote()
                        << QStringLiteral("Another broker named \"%1\" holds the lease in the "
                                          "session directory: this one keeps refusing sessions")
                               .arg(m_brokerName);
                return;
            }
            m_heldByOtherReported = false;
            qCInfo(lcTelvoraCore) << "Session directory reachable again";
            m_reachable = true;
            m_connectedFor.start();
            m_timer.start(RenewIntervalMs);
            emit reachableChanged(true);
            emit reconnected();
        });
}
