#pragma once

#include "huxsql_export.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QScopedPointer>
#include <QSqlDatabase>
#include <QVariant>

class QSqlQuery;

class huxAbstractDatabaseHandle;
class huxSqlDatabaseBasePrivate;

/*!
 * Base of the suite's database classes.
 *
 * Schema versions: a database holds its schema version in the table
 * "version", one row with id 1 and the columns major_version and
 * minor_version. A derived class states the version its code writes
 * (versionOfDbCode()), migrates older databases and creates its tables.
 *
 * Connections: every thread gets its own connection to the database
 * (openDatabaseConnectionForThread()), made by the derived class's
 * createDatabaseConnection() on first use and kept open until
 * closeDatabaseConnectionForThread() is called from that thread. A
 * connection found closed is made anew the same way.
 *
 * With sanity checks on, every new connection first checks the database's
 * consistency and logs a warning when it finds damage.
 *
 * Statements run often go through execPrepared(): each thread's connection
 * prepares them once and keeps them as long as the session it holds with
 * the engine lasts. They go with the connection when it is closed or made
 * anew, and when whoever holds the connection opens it again (the handle's
 * sessionMark() changes): that session also gets the handle's settings
 * (configureSession()) before its next statement.
 */
class HUXSQL_EXPORT huxSqlDatabaseBase : public QObject
{
    Q_OBJECT
public:
    explicit huxSqlDatabaseBase(bool sanityChecks, QObject *parent = nullptr);
    ~huxSqlDatabaseBase() override;

    bool sanityChecksEnabled() const;

    // (major, minor) of the schema this code writes
    virtual QPair<int, int> versionOfDbCode() const = 0;
    // (major, minor) stored in the database; (0, 0) when none is stored. A
    // version table without minor_version holds minor version 0.
    virtual QPair<int, int> versionStoredInDb();
    // the stored version equals versionOfDbCode()
    bool isValidVersion();

    // this thread's connection, opened on first use and made anew when found closed
    QSqlDatabase openDatabaseConnectionForThread();
    void closeDatabaseConnectionForThread();

    // identifies the calling thread in connection names
    static QString threadIdString();

protected:
    // Creates the version table and its row (with versionOfDbCode()) when
    // they are missing; leaves an existing row alone.
    bool createVersionTable();

    /*!
     * Runs statement with the values bound to their placeholders on this
     * thread's connection, through a query prepared on its first use and kept
     * until the connection closes: an engine that prepares on its server
     * (PostgreSQL) then runs it in one round trip instead of three (prepare,
     * run, release). *query is that query, for reading its rows; call
     * finish() on it once they are read. A statement that fails is logged
     * with file and line and prepared afresh next time; so is every statement
     * once the connection holds a new session.
     */
    bool execPrepared(QSqlQuery *query, const QString &statement,
                      const QList<QPair<QString, QVariant>> &values, const char *file, int line);

    virtual huxAbstractDatabaseHandle *databaseHandle() = 0;
    // a new connection for the calling thread, with a name unique to it
    virtual QSqlDatabase createDatabaseConnection() = 0;

private:
    Q_DECLARE_PRIVATE(huxSqlDatabaseBase)
    QScopedPointer<huxSqlDatabaseBasePrivate> d_ptr;
};
