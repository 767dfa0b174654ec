#include "huxSqlDatabaseBase.h"
#include "huxSqlDatabaseBase_p.h"

#include "huxAbstractDatabaseHandle.h"
#include "huxSqlColumn.h"
#include "huxSqlDatabaseHelper.h"
#include "huxsqlLogging.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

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
    return connectionNames.value(threadId);
}

huxSqlDatabaseBase::huxSqlDatabaseBase(bool sanityChecks, QObject *parent)
    : QObject(parent)
    , d_ptr(new huxSqlDatabaseBasePrivate(sanityChecks))
{ }

huxSqlDatabaseBase::~huxSqlDatabaseBase()
{
    Q_D(huxSqlDatabaseBase);
    // before the connections they were prepared on go (with the derived class)
    d->preparedQueries.clear();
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
        if (database.isValid()) {
            if (!database.isOpen() && !database.open())
                qCWarning(lcHuxSql) << "Cannot reopen connection" << knownName;
            return database;
        }
    }

    QSqlDatabase database = createDatabaseConnection();
    {
        QMutexLocker lock(&d->mutex);
        d->connectionNames.insert(threadId, database.connectionName());
    }
    if (d->sanityChecks && database.isOpen())
        databaseHandle()->checkIntegrity(database);
    return database;
}

void huxSqlDatabaseBase::closeDatabaseConnectionForThread()
{
    Q_D(huxSqlDatabaseBase);
    QString name;
    QHash<QString, QSqlQuery> prepared;
    {
        QMutexLocker lock(&d->mutex);
        name = d->connectionNames.take(threadIdString());
        prepared = d->preparedQueries.take(threadIdString());
    }
    // released on the connection they were prepared on, before it closes
    prepared.clear();
    if (name.isEmpty())
        return;
    {
        QSqlDatabase database = QSqlDatabase::database(name, false);
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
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
    QSqlDatabase database = openDatabaseConnectionForThread();
    const QString threadId = threadIdString();
    {
        QMutexLocker lock(&d->mutex);
        *query = d->preparedQueries.value(threadId).value(statement);
    }
    // none yet (a query without a connection has a driver of its own), or
    // one of an earlier connection of this thread
    if (query->driver() != database.driver()) {
        *query = QSqlQuery(database);
        if (!huxSqlDatabaseHelper::prepareQuery(*query, statement, file, line))
            return false;
        QMutexLocker lock(&d->mutex);
        d->preparedQueries[threadId].insert(statement, *query);
    }
    for (const auto &value : values)
        query->bindValue(value.first, value.second);
    if (huxSqlDatabaseHelper::execQuery(*query, file, line))
        return true;
    QMutexLocker lock(&d->mutex);
    d->preparedQueries[threadId].remove(statement);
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
