#pragma once

#include "huxAbstractDatabaseHandle.h"

#include <QString>

/*!
 * Where a PostgreSQL database is and how to reach it.
 *
 * hosts is a list as libpq takes it ("db1,db2"): libpq tries them in turn
 * and keeps the first that takes writes, so a site's standby takes over
 * once it has been promoted. The password never goes into a log or onto a
 * command line (the caller reads it from a file of its own). TLS is libpq's:
 * sslMode is its "sslmode", "verify-full" by default (TLS only, the server's
 * certificate signed by the CA in sslRootCertificate and made for the host
 * name connected to). Without sslRootCertificate libpq looks for the CA in
 * ~/.postgresql/root.crt.
 */
struct HUXSQL_EXPORT huxPostgresConnection
{
    QString hosts;
    int port = 5432;
    QString databaseName;
    QString userName;
    QString password; // empty: none (certificate authentication)
    // libpq waits at least this long per host, whatever it is told
    static constexpr int minimumConnectTimeoutSeconds = 2;

    int connectTimeoutSeconds = 2; // per host
    int statementTimeoutMs = 2000;
    QString sslMode = QStringLiteral("verify-full");
    QString sslRootCertificate;

    //! "user@database on hosts:port", for messages.
    QString description() const;
};

/*!
 * A PostgreSQL database used through Qt's QPSQL driver. Every wait has a
 * deadline: the connection attempt (connectTimeoutSeconds per host), each
 * statement (statementTimeoutMs, kept by the server) and the network under
 * it (TCP keep-alives and a user time-out, so a server host that vanished
 * ends a statement instead of blocking it for good).
 *
 * Where libpq knows "require_auth" (libpq 16 and later), it is told to
 * answer SCRAM only (with no password set, also a server that asks for
 * nothing): a server, or an impostor, that asks for a plain or an MD5
 * password gets none. An older libpq sends the password as the server asks
 * for it: there only the server's own rules (scram-sha-256 in pg_hba.conf)
 * and a verified TLS connection keep it from the network.
 */
class HUXSQL_EXPORT huxPostgresDatabaseHandle : public huxAbstractDatabaseHandle
{
public:
    explicit huxPostgresDatabaseHandle(const huxPostgresConnection &connection);
    ~huxPostgresDatabaseHandle() override;

    const huxPostgresConnection &connection() const { return m_connection; }

    // " BIGSERIAL PRIMARY KEY", " TEXT", " INTEGER", " BIGINT"
    QString dbTypeName(int typeIndex) const override;
    // Opens the connection and sets the statement time-out on it. A failure
    // is logged once, naming the user, the database, the hosts and the port.
    QSqlDatabase createPersistentDatabaseConnection(const QString &connectionName) override;
    // the statement time-out and the plan choice, on every new server session
    bool configureSession(QSqlDatabase &database) override;
    // A number libpq keeps with the session's connection (from this
    // process's count of sessions): a connection libpq opens again, even at
    // the address of the one it closed, carries none until it is asked.
    quintptr sessionMark(const QSqlDatabase &database) override;
    // nothing to tune
    void optimizeDatabase(QSqlDatabase &database) override;
    // the server keeps its own: a statement that runs is enough
    bool checkIntegrity(QSqlDatabase &database) override;
    // " RETURNING <id column>": read the id from the statement's one row
    QString insertQueryExtension(const QString &idColumn) const override;
    QString currentTimeMsExpression() const override;
    // Why the last connection attempt failed, in plain words where libpq's
    // text is known (TLS refused or not offered, a certificate not trusted or
    // made for another name) followed by libpq's own; empty after a success.
    QString lastConnectError() const { return m_lastConnectError; }

    // The socket of the database's connection to its server; -1 when it has none.
    static int socketOf(const QSqlDatabase &database);

    // Whether the libpq this program runs with knows the connection option
    // "require_auth" (PQlibVersion() 160000 and above).
    static bool libpqKnowsRequireAuth();

private:
    QString connectOptions() const;
    QString connectErrorInPlainWords(const QString &libpqText) const;

    huxPostgresConnection m_connection;
    QString m_lastConnectError;
};
