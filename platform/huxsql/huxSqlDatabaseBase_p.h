#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the huxsql API. It may change without notice.
//

#include "huxSqlDatabaseBase.h"

#include <QHash>
#include <QMutex>
#include <QSqlQuery>

class huxSqlDatabaseBasePrivate
{
public:
    // one thread's connection and what was prepared on it
    struct ThreadConnection
    {
        QString name;
        // the handle's mark of the session the queries were prepared on
        quintptr sessionMark = 0;
        // statement -> the query prepared for it
        QHash<QString, QSqlQuery> preparedQueries;
    };

    explicit huxSqlDatabaseBasePrivate(bool sanityChecks);

    QString connectionNameForThread(const QString &threadId) const;
    quintptr sessionMarkForThread(const QString &threadId) const;
    // The queries prepared on the thread's connection, taken out: the caller
    // lets them go (on that thread, outside the lock), and the connection
    // starts afresh from the session of that mark.
    QHash<QString, QSqlQuery> takePreparedQueries(const QString &threadId, quintptr sessionMark);

    const bool sanityChecks;
    // guards connections, which every thread reads and writes
    mutable QMutex mutex;
    // thread id -> that thread's connection; each thread uses only its own
    QHash<QString, ThreadConnection> connections;
};
