#include "huxPostgresDatabaseHandle.h"

#include "huxSqlColumn.h"
#include "huxSqlDatabaseHelper.h"
#include "huxsqlLogging.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

// Without an answer for this long the kernel ends the connection, so a
// statement to a server host that vanished fails instead of blocking.
constexpr int tcpUserTimeoutMs = 10000;
constexpr int keepAliveIdleSeconds = 5;
constexpr int keepAliveIntervalSeconds = 2;
constexpr int keepAliveCount = 3;
// libpq waits at least this long per host
constexpr int minimumConnectTimeoutSeconds = 2;

// a value of a libpq connection string, quoted as libpq reads it
QString quoted(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

} // namespace

QString huxPostgresConnection::description() const
{
    return QStringLiteral("user %1, database %2 on %3, port %4")
        .arg(userName, databaseName, hosts)
        .arg(port);
}

huxPostgresDatabaseHandle::huxPostgresDatabaseHandle(const huxPostgresConnection &connection)
    : m_connection(connection)
{ }

huxPostgresDatabaseHandle::~huxPostgresDatabaseHandle() = default;

QString huxPostgresDatabaseHandle::dbTypeName(int typeIndex) const
{
    switch (typeIndex) {
    case huxSqlColumn::RowId:
        return QStringLiteral(" BIGSERIAL PRIMARY KEY");
    case huxSqlColumn::Text:
        return QStringLiteral(" TEXT");
    case huxSqlColumn::Integer:
        return QStringLiteral(" INTEGER");
    case huxSqlColumn::BigInteger:
        return QStringLiteral(" BIGINT");
    default:
        qCWarning(lcHuxSql) << "No PostgreSQL type for type index" << typeIndex;
        return QString();
    }
}

QString huxPostgresDatabaseHandle::connectOptions() const
{
    // The driver splits the options at ';' and hands them to libpq as they
    // are; values are quoted for libpq.
    QStringList options {
        QStringLiteral("connect_timeout=%1")
            .arg(qMax(minimumConnectTimeoutSeconds, m_connection.connectTimeoutSeconds)),
        QStringLiteral("target_session_attrs=read-write"),
        QStringLiteral("sslmode=%1").arg(quoted(m_connection.sslMode)),
        QStringLiteral("keepalives=1"),
        QStringLiteral("keepalives_idle=%1").arg(keepAliveIdleSeconds),
        QStringLiteral("keepalives_interval=%1").arg(keepAliveIntervalSeconds),
        QStringLiteral("keepalives_count=%1").arg(keepAliveCount),
        QStringLiteral("tcp_user_timeout=%1").arg(tcpUserTimeoutMs),
        QStringLiteral("application_name=%1").arg(quoted(QStringLiteral("telvora"))),
    };
    if (!m_connection.sslRootCertificate.isEmpty())
        options << QStringLiteral("sslrootcert=%1").arg(quoted(m_connection.sslRootCertificate));
    return options.join(QLatin1Char(';'));
}

QSqlDatabase
huxPostgresDatabaseHandle::createPersistentDatabaseConnection(const QString &connectionName)
{
    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    if (!database.isValid()) {
        m_lastConnectError = QStringLiteral("Qt's PostgreSQL driver (QPSQL) is not installed");
        qCCritical(lcHuxSql).noquote() << "Cannot reach the database," << m_connection.description()
                                       << ':' << m_lastConnectError;
        return database;
    }
    database.setHostName(m_connection.hosts);
    database.setPort(m_connection.port);
    database.setDatabaseName(m_connection.databaseName);
    database.setUserName(m_connection.userName);
    database.setPassword(m_connection.password);
    database.setConnectOptions(connectOptions());
    if (!database.open()) {
        // libpq's text names hosts, ports and the user, never the password
        QString error = database.lastError().databaseText().simplified();
        if (error.isEmpty())
            error = database.lastError().text().simplified();
        // a database that stays away is told once, not at every attempt
        if (error != m_lastConnectError)
            qCCritical(lcHuxSql).noquote()
                << "Cannot reach the database," << m_connection.description() << ':' << error;
        m_lastConnectError = error;
        return database;
    }
    m_lastConnectError.clear();
    QSqlQuery query(database);
    if (!huxSqlDatabaseHelper::execQueryString(
            query,
            QStringLiteral("SET statement_timeout = %1").arg(m_connection.statementTimeoutMs),
            HUX_SQL_HERE)) {
        database.close(); // no statement may wait without a deadline
        return database;
    }
    // The statements prepared on this connection are small lookups whose
    // best plan does not depend on the values bound: one generic plan each,
    // made at the first execution, instead of a plan made anew at each of the
    // first five. A server older than 12 knows no such setting and plans as
    // before.
    if (!query.exec(QStringLiteral("SET plan_cache_mode = force_generic_plan")))
        qCDebug(lcHuxSql) << "The server keeps its own choice of plans:"
                          << query.lastError().text();
    return database;
}

void huxPostgresDatabaseHandle::optimizeDatabase(QSqlDatabase &database)
{
    Q_UNUSED(database)
}

bool huxPostgresDatabaseHandle::checkIntegrity(QSqlDatabase &database)
{
    QSqlQuery query(database);
    return huxSqlDatabaseHelper::execQueryString(query, QStringLiteral("SELECT 1"), HUX_SQL_HERE);
}

QString huxPostgresDatabaseHandle::insertQueryExtension(const QString &idColumn) const
{
    return QStringLiteral(" RETURNING ") + idColumn;
}

QString huxPostgresDatabaseHandle::currentTimeMsExpression() const
{
    return QStringLiteral("CAST(EXTRACT(EPOCH FROM clock_timestamp()) * 1000 AS BIGINT)");
}
