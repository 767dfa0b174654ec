#pragma once

#include "huxAbstractDatabaseHandle.h"

/*!
 * An SQLite database file "<name>.db" in a folder, used through Qt's QSQLITE
 * driver. Connections wait up to 5 s for a lock held by another connection.
 */
class HUXSQL_EXPORT huxSqliteDatabaseHandle : public huxAbstractDatabaseHandle
{
public:
    huxSqliteDatabaseHandle(const QString &name, const QString &folder);
    ~huxSqliteDatabaseHandle() override;

    QString databaseFilePath() const;

    // " INTEGER PRIMARY KEY", " TEXT", " INTEGER", " INTEGER"
    QString dbTypeName(int typeIndex) const override;
    // creates the folder when it is missing
    QSqlDatabase createPersistentDatabaseConnection(const QString &connectionName) override;
    // write-ahead log with normal synchronisation
    void optimizeDatabase(QSqlDatabase &database) override;
    // PRAGMA quick_check
    bool checkIntegrity(QSqlDatabase &database) override;
    // empty: SQLite reports the row id of the last insert by itself
    QString insertQueryExtension(const QString &idColumn) const override;
    QString currentTimeMsExpression() const override;

private:
    QString m_name;
    QString m_folder;
};
