#include "huxBrokerDatabase.h"

#include "huxPostgresDatabaseHandle.h"
#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxSqlColumn.h"
#include "huxSqlDatabaseHelper.h"
#include "huxSqliteDatabaseHandle.h"
#include "huxStorage.h"
#include "telvoraCoreLogging.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace {

const QString sessionsTable = QStringLiteral("sessions");
const QString brokersTable = QStringLiteral("brokers");
const QString versionTable = QStringLiteral("version");

namespace column {
const QString id = QStringLiteral("id");
const QString sessionId = QStringLiteral("session_id");
const QString shortId = QStringLiteral("short_id");
const QString startTime = QStringLiteral("start_dt");
const QString hostname = QStringLiteral("hostname");
const QString port = QStringLiteral("port");
const QString width = QStringLiteral("width");
const QString height = QStringLiteral("height");
const QString appType = QStringLiteral("app_type");
const QString viewerCount = QStringLiteral("viewer_count");
const QString minorVersion = QStringLiteral("minor_version");
const QString broker = QStringLiteral("broker");
const QString startedBy = QStringLiteral("started_by");
const QString name = QStringLiteral("name");
const QString instance = QStringLiteral("instance");
const QString leaseUntil = QStringLiteral("lease_until");
} // namespace column

bool sanityChecksWanted()
{
    return huxSettingsManager::instance()
               ->value(huxSettings::System::databaseSanityCheckInterval)
               .toLongLong()
        != 0;
}

QString placeholder(const QString &name)
{
    return QLatin1Char(':') + name;
}

QString uuidValue(const QUuid &uuid)
{
    return uuid.toString(QUuid::WithBraces);
}

// One migration step: adds the columns to the table, then records the new
// minor version. Stops at the first column that cannot be added.
bool addColumnsAndSetMinorVersion(const QSqlDatabase &database, huxAbstractDatabaseHandle *handle,
                                  const QString &table, const QList<huxSqlColumn> &columns,
                                  int minorVersion)
{
    QSqlQuery query(database);
    for (const huxSqlColumn &added : columns) {
        if (!handle->addColumn(query, table, added)) {
            qCWarning(lcTelvoraCore) << "Adding column failed";
            return false;
        }
    }
    query.clear();
    if (!huxSqlDatabaseHelper::prepareQuery(
            query, QStringLiteral("UPDATE version SET minor_version = :minor WHERE id = 1"),
            HUX_SQL_HERE))
        return false;
    query.bindValue(QStringLiteral(":minor"), minorVersion);
    return huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE);
}

} // namespace

class huxBrokerDatabasePrivate
{
public:
    explicit huxBrokerDatabasePrivate(huxAbstractDatabaseHandle *handle)
        : handle(handle)
    { }

    QScopedPointer<huxAbstractDatabaseHandle> handle;
    huxSqliteDatabaseHandle *sqlite = nullptr;
    huxPostgresDatabaseHandle *postgres = nullptr;
    bool initialized = false;
    // never null: a null text would be bound as NULL, which equals nothing
    QString brokerName { QLatin1String("") };
};

huxBrokerDatabase::huxBrokerDatabase(QObject *parent)
    : huxSqlDatabaseBase(sanityChecksWanted(), parent)
{
    auto *sqlite = new huxSqliteDatabaseHandle(QStringLiteral("broker"),
                                               huxStorage::applicationDataLocation());
    d_ptr.reset(new huxBrokerDatabasePrivate(sqlite));
    d_ptr->sqlite = sqlite;
}

huxBrokerDatabase::huxBrokerDatabase(const huxPostgresConnection &connection, QObject *parent)
    : huxSqlDatabaseBase(sanityChecksWanted(), parent)
{
    auto *postgres = new huxPostgresDatabaseHandle(connection);
    d_ptr.reset(new huxBrokerDatabasePrivate(postgres));
    d_ptr->postgres = postgres;
}

huxBrokerDatabase::~huxBrokerDatabase()
{
    closeDatabaseConnectionForThread();
}

QPair<int, int> huxBrokerDatabase::versionOfDbCode() const
{
    return qMakePair(2, 4);
}

QString huxBrokerDatabase::connectionNameForThread()
{
    return QStringLiteral("BrokerDb_%1").arg(threadIdString());
}

