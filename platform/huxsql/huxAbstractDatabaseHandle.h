#pragma once

#include "huxsql_export.h"

#include <QString>

class QSqlDatabase;
class QSqlQuery;
class huxSqlColumn;

/*!
 * What a database class needs to know about one database engine and one
 * database: the engine's column type names, how to open and tune a
 * connection, and the engine's forms of a few statements.
 */
class HUXSQL_EXPORT huxAbstractDatabaseHandle
{
public:
    virtual ~huxAbstractDatabaseHandle();

    // The type name for a huxSqlColumn::Type, with a leading blank so that it
    // can follow a column name directly; empty for an unknown index.
    virtual QString dbTypeName(int typeIndex) const = 0;

    // Adds and opens a connection under that name. The connection is
    // returned even when it could not be opened (check isOpen()).
    virtual QSqlDatabase createPersistentDatabaseConnection(const QString &connectionName) = 0;
    // Tunes an open connection for this engine.
    virtual void optimizeDatabase(QSqlDatabase &database) = 0;
    // A quick consistency check of the database behind the connection.
    virtual bool checkIntegrity(QSqlDatabase &database) = 0;

    // Sets up a session the connection opened with the engine, as
    // createPersistentDatabaseConnection() does for a new connection (time-outs,
    // for example). False when a setting could not be made; the caller then
    // closes the connection. Nothing to set by default.
    virtual bool configureSession(QSqlDatabase &database);
    // A value that names the session the open connection holds with the
    // engine: statements prepared on the server belong to that session only.
    // It changes whenever the driver opens the connection again, also under
    // the same name and driver. 0 when the connection is not open. By default
    // the address of the driver's native connection, which an engine whose
    // allocator hands the same address out again cannot tell apart.
    virtual quintptr sessionMark(const QSqlDatabase &database);

    // An expression for the database server's clock, in milliseconds since
    // the Unix epoch: the one clock every client of a shared database agrees on.
    virtual QString currentTimeMsExpression() const = 0;

    // Text to append to an INSERT statement so that the generated value of
    // the id column can be read with QSqlQuery::lastInsertId().
    virtual QString insertQueryExtension(const QString &idColumn) const = 0;

    // Adds a column to an existing table, running the statement on query:
    // ALTER TABLE ... ADD COLUMN, which every engine here takes alike. Table
    // and column must be plain identifiers; a row id column cannot be added.
    virtual bool addColumn(QSqlQuery &query, const QString &table, const huxSqlColumn &column);

protected:
    huxAbstractDatabaseHandle() = default;

private:
    Q_DISABLE_COPY(huxAbstractDatabaseHandle)
};
