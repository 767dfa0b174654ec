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
 * sslMode is its
 * "sslmode" ("prefer" by default; "verify-full" with sslRootCertificate to
 * check the server's name against a site's CA).
 */
struct HUXSQL_EXPORT huxPostgresConnection
{
    QString hosts;
    int port = 5432;
    QString databaseName;
    QString userName;
    QString password; // empty: none (certificate authentication)
    int connectTimeoutSeconds = 5; // per host; libpq takes 2 s at least
    int statementTimeoutMs = 5000;
    QString sslMode = QStringLiteral("prefer");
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
    // nothing to tune
    void optimizeDatabase(QSqlDatabase &database) override;
    // the server keeps its own: a statement that runs is enough
    bool checkIntegrity(QSqlDatabase &database) override;
    // " RETURNING <id column>": read the id from the statement's one row
    QString insertQueryExtension(const QString &idColumn) const override;
    QString currentTimeMsExpression() const override;
    // Why the last connection attempt failed; empty after a success.
    QString lastConnectError() const { return m_lastConnectError; }

private:
    QString connectOptions() const;

    huxPostgresConnection m_connection;
    QString m_lastConnectError;
};