huxAbstractDatabaseHandle *huxBrokerDatabase::databaseHandle()
{
    Q_D(huxBrokerDatabase);
    return d->handle.data();
}

QSqlDatabase huxBrokerDatabase::createDatabaseConnection()
{
    Q_D(huxBrokerDatabase);
    QSqlDatabase database = d->handle->createPersistentDatabaseConnection(connectionNameForThread());
    if (database.isOpen() && database.isValid())
        d->handle->optimizeDatabase(database);
    return database;
}

QString huxBrokerDatabase::databaseFilePath() const
{
    Q_D(const huxBrokerDatabase);
    return d->sqlite ? d->sqlite->databaseFilePath() : QString();
}

bool huxBrokerDatabase::isShared() const
{
    Q_D(const huxBrokerDatabase);
    return d->postgres != nullptr;
}

QString huxBrokerDatabase::connectionError()
{
    Q_D(huxBrokerDatabase);
    const QSqlDatabase database = openDatabaseConnectionForThread();
    if (database.isOpen())
        return QString();
    if (d->postgres && !d->postgres->lastConnectError().isEmpty())
        return d->postgres->lastConnectError();
    return database.lastError().text();
}

bool huxBrokerDatabase::initializeDatabase()
{
    Q_D(huxBrokerDatabase);
    if (!isValidVersion()) {
        if (versionStoredInDb() == qMakePair(2, 0))
            updateDb_v2_0_1();
        if (versionStoredInDb() == qMakePair(2, 1))
            updateDb_v2_1_2();
        if (versionStoredInDb() == qMakePair(2, 2))
            updateDb_v2_2_3();
        if (versionStoredInDb() == qMakePair(2, 3))
            updateDb_v2_3_4();
        createTables();
    }
    openDatabaseConnectionForThread();

    const QPair<int, int> stored = versionStoredInDb();
    if (stored == versionOfDbCode()) {
        d->initialized = true;
    } else {
        qCCritical(lcTelvoraCore) << "invalid broker db version. Expecting:" << versionOfDbCode()
                                  << "Found:" << stored;
    }
    return d->initialized;
}

bool huxBrokerDatabase::createTables()
{
    if (!createVersionTable())
        return false;

    huxAbstractDatabaseHandle *handle = databaseHandle();
    const QString text = handle->dbTypeName(huxSqlColumn::Text);
    const QString bigInteger = handle->dbTypeName(huxSqlColumn::BigInteger);
    const QString unique = QStringLiteral(" UNIQUE");
    const QStringList columns {
        column::id + handle->dbTypeName(huxSqlColumn::RowId),
        column::sessionId + text + unique,
        column::shortId + text + unique,
        column::startTime + bigInteger,
        column::hostname + text,
        column::port + bigInteger,
        column::width + bigInteger,
        column::height + bigInteger,
        column::appType + text,
        column::viewerCount + bigInteger,
        column::broker + text,
        column::startedBy + text,
    };
    const QStringList brokerColumns {
        column::name + text + QStringLiteral(" PRIMARY KEY"),
        column::instance + text,
        column::leaseUntil + bigInteger,
    };

    QSqlQuery query(openDatabaseConnectionForThread());
    return huxSqlDatabaseHelper::execQueryString(
               query,
               QStringLiteral("CREATE TABLE IF NOT EXISTS ") + sessionsTable + QStringLiteral(" (")
                   + columns.join(QStringLiteral(" , ")) + QStringLiteral(");"),
               HUX_SQL_HERE)
        && huxSqlDatabaseHelper::execQueryString(
               query,
               QStringLiteral("CREATE TABLE IF NOT EXISTS ") + brokersTable + QStringLiteral(" (")
                   + brokerColumns.join(QStringLiteral(" , ")) + QStringLiteral(");"),
               HUX_SQL_HERE);
}

bool huxBrokerDatabase::updateDb_v2_0_1()
{
    return addColumnsAndSetMinorVersion(
        openDatabaseConnectionForThread(), databaseHandle(), versionTable,
        { huxSqlColumn(column::minorVersion, huxSqlColumn::Integer) }, 1);
}

bool huxBrokerDatabase::updateDb_v2_1_2()
{
    // short_id comes without the UNIQUE constraint of new tables: SQLite
    // cannot add a UNIQUE column to an existing table
    return addColumnsAndSetMinorVersion(
        openDatabaseConnectionForThread(), databaseHandle(), sessionsTable,
        { huxSqlColumn(column::shortId, huxSqlColumn::Text),
          huxSqlColumn(column::viewerCount, huxSqlColumn::Integer) },
        2);
}

