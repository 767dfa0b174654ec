#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUuid>

namespace huxSessionPorts {

//! Whether a program listens on the port, on any address of this host: a
//! session server started on it could not listen there. Checked by binding
//! the port for a moment, as the session server would.
bool isHeld(int port);

} // namespace huxSessionPorts

/*!
 * Watches the session servers a broker found running when it started: the
 * servers of an earlier broker of this data folder that ended without
 * stopping them (killed, crashed). They are no children of this broker, so
 * their end reaches it only as their port coming free, which the watch
 * checks every intervalMs.
 */
class huxOrphanSessionWatch : public QObject
{
    Q_OBJECT
public:
    explicit huxOrphanSessionWatch(int intervalMs, QObject *parent = nullptr);

    void watch(const QUuid &sessionUuid, int port);
    int count() const { return m_ports.size(); }
    bool contains(const QUuid &sessionUuid) const { return m_ports.contains(sessionUuid); }
    QList<QUuid> sessions() const { return m_ports.keys(); }

signals:
    //! The session's server no longer holds its port: the session is over.
    void serverGone(const QUuid &sessionUuid, int port);

private:
    void check();

    QHash<QUuid, int> m_ports;
    QTimer m_timer;
};
