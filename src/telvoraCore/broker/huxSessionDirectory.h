#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QObject>
#include <QString>
#include <QTimer>

class huxBrokerDatabase;

/*!
 * A broker's part in a session directory the brokers of a site share.
 *
 * Lease: the broker holds a lease on its name in the directory and renews it
 * every leaseMs() / 3. The rows of a broker whose lease ran out (killed, host
 * lost) are removed by the other brokers, and no join is sent to them. 30 s:
 * three renewals fit in it, so one that comes late (a busy host, a statement
 * that ran into its 5 s time-out) costs a live broker nothing, and a viewer
 * asking for a session of a host that died is told "not found" within half a
 * minute instead of being sent to a server that is gone. A second broker of
 * the same name is refused while the lease runs.
 *
 * Reachability: a statement that fails, or a renewal, finds the database
 * gone; from then on isReachable() is false (the broker refuses new sessions
 * and joins) and the connection is tried again every 2 s. Once it answers,
 * the broker takes its lease again and reconnected() tells it to reconcile
 * its rows with the session servers still running.
 */
class huxSessionDirectory : public QObject
{
    Q_OBJECT
public:
    huxSessionDirectory(huxBrokerDatabase *database, const QString &brokerName,
                        QObject *parent = nullptr);
    ~huxSessionDirectory() override;

    static int leaseMs();

    //! Takes the lease. False, after a critical message, when another broker
    //! of this name holds it or the directory does not answer.
    bool start();
    bool isReachable() const { return m_reachable; }
    //! A statement failed: when the directory does not answer, it counts as unreachable.
    void reportFailure();

signals:
    void reconnected();

private:
    void tick();
    void becomeUnreachable(const QString &why);

    huxBrokerDatabase *m_database;
    QString m_brokerName;
    QString m_instance; // this process's claim on the name
    QTimer m_timer;
    bool m_reachable = false;
};