bool huxBrokerDatabase::updateDb_v2_2_3()
{
    // the brokers table is made with the others
    return addColumnsAndSetMinorVersion(openDatabaseConnectionForThread(), databaseHandle(),
                                        sessionsTable,
                                        { huxSqlColumn(column::broker, huxSqlColumn::Text) }, 3);
}

bool huxBrokerDatabase::updateDb_v2_3_4()
{
    // the rows of sessions started before have no user (NULL, read as empty)
    return addColumnsAndSetMinorVersion(openDatabaseConnectionForThread(), databaseHandle(),
                                        sessionsTable,
                                        { huxSqlColumn(column::startedBy, huxSqlColumn::Text) }, 4);
}

QList<huxBrokerDatabase::Session> huxBrokerDatabase::activeSessions(const QString &shortId)
{
    if (shortId.isEmpty())
        return selectSessions(QString(), {}, nullptr);
    return selectSessions(QStringLiteral("%1 = :%1").arg(column::shortId),
                          { { placeholder(column::shortId), shortId } }, nullptr);
}

void huxBrokerDatabase::setBrokerName(const QString &name)
{
    Q_D(huxBrokerDatabase);
    d->brokerName = name.isNull() ? QLatin1String("") : name;
}

QString huxBrokerDatabase::brokerName() const
{
    Q_D(const huxBrokerDatabase);
    return d->brokerName;
}

QList<huxBrokerDatabase::Session> huxBrokerDatabase::ownSessions(bool *ok)
{
    // rows written before brokers were named are this host's broker's
    return selectSessions(QStringLiteral("COALESCE(%1, '') = :me").arg(column::broker),
                          { { QStringLiteral(":me"), brokerName() } }, ok);
}

QList<huxBrokerDatabase::Session> huxBrokerDatabase::joinableSessions(const QString &shortId,
                                                                      bool *ok)
{
    // the other broker's lease is looked up by its name: no list of all
    // brokers with a running lease is built for one row
    const QString condition =
        QStringLiteral("%1 = :short AND (COALESCE(%2, '') IN ('', :me) OR EXISTS (SELECT 1 FROM "
                       "%4 WHERE %4.%3 = %7.%2 AND %4.%5 >= %6))")
            .arg(column::shortId, column::broker, column::name, brokersTable, column::leaseUntil,
                 databaseHandle()->currentTimeMsExpression(), sessionsTable);
    return selectSessions(
        condition,
        { { QStringLiteral(":short"), shortId }, { QStringLiteral(":me"), brokerName() } }, ok);
}

QList<huxBrokerDatabase::Session>
huxBrokerDatabase::selectSessions(const QString &condition,
                                  const QList<QPair<QString, QVariant>> &values, bool *ok)
{
    if (ok)
        *ok = false;
    const QStringList columns { column::id,          column::sessionId, column::hostname,
                                column::startTime,   column::port,      column::width,
                                column::height,      column::appType,   column::shortId,
                                column::viewerCount, column::startedBy };
    QString statement = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + sessionsTable;
    if (!condition.isEmpty())
        statement += QStringLiteral(" WHERE ") + condition + QLatin1Char(' ');
    statement += QStringLiteral(" ORDER BY ") + column::id;

    QList<Session> sessions;
    QSqlQuery query;
    if (!execPrepared(&query, statement, values, HUX_SQL_HERE))
        return sessions;
    if (ok)
        *ok = true;

    while (query.next()) {
        Session session;
        session.id = query.value(0).toLongLong();
        session.sessionUid = QUuid::fromString(query.value(1).toString());
        session.hostname = query.value(2).toString();
        session.startTime = QDateTime::fromMSecsSinceEpoch(query.value(3).toLongLong());
        session.port = query.value(4).toInt();
        session.size = QSize(query.value(5).toInt(), query.value(6).toInt());
        session.appType = query.value(7).toString();
        session.shortId = query.value(8).toString();
        session.viewerCount = query.value(9).isNull() ? 0 : query.value(9).toInt();
        session.startedBy = query.value(10).toString();
        sessions.append(session);
    }
    query.finish();
    return sessions;
}

