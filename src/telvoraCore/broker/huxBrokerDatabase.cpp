#include "huxBrokerDatabase.h"

#include "huxBrokerDatabasePrivileges.h"
#include "huxPostgresDatabaseHandle.h"
#include "huxSessionDirectorySettingKeys.h"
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

#include <atomic>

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
const QString address = QStringLiteral("address");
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

QString versionText(const QPair<int, int> &version)
{
    return QStringLiteral("%1.%2").arg(version.first).arg(version.second);
}

// A broker whose role does not own the tables meets a schema older than its own.
void refuseSchemaChange(const QString &directory, const QPair<int, int> &stored,
                        const QPair<int, int> &needed,
                        const huxBrokerDatabasePrivileges::SchemaAccess &access)
{
    QString found;
    if (!access.versionTableExists)
        found = QStringLiteral("has no broker tables yet");
    else if (!access.versionReadable)
        found = QStringLiteral("has tables this broker's role may not read yet (the role \"%1\" "
                               "has no rights on them)")
                    .arg(QLatin1String(huxBrokerDatabasePrivileges::BrokerGroup));
    else
        found = QStringLiteral("holds schema %1").arg(versionText(stored));
    qCCritical(lcTelvoraCore).noquote()
        << QStringLiteral("The session directory (%1) %2, and this broker needs schema %3: only "
                          "the role that owns its tables, \"%4\", may create or migrate them. "
                          "Start one broker once as that role (setting %5 and its password "
                          "file), then this one again.")
               .arg(directory, found, versionText(needed), access.owner,
                    huxSettings::Telvora::sessionDirectoryUser.path());
}

// A broker whose role does not own the tables writes only the rows named as
// the role: named otherwise, it could write none.
void refuseBrokerName(const QString &directory, const QString &brokerName,
                      const huxBrokerDatabasePrivileges::SchemaAccess &access)
{
    qCCritical(lcTelvoraCore).noquote()
        << QStringLiteral("In the session directory (%1) the role \"%2\" may write only the rows "
                          "of the broker named \"%2\", and this broker is named \"%3\": set %4 "
                          "to the role's name, or give the broker a role of its name.")
               .arg(directory, access.role, brokerName, huxSettings::Telvora::brokerName.path());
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

    static std::atomic<quint64> objectsMade;

    QScopedPointer<huxAbstractDatabaseHandle> handle;
    huxSqliteDatabaseHandle *sqlite = nullptr;
    huxPostgresDatabaseHandle *postgres = nullptr;
    const quint64 serial = ++objectsMade;
    bool initialized = false;
    // never null: a null text would be bound as NULL, which equals nothing
    QString brokerName { QLatin1String("") };
    // NULL in the lease until set, so that it equals no session's host
    QString serverAddress;
    std::function<void(int)> connectionOpened;
};

std::atomic<quint64> huxBrokerDatabasePrivate::objectsMade { 0 };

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
    return qMakePair(2, 5);
}

QString huxBrokerDatabase::connectionNameForThread() const
{
    Q_D(const huxBrokerDatabase);
    // one name per object and thread: two objects on one thread (brokers of
    // two roles in one program) must not share a connection
    return QStringLiteral("BrokerDb_%1_%2").arg(d->serial).arg(threadIdString());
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
    if (d->connectionOpened && d->postgres && database.isOpen())
        d->connectionOpened(huxPostgresDatabaseHandle::socketOf(database));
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
    d->initialized = false;
    QSqlDatabase database = openDatabaseConnectionForThread();
    if (d->postgres && database.isOpen()) {
        // Brokers of several hosts may start at once on a database none of
        // them made: PostgreSQL's CREATE TABLE IF NOT EXISTS and ALTER TABLE
        // race with each other. The whole check, migration and creation runs
        // in one transaction under the schema's lock: one broker changes
        // the schema, the others wait for it and find the current version.
        huxBrokerDatabasePrivileges privileges(database);
        const bool locked = database.transaction() && privileges.lockSchema();
        const SchemaUpdate update = locked ? updateSchema() : SchemaUpdate::Failed;
        if (update != SchemaUpdate::Done || !database.commit()) {
            huxSqlDatabaseHelper::endWriteTransaction(database);
            if (update == SchemaUpdate::Refused)
                return false;
        }
    } else if (database.isOpen()) {
        // an SQLite file belongs to one broker (huxBrokerDatabaseLock)
        updateSchema();
    }

    const QPair<int, int> stored = versionStoredInDb();
    if (stored == versionOfDbCode()) {
        d->initialized = true;
    } else {
        qCCritical(lcTelvoraCore) << "invalid broker db version. Expecting:" << versionOfDbCode()
                                  << "Found:" << stored;
    }
    return d->initialized;
}

