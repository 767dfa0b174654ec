#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include "telvoraCore_export.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class huxBrokerDatabaseWorker;
struct huxPostgresConnection;

/*!
 * A broker's part in a session directory the brokers of a site share.
 *
 * Lease: the broker holds a lease on its name in the directory and renews it
 * every leaseMs() / 3. The rows of a broker whose lease ran out (killed, host
 * lost) are removed by the other brokers, and no join is sent to them; a
 * broker that has held its own lease for less than a lease period (just
 * started, or back after the directory was away, when the others' leases
 * may have run out for the same reason) leaves them alone. 30 s:
 * three renewals fit in it, so one that comes late (a busy host, a statement
 * that ran into its time-out) costs a live broker nothing, and a viewer
 * asking for a session of a host that died is told "not found" within half a
 * minute instead of being sent to a server that is gone. A second broker of
 * the same name is refused while the lease runs.
 *
 * Reachability: every statement runs on the broker's database worker, with
 * a deadline. A request that fails or misses its deadline, or a renewal that
 * does, finds the directory gone; from then on isReachable() is false (the
 * broker refuses new sessions and joins at once, without asking the
 * database) and a fresh connection is tried in the background, one attempt
 * at a time: 2 s later, then less often (up to every 10 s) while it stays away. Once one answers, the broker takes its lease again
 * and reconnected() tells it to reconcile its rows with the session servers
 * still running. Nothing here waits on the database in the broker's thread,
 * except start() and stop(), bounded.
 */
class TELVORACORE_TEST_EXPORT huxSessionDirectory : public QObject
{
    Q_OBJECT
public:
    struct Deadlines
    {
        int requestMs = 2500; // a client's request: a statement or two
        int reconnectMs = 7000; // a new connection (every host tried) and the lease
    };
    //! From the directory's connect and statement time-outs.
    static Deadlines deadlinesFor(const huxPostgresConnection &connection);

    huxSessionDirectory(huxBrokerDatabaseWorker *worker, const QString &brokerName,
                        const Deadlines &deadlines, QObject *parent = nullptr);
    ~huxSessionDirectory() override;

    static int leaseMs();

    //! Takes the lease. False, after a critical message, when another broker
    //! of this name holds it or the directory does not answer in time.
    bool start();
    //! Gives the lease up, so that the others need not wait for it to run out.
    void stop();
    bool isReachable() const { return m_reachable; }
    int requestDeadlineMs() const { return m_deadlines.requestMs; }
    //! A request that needed the directory failed or missed its deadline:
    //! the directory counts as unreachable until a new connection answers.
    void reportFailure(const QString &why);

signals:
    //! isReachable() changed, after the start (emitted before reconnected()).
    void reachableChanged(bool reachable);
    void reconnected();

private:
    void tick();
    void renew();
    void reconnect();
    void becomeUnreachable(const QString &why);

    huxBrokerDatabaseWorker *m_worker;
    QString m_brokerName;
    QString m_instance; // this process's claim on the name
    Deadlines m_deadlines;
    QTimer m_timer;
    // since the lease was last taken: the others' rows wait a lease period
    QElapsedTimer m_connectedFor;
    int m_reconnectIntervalMs = 0;
    bool m_reachable = false;
    bool m_started = false;
    // a renewal or reconnection whose answer has not come yet
    bool m_waiting = false;
    // the other holder of the name was reported, until the lease is taken
    bool m_heldByOtherReported = false;
};