qint64 huxBrokerDatabase::insertSession(const Session &session)
{
    const QList<QPair<QString, QVariant>> values {
        { column::sessionId, uuidValue(session.sessionUid) },
        { column::hostname, session.hostname },
        { column::appType, session.appType },
        { column::height, session.size.height() },
        { column::width, session.size.width() },
        { column::port, session.port },
        { column::startTime, session.startTime.toMSecsSinceEpoch() },
        { column::shortId, session.shortId },
        { column::broker, brokerName() },
        // never null: a session without a login has an empty user
        { column::startedBy, session.startedBy.isNull() ? QStringLiteral("") : session.startedBy },
    };
    QStringList names;
    QStringList placeholders;
    for (const auto &value : values) {
        names << value.first;
        placeholders << placeholder(value.first);
    }
    const QString statement = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                  .arg(sessionsTable, names.join(QStringLiteral(", ")),
                                       placeholders.join(QStringLiteral(", ")))
        + databaseHandle()->insertQueryExtension(column::id);

    QList<QPair<QString, QVariant>> bound;
    for (const auto &value : values)
        bound.append({ placeholder(value.first), value.second });
    QSqlQuery query;
    if (!execPrepared(&query, statement, bound, HUX_SQL_HERE)) {
        QSqlDatabase database = openDatabaseConnectionForThread();
        huxSqlDatabaseHelper::endWriteTransaction(database);
        return -1;
    }
    // an engine that returns the id as the statement's row, or one that
    // reports it by itself
    const qint64 id =
        query.next() ? query.value(0).toLongLong() : query.lastInsertId().toLongLong();
    query.finish();
    return id;
}

bool huxBrokerDatabase::removeSession(const QUuid &sessionUid)
{
    QSqlQuery query;
    // a failed statement reports -1 affected rows
    return execPrepared(&query,
                        QStringLiteral("DELETE FROM %1 WHERE %2 = :uid")
                            .arg(sessionsTable, column::sessionId),
                        { { QStringLiteral(":uid"), uuidValue(sessionUid) } }, HUX_SQL_HERE)
        && query.numRowsAffected() > 0;
}

int huxBrokerDatabase::clear()
{
    QSqlQuery query(openDatabaseConnectionForThread());
    if (!huxSqlDatabaseHelper::execQueryString(
            query, QStringLiteral("DELETE FROM %1").arg(sessionsTable), HUX_SQL_HERE)) {
        qCWarning(lcTelvoraCore) << "Clearing the session table failed";
        return 0;
    }
    return qMax(0, query.numRowsAffected());
}

void huxBrokerDatabase::increaseViewerCount(const QUuid &sessionUid)
{
    updateViewerCount(sessionUid, QStringLiteral("+ 1"));
}

void huxBrokerDatabase::decreaseViewerCount(const QUuid &sessionUid)
{
    updateViewerCount(sessionUid, QStringLiteral("- 1"));
}

bool huxBrokerDatabase::updateViewerCount(const QUuid &sessionUid, const QString &change)
{
    QSqlQuery query(openDatabaseConnectionForThread());
    // a new row has no viewer count yet; NULL + 1 would stay NULL
    if (!huxSqlDatabaseHelper::prepareQuery(
            query,
            QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) %3 WHERE %4 = :uid")
                .arg(sessionsTable, column::viewerCount, change, column::sessionId),
            HUX_SQL_HERE))
        return false;
    query.bindValue(QStringLiteral(":uid"), uuidValue(sessionUid));
    return huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE);
}

