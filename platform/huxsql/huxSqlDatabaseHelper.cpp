#include "huxSqlDatabaseHelper.h"

#include "huxsqlLogging.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstring>

namespace {

// The message context carries the caller's place, and so does the text, for
// message patterns that leave out the context.
void logFailure(const char *what, const QSqlQuery &query, const QString &statement,
                const char *file, int line)
{
    const char *fileName = std::strrchr(file, '/');
    QMessageLogger(file, line, nullptr).warning(lcHuxSql).noquote().nospace()
        << "SQL " << what << " failed at " << (fileName ? fileName + 1 : file) << ':' << line
        << ": " << query.lastError().text() << " | statement: " << statement;
}

} // namespace

bool huxSqlDatabaseHelper::prepareQuery(QSqlQuery &query, const QString &statement,
                                        const char *file, int line)
{
    if (query.prepare(statement))
        return true;
    logFailure("prepare", query, statement, file, line);
    return false;
}

bool huxSqlDatabaseHelper::execQuery(QSqlQuery &query, const char *file, int line)
{
    if (query.exec())
        return true;
    logFailure("execution", query, query.lastQuery(), file, line);
    return false;
}

bool huxSqlDatabaseHelper::execQueryString(QSqlQuery &query, const QString &statement,
                                           const char *file, int line)
{
    if (query.exec(statement))
        return true;
    logFailure("execution", query, statement, file, line);
    return false;
}

bool huxSqlDatabaseHelper::endWriteTransaction(QSqlDatabase &database)
{
    // fails quietly when no transaction is open
    return database.rollback();
}