huxBrokerDatabase::SchemaUpdate huxBrokerDatabase::updateSchema()
{
    Q_D(huxBrokerDatabase);
    const QPair<int, int> current = versionOfDbCode();
    if (!d->postgres) {
        const QPair<int, int> stored = versionStoredInDb();
        // a newer broker's schema is left alone
        if (stored > current)
            return SchemaUpdate::Failed;
        return stored == current || migrate(stored) ? SchemaUpdate::Done : SchemaUpdate::Failed;
    }

    huxBrokerDatabasePrivileges privileges(openDatabaseConnectionForThread());
    const huxBrokerDatabasePrivileges::SchemaAccess access = privileges.schemaAccess();
    if (access.rights == huxBrokerDatabasePrivileges::SchemaAccess::Unknown)
        return SchemaUpdate::Failed;
    // a version table this role may not read is told as such, not as a failed statement
    const QPair<int, int> stored = access.versionReadable ? versionStoredInDb() : qMakePair(0, 0);
    if (stored > current)
        return SchemaUpdate::Failed;
    if (access.rights == huxBrokerDatabasePrivileges::SchemaAccess::Other) {
        if (brokerName() != access.role) {
            refuseBrokerName(d->postgres->connection().description(), brokerName(), access);
            return SchemaUpdate::Refused;
        }
        if (stored == current)
            return SchemaUpdate::Done;
        refuseSchemaChange(d->postgres->connection().description(), stored, current, access);
        return SchemaUpdate::Refused;
    }
    if (stored != current && !migrate(stored))
        return SchemaUpdate::Failed;
    // also for a group the site made after the tables, at the owner's next start
    return privileges.grantToBrokerGroup() ? SchemaUpdate::Done : SchemaUpdate::Failed;
}

bool huxBrokerDatabase::migrate(QPair<int, int> version)
{
    if (version == qMakePair(0, 0))
        return createTables();
    using Step = bool (huxBrokerDatabase::*)();
    const QList<QPair<QPair<int, int>, Step>> steps {
        { { 2, 0 }, &huxBrokerDatabase::updateDb_v2_0_1 },
        { { 2, 1 }, &huxBrokerDatabase::updateDb_v2_1_2 },
        { { 2, 2 }, &huxBrokerDatabase::updateDb_v2_2_3 },
        { { 2, 3 }, &huxBrokerDatabase::updateDb_v2_3_4 },
        { { 2, 4 }, &huxBrokerDatabase::updateDb_v2_4_5 },
    };
    // each step ends at the next minor version; the first that fails ends the migration
    for (const auto &step : steps) {
        if (version != step.first)
            continue;
        if (!(this->*step.second)())
            return false;
        version.second += 1;
    }
    return version == versionOfDbCode();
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
    QSqlDatabase database = openDatabaseConnectionForThread();
    QSqlQuery query(database);
    if (!huxSqlDatabaseHelper::execQueryString(
            query,
            QStringLiteral("CREATE TABLE IF NOT EXISTS ") + sessionsTable + QStringLiteral(" (")
                + columns.join(QStringLiteral(" , ")) + QStringLiteral(");"),
            HUX_SQL_HERE)
        || !createBrokersTable(true))
        return false;
    Q_D(huxBrokerDatabase);
    return !d->postgres
        || huxBrokerDatabasePrivileges(database).install(handle->currentTimeMsExpression());
}

