#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testSupport {

/*!
 * A PostgreSQL server of a test's own: a cluster in a temporary folder,
 * listening on a free port of the loopback addresses 127.0.0.1 to 127.0.0.3
 * and on a socket in its folder. The server refuses to run as root, so a
 * test run by root starts it as the system user "postgres" (made by
 * Debian's package) or, without that user, as "nobody". Clients on TCP log
 * in with a password (SCRAM); the test itself uses the socket as the
 * superuser. With TLS on, TCP clients must use TLS (hostssl) and the server
 * shows a certificate for "localhost" and 127.0.0.1 from a test CA of its
 * own. The server is stopped, with a deadline, when the object goes.
 *
 * Faults of the database host: pause() stops every process of the server
 * (a hung host: connections wait in the system's queue, statements are never
 * answered), stopImmediately() ends it as a crash would. Fail-over: the
 * server streams its changes to standbys (startStandbyOf()), one of which
 * promote() makes the new primary.
 */
class postgresTestServer
{
public:
    postgresTestServer() = default;
    ~postgresTestServer();
    postgresTestServer(const postgresTestServer &) = delete;
    postgresTestServer &operator=(const postgresTestServer &) = delete;

    //! Why PostgreSQL tests cannot run here (its programs are not installed); empty when they can.
    static QString missingReason();

    //! Before start(): whether the server offers TLS (and takes TCP clients over TLS only).
    void setTlsEnabled(bool enabled) { m_tls = enabled; }
    //! Makes the cluster and starts the server; false, with error(), when it did not start.
    bool start();
    //! Stops the server (fast shutdown: its clients are cut), 30 s at most; then kills it.
    bool stop();
    //! Stops the server at once (immediate shutdown: no checkpoint, its clients cut), as the
    //! server of a host that fails ends; 30 s at most, then it is killed.
    bool stopImmediately();
    //! Starts the stopped server again on the same port and data.
    bool startAgain();
    bool isRunning() const { return m_running; }

    /*!
     * Stops (SIGSTOP) the server's postmaster and every process it started,
     * and returns once all of them are stopped (5 s at most): the server
     * takes new connections into the system's queue and answers nothing, on
     * them or on the connections it had. False, with error(), when a process
     * could not be stopped (those that were are resumed).
     */
    bool pause();
    //! Lets the paused server go on (SIGCONT); stop() and the destructor do it too.
    bool resume();
    bool isPaused() const { return m_paused; }

    /*!
     * Makes this (not started) server a streaming standby of the running
     * primary and starts it: a base backup of the primary (pg_basebackup -R,
     * over the primary's socket as its superuser), listening on address at
     * the primary's port (as a site's standby host listens on the port its
     * primary does) and on a socket in its own folder. With TLS on the
     * primary, it takes TCP clients over TLS only, showing a certificate for
     * address from the primary's CA (caCertificateFile() is the primary's).
     * Returns once it takes read-only connections; false, with error(),
     * when it did not start.
     */
    bool startStandbyOf(const postgresTestServer &primary, const QString &address);
    //! Makes the standby the primary; returns once it takes writes (30 s at most).
    bool promote();
    QString error() const { return m_error; }

    quint16 port() const { return m_port; }
    //! The CA file that checks the server's certificate; empty without TLS.
    QString caCertificateFile() const;

    /*!
     * A role that logs in with the password and a new database it owns
     * (dropped first when it exists, with every connection to it).
     */
    bool createDatabase(const QString &database, const QString &user, const QString &password);
    /*!
     * A role that logs in with the password (made, or given the password
     * anew), member of the groups: roles that cannot log in, made when
     * missing. Roles belong to the whole server, not to one database.
     */
    bool createLoginRole(const QString &user, const QString &password,
                         const QStringList &groups = QStringList());
    //! Runs SQL as the superuser in the database: psql's unaligned rows ('|'
    //! between fields), trimmed; "<psql failed>" (and a warning) when it failed.
    QString psql(const QString &database, const QString &sql, bool *ok = nullptr);

private:
    bool run(const QString &program, const QStringList &arguments, int timeoutMs,
             QString *output = nullptr);
    bool startServer();
    bool stopServer(const QString &mode);
    bool configureTls(const QString &data);
    bool handOver(const QString &path);
    bool issueStandbyCertificate(const postgresTestServer &primary, const QString &address,
                                 QString *settings);
    //! The postmaster's process id from its pid file, checked against /proc; 0 when none runs.
    qint64 postmasterProcessId() const;
    QString dataPath() const;

    QTemporaryDir m_folder;
    QString m_caFolder; // where the CA that signed the server's certificate lies
    QString m_binaries;
    QString m_user; // the user the server runs as; empty: this one
    quint16 m_port = 0;
    bool m_tls = false;
    bool m_running = false;
    bool m_paused = false;
    QString m_error;
};

} // namespace testSupport
