#include "huxPostgresDatabaseHandle.h"

#include "huxSqlColumn.h"
#include "huxSqlDatabaseHelper.h"
#include "huxsqlLogging.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <libpq-events.h>
#include <libpq-fe.h>

#include <atomic>

namespace {

// Without an answer for this long the kernel ends the connection, so a
// statement to a server host that vanished fails instead of blocking.
constexpr int tcpUserTimeoutMs = 10000;
constexpr int keepAliveIdleSeconds = 5;
constexpr int keepAliveIntervalSeconds = 2;
constexpr int keepAliveCount = 3;
// the first libpq that knows "require_auth"
constexpr int requireAuthLibpqVersion = 160000;

// a value of a libpq connection string, quoted as libpq reads it
QString quoted(const QString &value)
{
    QString text = value;
    text.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    text.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// The session marks: libpq keeps one with each connection it was given to,
// and drops it with the connection.
std::atomic<quintptr> sessionsMarked { 0 };
int sessionMarkEvents(PGEventId, void *, void *)
{
    return 1; // nothing to do for any event: the mark is a number, not memory
}

PGconn *nativeConnection(const QSqlDatabase &database)
{
    const QVariant native = database.driver() ? database.driver()->handle() : QVariant();
    if (!native.isValid() || qstrcmp(native.typeName(), "PGconn*") != 0)
        return nullptr;
    return *static_cast<PGconn *const *>(native.constData());
}

} // namespace

QString huxPostgresConnection::description() const
{
    return QStringLiteral("user %1, database %2 on %3, port %4")
        .arg(userName, databaseName, hosts)
        .arg(port);
}

int huxPostgresDatabaseHandle::socketOf(const QSqlDatabase &database)
{
    PGconn *connection = database.isOpen() ? nativeConnection(database) : nullptr;
    return connection ? PQsocket(connection) : -1;
}

bool huxPostgresDatabaseHandle::libpqKnowsRequireAuth()
{
    return PQlibVersion() >= requireAuthLibpqVersion;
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
            .arg(qMax(huxPostgresConnection::minimumConnectTimeoutSeconds,
                      m_connection.connectTimeoutSeconds)),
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
    // An older libpq refuses the whole connection for an option it does not
    // know. Without a password of its own the connection may still log in
    // without one (trust, a client certificate), but never hands a plain one
    // (from ~/.pgpass, say) to whoever asks.
    if (libpqKnowsRequireAuth())
        options << (m_connection.password.isEmpty()
                        ? QStringLiteral("require_auth=scram-sha-256,none")
                        : QStringLiteral("require_auth=scram-sha-256"));
    return options.join(QLatin1Char(';'));
}

QString huxPostgresDatabaseHandle::connectErrorInPlainWords(const QString &libpqText) const
{
    // libpq's messages as an English locale gives them; in another language
    // its own text stands alone
    const QString caFile = m_connection.sslRootCertificate.isEmpty()
        ? QStringLiteral("~/.postgresql/root.crt (libpq's default)")
        : m_connection.sslRootCertificate;
    QStringList causes;
    if (libpqText.contains(QLatin1String("server does not support SSL, but SSL was required")))
        causes << QStringLiteral("the server does not offer TLS (ssl is off there, or it is not "
                                 "the database server), and sslmode %1 takes no connection "
                                 "without TLS")
                      .arg(m_connection.sslMode);
    if (libpqText.contains(QLatin1String("root certificate file")))
        causes << QStringLiteral("the CA file %1 cannot be read").arg(caFile);
    if (libpqText.contains(QLatin1String("certificate verify failed")))
        causes << QStringLiteral("the server's certificate is not trusted: the CA in %1 did not "
                                 "sign it, or it has expired")
                      .arg(caFile);
    if (libpqText.contains(QLatin1String("does not match host name")))
        causes << QStringLiteral("the server's certificate is made for another name than the "
                                 "host connected to");
    if (libpqText.contains(QLatin1String("authentication method requirement")))
        causes << QStringLiteral("the server asked for the password in another way than SCRAM "
                                 "(plain or MD5), and was given none");
    if (causes.isEmpty())
        return libpqText;
    return causes.join(QStringLiteral("; ")) + QStringLiteral(" (libpq: %1)").arg(libpqText);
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
        error = connectErrorInPlainWords(error);
        // a database that stays away is told once, not at every attempt
        if (error != m_lastConnectError)
            qCCritical(lcHuxSql).noquote()
                << "Cannot reach the database," << m_connection.description() << ':' << error;
        m_lastConnectError = error;
        return database;
    }
    m_lastConnectError.clear();
    if (!configureSession(database))
        database.close(); // no statement may wait without a deadline
    return database;
}

bool huxPostgresDatabaseHandle::configureSession(QSqlDatabase &database)
{
    QSqlQuery query(database);
    if (!huxSqlDatabaseHelper::execQueryString(
            query,
            QStringLiteral("SET statement_timeout = %1").arg(m_connection.statementTimeoutMs),
            HUX_SQL_HERE))
        return false;
    // The statements prepared on this connection are small lookups whose
    // best plan does not depend on the values bound: one generic plan each,
    // made at the first execution, instead of a plan made anew at each of the
    // first five. A server older than 12 knows no such setting and plans as
    // before.
    if (!query.exec(QStringLiteral("SET plan_cache_mode = force_generic_plan")))
        qCDebug(lcHuxSql) << "The server keeps its own choice of plans:"
                          << query.lastError().text();
    return true;
}

quintptr huxPostgresDatabaseHandle::sessionMark(const QSqlDatabase &database)
{
    PGconn *connection = database.isOpen() ? nativeConnection(database) : nullptr;
    if (!connection)
        return 0;
    if (void *mark = PQinstanceData(connection, sessionMarkEvents))
        return quintptr(mark);
    const quintptr mark = ++sessionsMarked;
    if (!PQregisterEventProc(connection, sessionMarkEvents, "huxsql session mark", nullptr)
        || !PQsetInstanceData(connection, sessionMarkEvents, reinterpret_cast<void *>(mark))) {
        qCWarning(lcHuxSql) << "libpq keeps no mark with the connection: a session it opens again "
                               "is told from this one by its address only";
        return huxAbstractDatabaseHandle::sessionMark(database);
    }
    return mark;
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
