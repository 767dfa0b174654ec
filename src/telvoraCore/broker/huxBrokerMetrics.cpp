#include "huxBrokerMetrics.h"

namespace {

const QString prefix = QStringLiteral("telvora_broker_");

// Statement times from a local file's fraction of a millisecond to a
// directory's statement time-out (2 s by default, 10 s at most here).
const QVector<double> statementBuckets { 0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05,
                                         0.1,    0.25,  0.5,    1,     2.5,  5,     10 };

const huxBrokerClientConnection::eClientResponse refusalCodes[] = {
    huxBrokerClientConnection::OutOfResources,  huxBrokerClientConnection::Rejected,
    huxBrokerClientConnection::SessionNotFound, huxBrokerClientConnection::Timeout,
    huxBrokerClientConnection::VersionMismatch, huxBrokerClientConnection::LoginRequired,
    huxBrokerClientConnection::LoginFailed,     huxBrokerClientConnection::LoginNotAuthorized,
    huxBrokerClientConnection::LoginUnchecked,
};

} // namespace

huxBrokerMetrics::huxBrokerMetrics()
{
    m_sessionsRunning =
        m_registry.gauge(prefix + QStringLiteral("sessions_running"),
                         QStringLiteral("Sessions whose servers run on this host: those the broker "
                                        "started and those an earlier broker left running."));
    m_joins = m_registry.counter(prefix + QStringLiteral("joins_total"),
                                 QStringLiteral("Clients the broker joined to a running session."));
    for (const huxBrokerClientConnection::eClientResponse code : refusalCodes)
        m_refusals.insert(
            code,
            m_registry.counter(prefix + QStringLiteral("refusals_total"),
                               QStringLiteral("Clients the broker refused, by refusal code."),
                               { { QStringLiteral("code"), refusalName(code) } }));
    m_sessionStarts = m_registry.counter(
        prefix + QStringLiteral("session_starts_total"),
        QStringLiteral("Session servers the broker started that became ready for their client."));
    m_sessionStartFailures = m_registry.counter(
        prefix + QStringLiteral("session_start_failures_total"),
        QStringLiteral("Session servers that failed to start: not started, ended or not ready "
                       "in time."));
    m_directoryUp = m_registry.gauge(
        prefix + QStringLiteral("directory_up"),
        QStringLiteral("1 while the session directory answers the broker's statements, else 0."));
    m_directoryStatements = m_registry.histogram(
        prefix + QStringLiteral("directory_statement_duration_seconds"),
        QStringLiteral("Time the session directory took for each job of the broker's statements, "
                       "health checks included."),
        statementBuckets);
    m_connectionsHeld = m_registry.gauge(
        prefix + QStringLiteral("client_connections_held"),
        QStringLiteral("Client connections the broker holds: before their handshake, served and "
                       "answered."));
    m_connectionsWaiting = m_registry.gauge(
        prefix + QStringLiteral("client_connections_waiting"),
        QStringLiteral("Clients that wait for a place: handshakes the broker has not begun to "
                       "serve and connections accepted but not yet taken."));
}

QString huxBrokerMetrics::refusalName(huxBrokerClientConnection::eClientResponse code)
{
    switch (code) {
    case huxBrokerClientConnection::Success:
        return QString();
    case huxBrokerClientConnection::OutOfResources:
        return QStringLiteral("out_of_resources");
    case huxBrokerClientConnection::Rejected:
        return QStringLiteral("rejected");
    case huxBrokerClientConnection::SessionNotFound:
        return QStringLiteral("session_not_found");
    case huxBrokerClientConnection::Timeout:
        return QStringLiteral("timeout");
    case huxBrokerClientConnection::VersionMismatch:
        return QStringLiteral("version_mismatch");
    case huxBrokerClientConnection::LoginRequired:
        return QStringLiteral("login_required");
    case huxBrokerClientConnection::LoginFailed:
        return QStringLiteral("login_failed");
    case huxBrokerClientConnection::LoginNotAuthorized:
        return QStringLiteral("login_not_authorized");
    case huxBrokerClientConnection::LoginUnchecked:
        return QStringLiteral("login_unchecked");
    }
    return QString();
}

void huxBrokerMetrics::setSessionsRunning(int sessions)
{
    m_sessionsRunning->set(sessions);
}

void huxBrokerMetrics::setClientConnections(int held, int waiting)
{
    m_connectionsHeld->set(held);
    m_connectionsWaiting->set(waiting);
}

void huxBrokerMetrics::recordJoin()
{
    m_joins->increment();
}

void huxBrokerMetrics::recordRefusal(huxBrokerClientConnection::eClientResponse code)
{
    if (huxMetricsRegistry::Counter *refusals = m_refusals.value(code))
        refusals->increment();
}

void huxBrokerMetrics::recordSessionStart()
{
    m_sessionStarts->increment();
}

void huxBrokerMetrics::recordSessionStartFailure()
{
    m_sessionStartFailures->increment();
}

void huxBrokerMetrics::setDirectoryUp(bool up)
{
    m_directoryUp->set(up ? 1 : 0);
}

void huxBrokerMetrics::observeDirectoryStatement(double seconds)
{
    m_directoryStatements->observe(seconds);
}
