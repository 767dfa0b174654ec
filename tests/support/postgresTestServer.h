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
    //! Starts the stopped server again on the same port and data.
    bool startAgain();
    bool isRunning() const { return m_running; }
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
    bool configureTls(const QString &data);
    bool handOver(const QString &path);

    QTemporaryDir m_folder;
    QString m_binaries;
    QString m_user; // the user the server runs as; empty: this one
    quint16 m_port = 0;
    bool m_tls = false;
    bool m_running = false;
    QString m_error;
};

} // namespace testSupport
