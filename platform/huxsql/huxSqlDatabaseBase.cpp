#include "huxSqlDatabaseBase.h"
#include "huxSqlDatabaseBase_p.h"

#include "huxAbstractDatabaseHandle.h"
#include "huxSqlColumn.h"
#include "huxSqlDatabaseHelper.h"
#include "huxsqlLogging.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <utility>

namespace {

const QString versionTable = QStringLiteral("version");
const QString majorVersionColumn = QStringLiteral("major_version");
const QString minorVersionColumn = QStringLiteral("minor_version");

} // namespace

huxSqlDatabaseBasePrivate::huxSqlDatabaseBasePrivate(bool sanityChecks)
    : sanityChecks(sanityChecks)
{ }

QString huxSqlDatabaseBasePrivate::connectionNameForThread(const QString &threadId) const
{
    QMutexLocker lock(&mutex);
    return connections.value(threadId).name;
}

quintptr huxSqlDatabaseBasePrivate::sessionMarkForThread(const QString &threadId) const
{
    QMutexLocker lock(&mutex);
    return connections.value(threadId).sessionMark;
}

QHash<QString, QSqlQuery> huxSqlDatabaseBasePrivate::takePreparedQueries(const QString &threadId,
                                                                         quintptr sessionMark)
{
    QMutexLocker lock(&mutex);
    const auto connection = connections.find(threadId);
    if (connection == connections.end())
        return {};
    connection->sessionMark = sessionMark;
    return std::exchange(connection->preparedQueries, {});
}

huxSqlDatabaseBase::huxSqlDatabaseBase(bool sanityChecks, QObject *parent)
    : QObject(parent)
    , d_ptr(new huxSqlDatabaseBasePrivate(sanityChecks))
{ }

huxSqlDatabaseBase::~huxSqlDatabaseBase()
{
    Q_D(huxSqlDatabaseBase);
    // before the connections they were prepared on go (with the derived class)
    for (auto &connection : d->connections)
        connection.preparedQueries.clear();
}

bool huxSqlDatabaseBase::sanityChecksEnabled() const
{
    Q_D(const huxSqlDatabaseBase);
    return d->sanityChecks;
}

QPair<int, int> huxSqlDatabaseBase::versionStoredInDb()
{
    QSqlDatabase database = openDatabaseConnectionForThread();
    if (!database.isOpen() || !database.tables().contains(versionTable))
        return qMakePair(0, 0);

    QSqlQuery query(database);
    if (!huxSqlDatabaseHelper::execQueryString(
            query, QStringLiteral("SELECT * FROM %1 WHERE id = 1").arg(versionTable), HUX_SQL_HERE)
        || !query.next())
        return qMakePair(0, 0);

    const QSqlRecord row = query.record();
    const int minorIndex = row.indexOf(minorVersionColumn);
    return qMakePair(row.value(majorVersionColumn).toInt(),
                     minorIndex < 0 ? 0 : row.value(minorIndex).toInt());
}

bool huxSqlDatabaseBase::isValidVersion()
{
    return versionStoredInDb() == versionOfDbCode();
}

QSqlDatabase huxSqlDatabaseBase::openDatabaseConnectionForThread()
{
    Q_D(huxSqlDatabaseBase);
    const QString threadId = threadIdString();
    const QString knownName = d->connectionNameForThread(threadId);
    if (!knownName.isEmpty()) {
        QSqlDatabase database = QSqlDatabase::database(knownName, false);
        if (database.isValid() && database.isOpen()) {
            const quintptr mark = databaseHandle()->sessionMark(database);
            if (mark == d->sessionMarkForThread(threadId))
                return database;
            // Opened again by whoever holds it (same name, same driver): a
            // new session, which knows nothing of what the old one prepared
            // and needs its settings again.
            qCDebug(lcHuxSql) << "Connection" << knownName << "holds a new session";
            d->takePreparedQueries(threadId, mark).clear();
            if (!databaseHandle()->configureSession(database))
                database.close(); // as a new connection whose settings failed
            return database;
        }
        // Closed or gone: made anew, as the derived class makes connections
        // (with its settings), and without what the old one prepared.
        database = QSqlDatabase();
        closeDatabaseConnectionForThread();
    }

    QSqlDatabase database = createDatabaseConnection();
    {
        QMutexLocker lock(&d->mutex);
        d->connections.insert(
            threadId, { database.connectionName(), databaseHandle()->sessionMark(database), {} });
    }
    if (d->sanityChecks && database.isOpen())
        databaseHandle()->checkIntegrity(database);
    return database;
}

