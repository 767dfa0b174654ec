#pragma once

#include "huxsql_export.h"

#include <QString>

class QSqlDatabase;
class QSqlQuery;

// the caller's place in the source, for the helpers' messages
#define HUX_SQL_HERE __FILE__, __LINE__

/*!
 * Runs statements and logs each failure once, as a warning that carries the
 * caller's file and line, the driver's error and the statement. Each returns
 * whether it succeeded.
 */
class HUXSQL_EXPORT huxSqlDatabaseHelper
{
public:
    static bool prepareQuery(QSqlQuery &query, const QString &statement, const char *file,
                             int line);
    // runs a prepared query with its bound values
    static bool execQuery(QSqlQuery &query, const char *file, int line);
    // runs a statement that takes no values
    static bool execQueryString(QSqlQuery &query, const QString &statement, const char *file,
                                int line);
    // Rolls back the write transaction a failed statement left open on the
    // connection; true when there was one.
    static bool endWriteTransaction(QSqlDatabase &database);

private:
    huxSqlDatabaseHelper() = delete;
};