bool huxBrokerDatabase::createBrokersTable(bool withAddress)
{
    huxAbstractDatabaseHandle *handle = databaseHandle();
    const QString text = handle->dbTypeName(huxSqlColumn::Text);
    QStringList brokerColumns {
        column::name + text + QStringLiteral(" PRIMARY KEY"),
        column::instance + text,
        column::leaseUntil + handle->dbTypeName(huxSqlColumn::BigInteger),
    };
    if (withAddress)
        brokerColumns << column::address + text;
    QSqlQuery query(openDatabaseConnectionForThread());
    return huxSqlDatabaseHelper::execQueryString(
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
    // the brokers table as schema 2.3 had it, which the later steps extend
    return createBrokersTable(false)
        && addColumnsAndSetMinorVersion(openDatabaseConnectionForThread(), databaseHandle(),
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

bool huxBrokerDatabase::updateDb_v2_4_5()
{
    // Each broker registers the address of its session servers with its
    // lease; and a shared directory gets the rules of who writes which rows.
    Q_D(huxBrokerDatabase);
    QSqlDatabase database = openDatabaseConnectionForThread();
    return (!d->postgres
            || huxBrokerDatabasePrivileges(database).install(
                databaseHandle()->currentTimeMsExpression()))
        && addColumnsAndSetMinorVersion(database, databaseHandle(), brokersTable,
                                        { huxSqlColumn(column::address, huxSqlColumn::Text) }, 5);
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

void huxBrokerDatabase::setServerAddress(const QString &address)
{
    Q_D(huxBrokerDatabase);
    d->serverAddress = address;
}

QList<huxBrokerDatabase::Session> huxBrokerDatabase::ownSessions(bool *ok)
{
    // rows written before brokers were named are this host's broker's
    return selectSessions(QStringLiteral("COALESCE(%1, '') = :me").arg(column::broker),
                          { { QStringLiteral(":me"), brokerName() } }, ok);
}

QString huxBrokerDatabase::leaseOfRowsBroker(const QString &leaseTest)
{
    // The other broker's lease is looked up by its name: no list of all
    // brokers with a running lease is built for one row. Only a row whose
    // host is the address that broker registered with its lease counts: a
    // row sends viewers nowhere but to the host its broker stands for.
    return QStringLiteral("EXISTS (SELECT 1 FROM %2 WHERE %2.%1 = %4.%3 AND %2.%5 %6 %7 AND "
                          "%2.%8 = %4.%9)")
        .arg(column::name, brokersTable, column::broker, sessionsTable, column::leaseUntil,
             leaseTest, databaseHandle()->currentTimeMsExpression(), column::address,
             column::hostname);
}

QList<huxBrokerDatabase::Session> huxBrokerDatabase::joinableSessions(const QString &shortId,
                                                                      bool *ok)
{
    const QString condition =
        QStringLiteral("%1 = :short AND (COALESCE(%2, '') IN ('', :me) OR %3)")
            .arg(column::shortId, column::broker, leaseOfRowsBroker(QStringLiteral(">=")));
    return selectSessions(
        condition,
        { { QStringLiteral(":short"), shortId }, { QStringLiteral(":me"), brokerName() } }, ok);
}

QList<huxBrokerDatabase::Session>
huxBrokerDatabase::sessionsOfAbsentBrokers(const QString &shortId, bool *ok)
{
    const QString condition =
        QStringLiteral("%1 = :short AND COALESCE(%2, '') NOT IN ('', :me) AND %3")
            .arg(column::shortId, column::broker, leaseOfRowsBroker(QStringLiteral("<")));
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

bool huxBrokerDatabase::setViewerCount(const QUuid &sessionUid, int count)
{
    if (count < 0) {
        qCWarning(lcTelvoraCore) << "Not writing a negative viewer count" << count;
        return false;
    }
    QSqlQuery query;
    return execPrepared(&query,
                        QStringLiteral("UPDATE %1 SET %2 = :count WHERE %3 = :uid")
                            .arg(sessionsTable, column::viewerCount, column::sessionId),
                        { { QStringLiteral(":count"), count },
                          { QStringLiteral(":uid"), uuidValue(sessionUid) } },
                        HUX_SQL_HERE)
        && query.numRowsAffected() > 0;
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

QVariant huxBrokerDatabase::serverAddressValue() const
{
    Q_D(const huxBrokerDatabase);
    // none: NULL, which equals no session's host
    return d->serverAddress.isEmpty() ? QVariant(QVariant::String) : QVariant(d->serverAddress);
}

huxBrokerDatabase::Lease
huxBrokerDatabase::takeLease(const QString &instance, int leaseMs,
                             const std::function<bool(const QString &holderInstance)> &holderGone)
{
    const QString now = databaseHandle()->currentTimeMsExpression();
    QSqlDatabase database = openDatabaseConnectionForThread();
    QSqlQuery query(database);
    const auto run = [&](const QString &statement, const QList<QPair<QString, QVariant>> &values) {
        if (!huxSqlDatabaseHelper::prepareQuery(query, statement, HUX_SQL_HERE))
            return false;
        for (const auto &value : values)
            query.bindValue(value.first, value.second);
        return huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE);
    };
    const QPair<QString, QVariant> me { QStringLiteral(":me"), brokerName() };
    const QList<QPair<QString, QVariant>> claim {
        me,
        { QStringLiteral(":instance"), instance },
        { QStringLiteral(":lease"), qint64(leaseMs) },
        { QStringLiteral(":address"), serverAddressValue() },
    };
    const QString takeOver =
        QStringLiteral("UPDATE %1 SET %2 = :instance, %3 = %4 + :lease, %5 = :address WHERE %6 = "
                       ":me AND ")
            .arg(brokersTable, column::instance, column::leaseUntil, now, column::address,
                 column::name);

    // one that ran out, or this process's own, is taken over
    if (!run(takeOver
                 + QStringLiteral("(%1 = :instance OR %2 < %3)")
                       .arg(column::instance, column::leaseUntil, now),
             claim))
        return Lease::Failed;
    if (query.numRowsAffected() > 0)
        return Lease::Taken;

    // A lease that runs is another process's of this name; none at all is
    // made here. (Two brokers of one name starting at once: the second insert fails.)
    if (!run(QStringLiteral("SELECT COALESCE(%1, '') FROM %2 WHERE %3 = :me")
                 .arg(column::instance, brokersTable, column::name),
             { me }))
        return Lease::Failed;
    if (query.next()) {
        const QString holder = query.value(0).toString();
        query.finish();
        if (!holderGone || !holderGone(holder))
            return Lease::HeldByOther;
        // Its holder is gone (restarted): taken over only while that holder
        // still has it, so that of two processes that found it gone, one wins.
        QList<QPair<QString, QVariant>> values = claim;
        values.append({ QStringLiteral(":holder"), holder });
        if (!run(takeOver + QStringLiteral("COALESCE(%1, '') = :holder").arg(column::instance),
                 values))
            return Lease::Failed;
        return query.numRowsAffected() > 0 ? Lease::Taken : Lease::HeldByOther;
    }
    if (run(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5) VALUES (:me, :instance, %6 + :lease, "
                           ":address)")
                .arg(brokersTable, column::name, column::instance, column::leaseUntil,
                     column::address, now),
            claim))
        return Lease::Taken;
    huxSqlDatabaseHelper::endWriteTransaction(database);
    return Lease::HeldByOther;
}

huxBrokerDatabase::LeaseRenewal huxBrokerDatabase::renewLease(const QString &instance, int leaseMs)
{
    const QString now = databaseHandle()->currentTimeMsExpression();
    QSqlQuery query;
    // a lease that ran out is not renewed: the others may have removed the
    // rows, which the broker then puts back
    if (!execPrepared(&query,
                      QStringLiteral("UPDATE %1 SET %2 = %3 + :lease, %6 = :address WHERE %4 = "
                                     ":me AND %5 = :instance AND %2 >= %3")
                          .arg(brokersTable, column::leaseUntil, now, column::name,
                               column::instance, column::address),
                      { { QStringLiteral(":lease"), qint64(leaseMs) },
                        { QStringLiteral(":address"), serverAddressValue() },
                        { QStringLiteral(":me"), brokerName() },
                        { QStringLiteral(":instance"), instance } },
                      HUX_SQL_HERE))
        return LeaseRenewal::Failed;
    return query.numRowsAffected() > 0 ? LeaseRenewal::Renewed : LeaseRenewal::RanOut;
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
    Q_D(huxBrokerDatabase);
    if (d->postgres) {
        // through the function of the tables' owner: a broker's own role
        // may delete no other broker's rows
        QSqlQuery query;
        if (!execPrepared(&query, huxBrokerDatabasePrivileges::removeExpiredBrokersStatement(), {},
                          HUX_SQL_HERE)
            || !query.next())
            return 0;
        const int removed = query.value(0).toInt();
        query.finish();
        return removed;
    }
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

void huxBrokerDatabase::setConnectionOpened(std::function<void(int)> opened)
{
    Q_D(huxBrokerDatabase);
    d->connectionOpened = std::move(opened);
}

int huxBrokerDatabase::connectionSocket()
{
    Q_D(huxBrokerDatabase);
    if (!d->postgres)
        return -1;
    return huxPostgresDatabaseHandle::socketOf(
        QSqlDatabase::database(connectionNameForThread(), false));
}
