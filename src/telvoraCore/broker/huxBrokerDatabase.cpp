#include "huxBrokerDatabase.h"

#include "huxSettings.h"
#include "huxSettingsManager.h"
#include "huxSqlColumn.h"
#include "huxSqlDatabaseHelper.h"
#include "huxSqliteDatabaseHandle.h"
#include "huxStorage.h"
#include "telvoraCoreLogging.h"

#include <QSqlQuery>
#include <QStringList>

namespace {

const QString sessionsTable = QStringLiteral("sessions");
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
    huxSqliteDatabaseHandle handle { QStringLiteral("broker"),
                                     huxStorage::applicationDataLocation() };
    bool initialized = false;
};

huxBrokerDatabase::huxBrokerDatabase(QObject *parent)
    : huxSqlDatabaseBase(sanityChecksWanted(), parent)
    , d_ptr(new huxBrokerDatabasePrivate)
{ }

huxBrokerDatabase::~huxBrokerDatabase()
{
    closeDatabaseConnectionForThread();
}

QPair<int, int> huxBrokerDatabase::versionOfDbCode() const
{
    return qMakePair(2, 2);
}

huxAbstractDatabaseHandle *huxBrokerDatabase::databaseHandle()
{
    Q_D(huxBrokerDatabase);
    return &d->handle;
}

QSqlDatabase huxBrokerDatabase::createDatabaseConnection()
{
    Q_D(huxBrokerDatabase);
    const QString name = QStringLiteral("BrokerDb_%1").arg(threadIdString());
    QSqlDatabase database = d->handle.createPersistentDatabaseConnection(name);
    if (database.isOpen() && database.isValid())
        d->handle.optimizeDatabase(database);
    return database;
}

QString huxBrokerDatabase::databaseFilePath() const
{
    Q_D(const huxBrokerDatabase);
    return d->handle.databaseFilePath();
}

bool huxBrokerDatabase::initializeDatabase()
{
    Q_D(huxBrokerDatabase);
    if (!isValidVersion()) {
        if (versionStoredInDb() == qMakePair(2, 0))
            updateDb_v2_0_1();
        if (versionStoredInDb() == qMakePair(2, 1))
            updateDb_v2_1_2();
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
    };

    QSqlQuery query(openDatabaseConnectionForThread());
    return huxSqlDatabaseHelper::execQueryString(
        query,
        QStringLiteral("CREATE TABLE IF NOT EXISTS ") + sessionsTable + QStringLiteral(" (")
            + columns.join(QStringLiteral(" , ")) + QStringLiteral(");"),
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

QList<huxBrokerDatabase::Session> huxBrokerDatabase::activeSessions(const QString &shortId)
{
    const QStringList columns { column::id,         column::sessionId, column::hostname,
                                column::startTime,  column::port,      column::width,
                                column::height,     column::appType,   column::shortId,
                                column::viewerCount };
    QString statement = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
        + QStringLiteral(" FROM ") + sessionsTable;
    if (!shortId.isEmpty())
        statement += QStringLiteral(" WHERE %1 = :%1 ").arg(column::shortId);
    statement += QStringLiteral(" ORDER BY ") + column::id;

    QList<Session> sessions;
    QSqlQuery query(openDatabaseConnectionForThread());
    if (!huxSqlDatabaseHelper::prepareQuery(query, statement, HUX_SQL_HERE))
        return sessions;
    if (!shortId.isEmpty())
        query.bindValue(placeholder(column::shortId), shortId);
    if (!huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE))
        return sessions;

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
        sessions.append(session);
    }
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

    QSqlDatabase database = openDatabaseConnectionForThread();
    QSqlQuery query(database);
    if (huxSqlDatabaseHelper::prepareQuery(query, statement, HUX_SQL_HERE)) {
        for (const auto &value : values)
            query.bindValue(placeholder(value.first), value.second);
        if (huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE))
            return query.lastInsertId().toLongLong();
    }
    huxSqlDatabaseHelper::endWriteTransaction(database);
    return -1;
}

bool huxBrokerDatabase::removeSession(const QUuid &sessionUid)
{
    QSqlQuery query(openDatabaseConnectionForThread());
    if (!huxSqlDatabaseHelper::prepareQuery(
            query,
            QStringLiteral("DELETE FROM %1 WHERE %2 = :uid").arg(sessionsTable, column::sessionId),
            HUX_SQL_HERE))
        return false;
    query.bindValue(QStringLiteral(":uid"), uuidValue(sessionUid));
    // a failed statement reports -1 affected rows
    return huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE) && query.numRowsAffected() > 0;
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