void huxSqlDatabaseBase::closeDatabaseConnectionForThread()
{
    Q_D(huxSqlDatabaseBase);
    huxSqlDatabaseBasePrivate::ThreadConnection connection;
    {
        QMutexLocker lock(&d->mutex);
        connection = d->connections.take(threadIdString());
    }
    // released on the connection they were prepared on, before it closes
    connection.preparedQueries.clear();
    if (connection.name.isEmpty())
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(connection.name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(connection.name);
}

QString huxSqlDatabaseBase::threadIdString()
{
    return QString::number(quintptr(QThread::currentThreadId()), 16);
}

bool huxSqlDatabaseBase::execPrepared(QSqlQuery *query, const QString &statement,
                                      const QList<QPair<QString, QVariant>> &values,
                                      const char *file, int line)
{
    Q_D(huxSqlDatabaseBase);
    // drops what was prepared on an earlier session of this thread's connection
    QSqlDatabase database = openDatabaseConnectionForThread();
    const QString threadId = threadIdString();
    {
        QMutexLocker lock(&d->mutex);
        *query = d->connections.value(threadId).preparedQueries.value(statement);
    }
    // none yet (a query without a connection has a driver of its own)
    if (query->driver() != database.driver()) {
        *query = QSqlQuery(database);
        if (!huxSqlDatabaseHelper::prepareQuery(*query, statement, file, line))
            return false;
        QMutexLocker lock(&d->mutex);
        const auto connection = d->connections.find(threadId);
        if (connection != d->connections.end())
            connection->preparedQueries.insert(statement, *query);
    }
    for (const auto &value : values)
        query->bindValue(value.first, value.second);
    if (huxSqlDatabaseHelper::execQuery(*query, file, line))
        return true;
    // the caller's copy still holds the query: nothing is released under the lock
    QMutexLocker lock(&d->mutex);
    const auto connection = d->connections.find(threadId);
    if (connection != d->connections.end())
        connection->preparedQueries.remove(statement);
    return false;
}

bool huxSqlDatabaseBase::createVersionTable()
{
    huxAbstractDatabaseHandle *handle = databaseHandle();
    QSqlDatabase database = openDatabaseConnectionForThread();
    QSqlQuery query(database);

    const QString create =
        QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id%2 , %3%4 , %5%4);")
            .arg(versionTable, handle->dbTypeName(huxSqlColumn::RowId), majorVersionColumn,
                 handle->dbTypeName(huxSqlColumn::Integer), minorVersionColumn);
    if (!huxSqlDatabaseHelper::execQueryString(query, create, HUX_SQL_HERE))
        return false;

    if (!huxSqlDatabaseHelper::execQueryString(
            query, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE id = 1").arg(versionTable),
            HUX_SQL_HERE)
        || !query.next())
        return false;
    if (query.value(0).toInt() > 0)
        return true;

    const QPair<int, int> version = versionOfDbCode();
    if (!huxSqlDatabaseHelper::prepareQuery(
            query,
            QStringLiteral("INSERT INTO %1 (id, %2, %3) VALUES (1, :major, :minor)")
                .arg(versionTable, majorVersionColumn, minorVersionColumn),
            HUX_SQL_HERE))
        return false;
    query.bindValue(QStringLiteral(":major"), version.first);
    query.bindValue(QStringLiteral(":minor"), version.second);
    return huxSqlDatabaseHelper::execQuery(query, HUX_SQL_HERE);
}
