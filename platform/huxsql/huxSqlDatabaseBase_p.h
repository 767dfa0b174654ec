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
    explicit huxSqlDatabaseBasePrivate(bool sanityChecks);

    QString connectionNameForThread(const QString &threadId) const;

    const bool sanityChecks;
    // guards connectionNames, which every thread reads and writes
    mutable QMutex mutex;
    // thread id -> name of that thread's connection
    QHash<QString, QString> connectionNames;
    // thread id -> statement -> the query prepared for it on that thread's
    // connection; each thread uses only its own
    QHash<QString, QHash<QString, QSqlQuery>> preparedQueries;
};
