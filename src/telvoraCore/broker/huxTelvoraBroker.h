#pragma once

#include "telvoraCore_export.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QScopedPointer>
#include <QSize>
#include <QString>
#include <QUuid>
#include <QVariant>

#include <functional>
#include <memory>

class QDateTime;
class huxBrokerClientConnection;
class huxLoginCheck;
class huxTelvoraBrokerPrivate;

/*!
 * The session broker: a TCP service that streaming clients contact before
 * they open their stream connections.
 *
 * For each client it negotiates the packet stream version and either joins
 * the client to a running session (option "sessionId") or starts a session
 * server program on a free session slot, records the session in the broker
 * database and answers once the program printed TELVORA_SERVER_IS_READY().
 * A session ends, and its row is deleted, when its program ends.
 *
 * Every client answered with success gets a fresh admission secret, which
 * the broker hands to the session's server over the server's private
 * channel, its standard input (huxSessionServerChannel): the session's values
 * with the first client's secret right after the start, an admit message for
 * each joining client, whose reply waits until the server took the secret.
 * A client option outside huxSessionClientOptions::allowedKeys() is refused
 * before anything starts; the server's command line holds only what the
 * broker chose.
 *
 * Session slots come from the settings firstTelvoraServerPort and
 * maxSessions. Session server programs are looked up in the folder of the
 * setting sessionServerDirectory (the broker program's folder when empty),
 * and only names listed in sessionServerPrograms are started.
 *
 * Peers are bounded: a new session larger than maxSessionPixels, or with
 * sides or the options "dpi" and "screen-size" out of range, is refused
 * before anything starts; one address gets at most maxSessionsPerAddress
 * running sessions and holds at most maxConnectionsPerAddress connections
 * (a connection without a handshake is closed after 5 s); failed joins are
 * limited per address, per short id and in total. Connections waiting for
 * their handshake have places of their own, apart from the 30 of the clients
 * past it, and a new one takes the place of the one that has waited longest
 * (huxBrokerConnectionPlaces): idle connections cannot keep clients waiting.
 *
 * Who may start and join sessions is the setting login's choice: anyone
 * who reaches the broker ("none", the default, allowed only while the broker
 * listens on loopback), or ("directory") a client whose handshake gives a
 * user name and password the broker program's login check accepts
 * (setLoginCheck()): a member of an authorized group. The check runs off the
 * broker's thread, bounded in time; failed logins are limited per address
 * and per user name. The user is recorded with the session it started, and
 * handed to the session server with the session and with each admit message,
 * so that the first client is told who joins.
 *
 * Sessions are kept in the SQLite file of this host, or, when the setting
 * sessionDirectoryEngine says "postgresql", in a session directory the
 * brokers of several hosts share (see huxSessionDirectory).
 *
 * Everything runs in the thread that owns the broker, except the database
 * work, which huxBrokerSessionTable hands to a thread of its own with a
 * deadline for every request, and the login checks: a database or a
 * directory that stops answering never stops the broker.
 */
class TELVORACORE_EXPORT huxTelvoraBroker : public QObject
{
    Q_OBJECT
public:
    // What a session server prints when it is ready for clients.
    static const char *TELVORA_SERVER_IS_READY();
    // 2562
    static int defaultPort();

    explicit huxTelvoraBroker(QObject *parent = nullptr);
    ~huxTelvoraBroker() override;

    // Listens at clientPort() on the address of the setting listenAddress,
    // takes the session database for this broker alone, then deletes the
    // rows of sessions whose servers are gone; sessions whose servers an
    // earlier broker left running keep their rows and ports until they end
    // (they take no new viewers: this broker has no channel to them). False,
    // with the table untouched, when the setting is no address, another
    // program holds the port or another broker the database; false too when
    // the database cannot be used. Warns once when the session servers would
    // find no display.
    bool start();

    // Port 0 picks a free port; once listening, clientPort() returns it.
    void setClientPort(int port);
    int clientPort() const;

    // The session server host sent to clients that match no localhost rule;
    // empty: clients use the broker's own address.
    void setLocalhostName(const QString &name);
    // Clients in the subnet are sent hostName; the first matching rule wins.
    void appendLocalhostFilter(const QHostAddress &subnet, int prefixLength,
                               const QString &hostName);
    void setVideoEncoder(const QString &encoder);
    void enableServerDebug(bool enable);
    // What checks the logins of clients when the setting login is
    // "directory"; set before start(). Called on the broker's worker threads.
    void setLoginCheck(std::shared_ptr<const huxLoginCheck> check);

    // Stops every session server program; the sessions end as they do.
    void forceShutdown();

    /*!
     * Whether the broker serves: it listens for clients and its session
     * directory answers a cheap statement within deadlineMs (on the
     * directory's own worker thread: this thread never waits). done gets the
     * verdict and, in one line, why (or "ok"), in this thread, unless context
     * is gone by then; it may be called before this returns.
     */
    void checkHealth(int deadlineMs, QObject *context,
                     std::function<void(bool healthy, const QString &reason)> done);
    //! The broker's metrics (see huxBrokerMetrics), its gauges as they are now,
    //! in the Prometheus text exposition format.
    QByteArray metricsExposition();

protected slots:
    void onNewConnection();
    void onClientHandshake(int id);
    void onClientDisconnected(int id);
    void onProcessStarterFinished(int exitCode);

protected:
    void connectToExisting(huxBrokerClientConnection *connection, const QString &shortSessionId);
    // Starts the session server program for the connection's client; the
    // new session's UUID, or a null UUID when the program is not running.
    QUuid spawnApplication(huxBrokerClientConnection *connection, const QString &clientIdentifier,
                           const QSize &clientSize, const QMap<QString, QVariant> &options,
                           const QString &host, int port);
    void sessionFinished(const QUuid &sessionUuid);

private:
    // Starts the program at programPath as the server of the session
    // sessionUuid on the port; the UUID, or a null UUID when the program is
    // not running.
    QUuid startSessionServer(huxBrokerClientConnection *connection, const QUuid &sessionUuid,
                             const QString &programPath, const QString &clientIdentifier,
                             const QSize &clientSize, const QMap<QString, QVariant> &options,
                             int port);
    // Joins the connection's client to the session it names, or starts one
    // for it; its login, if one is asked for, is accepted.
    void serveClient(huxBrokerClientConnection *connection, int streamVersion,
                     const QDateTime &handshakeTime);

    Q_DECLARE_PRIVATE(huxTelvoraBroker)
    QScopedPointer<huxTelvoraBrokerPrivate> d_ptr;
};
