#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "huxBrokerClientConnection.h"
#include "huxMetricsRegistry.h"
#include "telvoraCore_export.h"

#include <QByteArray>
#include <QHash>
#include <QString>

/*!
 * What the broker tells its monitoring: the metrics named
 * telvora_broker_..., in a registry of their own.
 *
 * The broker's thread counts its clients' answers and session starts and
 * sets the gauges as they change; the database worker's thread times each
 * statement; the monitoring thread reads them all (exposition()). Every
 * value is an atomic of the registry, so no thread waits for another.
 *
 * No label holds anything a peer chose: the one label, "code", is the
 * stable name of a refusal code (refusalName()), and no metric carries a
 * patient id, user, host or session id.
 */
class TELVORACORE_TEST_EXPORT huxBrokerMetrics
{
public:
    huxBrokerMetrics();

    //! The label of a refusal code: lower case words joined by '_'
    //! ("session_not_found"); empty for Success, which is no refusal.
    static QString refusalName(huxBrokerClientConnection::eClientResponse code);

    void setSessionsRunning(int sessions);
    //! held: connections the broker holds (waiting for their handshake,
    //! served or answered); waiting: clients accepted that wait for a place.
    void setClientConnections(int held, int waiting);
    //! A client joined a running session.
    void recordJoin();
    void recordRefusal(huxBrokerClientConnection::eClientResponse code);
    //! A session server became ready for its session, or failed to.
    void recordSessionStart();
    void recordSessionStartFailure();
    void setDirectoryUp(bool up);
    void observeDirectoryStatement(double seconds);

    QByteArray exposition() const { return m_registry.exposition(); }

private:
    huxMetricsRegistry m_registry;
    huxMetricsRegistry::Gauge *m_sessionsRunning;
    huxMetricsRegistry::Gauge *m_connectionsHeld;
    huxMetricsRegistry::Gauge *m_connectionsWaiting;
    huxMetricsRegistry::Counter *m_joins;
    // made at the start for every code, so that each series exists from 0
    QHash<int, huxMetricsRegistry::Counter *> m_refusals;
    huxMetricsRegistry::Counter *m_sessionStarts;
    huxMetricsRegistry::Counter *m_sessionStartFailures;
    huxMetricsRegistry::Gauge *m_directoryUp;
    huxMetricsRegistry::Histogram *m_directoryStatements;
};
