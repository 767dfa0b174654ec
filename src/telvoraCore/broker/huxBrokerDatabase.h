#pragma once

#include "telvoraCore_export.h"

#include "huxSqlDatabaseBase.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QUuid>

class huxBrokerDatabasePrivate;

/*!
 * The broker's table of running sessions, kept in the SQLite database
 * "broker" in the application data folder.
 *
 * Schema version 2.2: the table "sessions" (one row per running session) and
 * the base class's version table. Databases written at 2.0 and 2.1 are
 * migrated by initializeDatabase().
 *
 * Each thread that uses the object gets its own connection; the destructor
 * closes only the calling thread's.
 */
class TELVORACORE_EXPORT huxBrokerDatabase : public huxSqlDatabaseBase
{
    Q_OBJECT
public:
    struct Session
    {
        qint64 id = -1;
        QUuid sessionUid;
        QSize size;
        QString hostname;
        int port = 0;
        QDateTime startTime;
        QString appType;
        QString shortId;
        int viewerCount = 0;
    };

    explicit huxBrokerDatabase(QObject *parent = nullptr);
    ~huxBrokerDatabase() override;

    // the database file
    QString databaseFilePath() const;

    // Migrates an older schema and creates what is missing; true when the
    // database is at this code's version afterwards.
    bool initializeDatabase();

    // every session in ascending id order, or only those with the short id
    // when it is not empty; empty when the query fails
    QList<Session> activeSessions(const QString &shortId = QString());
    // the new row's id, or -1 (for example for a session id or short id
    // already in the table)
    qint64 insertSession(const Session &session);
    // true when a row was deleted
    bool removeSession(const QUuid &sessionUid);
    // deletes every row; the number deleted (0 when the statement failed)
    int clear();

    void increaseViewerCount(const QUuid &sessionUid);
    void decreaseViewerCount(const QUuid &sessionUid);

    QPair<int, int> versionOfDbCode() const override;

private:
    bool createTables();
    bool updateDb_v2_0_1();
    bool updateDb_v2_1_2();
    bool updateViewerCount(const QUuid &sessionUid, const QString &change);

    huxAbstractDatabaseHandle *databaseHandle() override;
    QSqlDatabase createDatabaseConnection() override;

    Q_DECLARE_PRIVATE(huxBrokerDatabase)
    QScopedPointer<huxBrokerDatabasePrivate> d_ptr;
};