huxBrokerDatabase::Lease huxBrokerDatabase::takeLease(const QString &instance, int leaseMs)
{
    const QString now = databaseHandle()->currentTimeMsExpression();
    QSqlDatabase database = openDatabaseConnectionForThread();
    QSqlQuery query(database);
    // one that ran out, or this process's own, is taken over
    if (!huxSqlDatabaseHelper::prepareQuery(
            query,
            QStringLiteral("UPDATE %1 SET %2 = :instance, %3 = %4 + :lease WHERE %5 = :me AND "
                           "(%2 = :instance OR %3 < %4)")
                .arg(brokersTable, column::instance, column::leaseUntil, now, column::name),
            HUX_SQL_HERE))
        return Lease::Failed;
    query.bindValue(QStringLiteral(":instance"), instance);
    query.bindValue(QStringLiteral(":lease"), qint64(leaseMs));
    query.bindValue(QStringLiteral(":me"), brokerName());
    if (!huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE))
        return Lease::Failed;
    if (query.numRowsAffected() > 0)
        return Lease::Taken;

    // A lease that runs is another broker's of this name; none at all is made
    // here. (Two brokers of one name starting at once: the second insert fails.)
    query.clear();
    if (!huxSqlDatabaseHelper::prepareQuery(query,
                                            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :me")
                                                .arg(brokersTable, column::name),
                                            HUX_SQL_HERE))
        return Lease::Failed;
    query.bindValue(QStringLiteral(":me"), brokerName());
    if (!huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE) || !query.next())
        return Lease::Failed;
    if (query.value(0).toInt() > 0)
        return Lease::HeldByOther;
    query.clear();
    if (!huxSqlDatabaseHelper::prepareQuery(
            query,
            QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (:me, :instance, %5 + :lease)")
                .arg(brokersTable, column::name, column::instance, column::leaseUntil, now),
            HUX_SQL_HERE))
        return Lease::Failed;
    query.bindValue(QStringLiteral(":me"), brokerName());
    query.bindValue(QStringLiteral(":instance"), instance);
    query.bindValue(QStringLiteral(":lease"), qint64(leaseMs));
    if (huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE))
        return Lease::Taken;
    huxSqlDatabaseHelper::endWriteTransaction(database);
    return Lease::HeldByOther;
}

bool huxBrokerDatabase::renewLease(const QString &instance, int leaseMs)
{
    const QString now = databaseHandle()->currentTimeMsExpression();
    QSqlQuery query;
    // a lease that ran out is not renewed: the others may have removed the
    // rows, which the broker then puts back
    return execPrepared(
               &query,
               QStringLiteral("UPDATE %1 SET %2 = %3 + :lease WHERE %4 = :me AND %5 = "
                              ":instance AND %2 >= %3")
                   .arg(brokersTable, column::leaseUntil, now, column::name, column::instance),
               { { QStringLiteral(":lease"), qint64(leaseMs) },
                 { QStringLiteral(":me"), brokerName() },
                 { QStringLiteral(":instance"), instance } },
               HUX_SQL_HERE)
        && query.numRowsAffected() > 0;
}

void huxBrokerDatabase::releaseLease(const QString &instance)
{
    QSqlQuery query(openDatabaseConnectionForThread());
    if (!huxSqlDatabaseHelper::prepareQuery(
            query,
            QStringLiteral("DELETE FROM %1 WHERE %2 = :me AND %3 = :instance")
                .arg(brokersTable, column::name, column::instance),
            HUX_SQL_HERE))
        return;
    query.bindValue(QStringLiteral(":me"), brokerName());
    query.bindValue(QStringLiteral(":instance"), instance);
    huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE);
}

int huxBrokerDatabase::removeExpiredBrokers()
{
    QSqlQuery query(openDatabaseConnectionForThread());
    if (!huxSqlDatabaseHelper::execQueryString(
            query,
            QStringLiteral("DELETE FROM %1 WHERE %2 < %3")
                .arg(brokersTable, column::leaseUntil, databaseHandle()->currentTimeMsExpression()),
            HUX_SQL_HERE))
        return 0;
    // the rows of brokers without a lease: run out, or given up at their end
    if (!huxSqlDatabaseHelper::execQueryString(
            query,
            QStringLiteral("DELETE FROM %1 WHERE COALESCE(%2, '') <> '' AND %2 NOT IN (SELECT %3 "
                           "FROM %4)")
                .arg(sessionsTable, column::broker, column::name, brokersTable),
            HUX_SQL_HERE))
        return 0;
    return qMax(0, query.numRowsAffected());
}

bool huxBrokerDatabase::ping()
{
    QSqlDatabase database = openDatabaseConnectionForThread();
    if (!database.isOpen())
        return false;
    QSqlQuery query(database);
    // quietly: a directory that is away is reported once, by the caller
    return query.exec(QStringLiteral("SELECT 1")) && query.next();
}

void huxBrokerDatabase::reconnect()
{
    closeDatabaseConnectionForThread();
}

int huxBrokerDatabase::connectionSocket()
{
    Q_D(huxBrokerDatabase);
    if (!d->postgres)
        return -1;
    return huxPostgresDatabaseHandle::socketOf(
        QSqlDatabase::database(connectionNameForThread(), false));
}
