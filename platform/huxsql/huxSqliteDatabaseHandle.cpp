#include "huxSqliteDatabaseHandle.h"

#include "huxSqlColumn.h"
#include "huxSqlDatabaseHelper.h"
#include "huxsqlLogging.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

huxSqliteDatabaseHandle::huxSqliteDatabaseHandle(const QString &name, const QString &folder)
    : m_name(name)
    , m_folder(folder)
{ }

huxSqliteDatabaseHandle::~huxSqliteDatabaseHandle() = default;

QString huxSqliteDatabaseHandle::databaseFilePath() const
{
    return QDir(m_folder).filePath(m_name + QStringLiteral(".db"));
}

QString huxSqliteDatabaseHandle::dbTypeName(int typeIndex) const
{
    switch (typeIndex) {
    case huxSqlColumn::RowId:
        // an alias of SQLite's 64-bit rowid, generated on insert
        return QStringLiteral(" INTEGER PRIMARY KEY");
    case huxSqlColumn::Text:
        return QStringLiteral(" TEXT");
    case huxSqlColumn::Integer:
    case huxSqlColumn::BigInteger:
        // SQLite stores every integer in up to 64 bits
        return QStringLiteral(" INTEGER");
    default:
        qCWarning(lcHuxSql) << "No SQLite type for type index" << typeIndex;
        return QString();
    }
}

QSqlDatabase
huxSqliteDatabaseHandle::createPersistentDatabaseConnection(const QString &connectionName)
{
    if (!QDir().mkpath(m_folder))
        qCWarning(lcHuxSql) << "Cannot create the database folder" << m_folder;

    QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    database.setDatabaseName(databaseFilePath());
    database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!database.open()) {
        qCWarning(lcHuxSql) << "Cannot open database" << databaseFilePath() << ":"
                            << database.lastError().text();
    }
    return database;
}

void huxSqliteDatabaseHandle::optimizeDatabase(QSqlDatabase &database)
{
    QSqlQuery query(database);
    huxSqlDatabaseHelper::execQueryString(query, QStringLiteral("PRAGMA journal_mode = WAL"),
                                          HUX_SQL_HERE);
    huxSqlDatabaseHelper::execQueryString(query, QStringLiteral("PRAGMA synchronous = NORMAL"),
                                          HUX_SQL_HERE);
}

bool huxSqliteDatabaseHandle::checkIntegrity(QSqlDatabase &database)
{
    QSqlQuery query(database);
    if (!huxSqlDatabaseHelper::execQueryString(query, QStringLiteral("PRAGMA quick_check"),
                                               HUX_SQL_HERE))
        return false;
    QStringList problems;
    while (query.next())
        problems << query.value(0).toString();
    if (problems == QStringList { QStringLiteral("ok") })
        return true;
    qCWarning(lcHuxSql) << "Database" << databaseFilePath() << "is damaged:" << problems;
    return false;
}

QString huxSqliteDatabaseHandle::insertQueryExtension(const QString &idColumn) const
{
    Q_UNUSED(idColumn)
    return QString();
}

QString huxSqliteDatabaseHandle::currentTimeMsExpression() const
{
    return QStringLiteral("CAST((julianday('now') - 2440587.5) * 86400000 AS INTEGER)");
}
