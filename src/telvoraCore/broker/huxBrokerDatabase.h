#pragma once

#include "telvoraCore_export.h"

#include "huxSqlDatabaseBase.h"

#include <QDateTime>
#include <QList>
#include <QSize>
#include <QString>
#include <QUuid>

#include <functional>

class huxBrokerDatabasePrivate;
struct huxPostgresConnection;

/*!
 * The broker's table of running sessions, kept in the SQLite database
 * "broker" in the application data folder, or in a PostgreSQL database that
 * the brokers of several hosts share. Both engines get the same schema, the
 * same version table and the same migrations.
 *
 * Schema version 2.5: the table "sessions" (one row per running session,
 * naming the broker that owns it and the user who started it), the table
 * "brokers" (the lease each broker of a shared directory holds on its name,
 * with the address of its session servers) and the base class's version
 * table. Databases written at 2.0 to 2.4 are migrated by
 * initializeDatabase().
 *
 * A broker names its rows with brokerName(): empty on one host, the broker's
 * own name in a shared directory. On PostgreSQL each broker writes only its
 * own rows when the site gives it a role of its own, named as the broker
 * (see huxBrokerDatabasePrivileges); only the role owning the tables
 * creates and migrates them.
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
        QString startedBy; // the user whose login started it; empty without a login
    };

    // the SQLite file "broker" in the application data folder
    explicit huxBrokerDatabase(QObject *parent = nullptr);
    // a PostgreSQL database
    explicit huxBrokerDatabase(const huxPostgresConnection &connection, QObject *parent = nullptr);
    ~huxBrokerDatabase() override;

    // the database file; empty for PostgreSQL
    QString databaseFilePath() const;
    bool isShared() const;
    // Why this thread's connection could not be opened; empty when it is open.
    QString connectionError();

    // Migrates an older schema and creates what is missing; true when the
    // database is at this code's version afterwards. On PostgreSQL it runs
    // in one transaction under the schema's advisory lock, so that brokers
    // starting at once take turns (each waits at most its statement
    // time-out); a broker whose role does not own the tables never changes
    // them, and refuses an older schema with a message that says who must
    // migrate it.
    bool initializeDatabase();

    enum class Lease { Taken, HeldByOther, Failed };

    // every session in ascending id order, or only those with the short id
    // when it is not empty; empty when the query fails
    QList<Session> activeSessions(const QString &shortId = QString());

    // the name this object writes into its rows; empty by default
    void setBrokerName(const QString &name);
    QString brokerName() const;
    // The address other hosts reach this broker's session servers at
    // (sessionServerAddress), registered with the lease by takeLease() and
    // renewLease(); none by default.
    void setServerAddress(const QString &address);
    // the rows of this broker; *ok tells whether the query ran
    QList<Session> ownSessions(bool *ok = nullptr);
    // The rows with the short id that may be joined: this broker's, and
    // those of brokers whose lease runs and whose registered address is the
    // row's host (a row that names another host than its broker's is not
    // sent to); *ok tells whether the query ran.
    QList<Session> joinableSessions(const QString &shortId, bool *ok = nullptr);
    // The rows with the short id of other brokers whose lease ran out but
    // is still in the table (a broker that is away, or coming back after a
    // fault of the directory): their sessions may well run, so a join is
    // told to try again rather than that they do not exist. *ok tells
    // whether the query ran.
    QList<Session> sessionsOfAbsentBrokers(const QString &shortId, bool *ok = nullptr);

    // Leases, by the database server's clock. The instance tells this
    // process's claim from another process's of the same name. A lease that
    // still runs is taken over at once when holderGone, given the holder's
    // instance, says that process is gone (a broker restarted on its host):
    // of two that try at once, only one takes it.
    Lease takeLease(const QString &instance, int leaseMs,
                    const std::function<bool(const QString &holderInstance)> &holderGone = {});
    // RanOut when the lease ran out or went to another instance; Failed when
    // the statement did not run (the server is gone or refused it)
    enum class LeaseRenewal { Renewed, RanOut, Failed };
    LeaseRenewal renewLease(const QString &instance, int leaseMs);
    void releaseLease(const QString &instance);
    // Deletes the leases that ran out and the rows of every broker without a
    // lease; the number of session rows deleted.
    int removeExpiredBrokers();

    // whether the database answers a statement now
    bool ping();
    // drops this thread's connection: the next statement opens a new one
    void reconnect();
    // The socket of this thread's open connection to a database server; -1
    // for SQLite or when none is open (nothing is opened here).
    int connectionSocket();
    // Called, in the thread that opened it, with the socket of each
    // connection to a database server this object opens.
    void setConnectionOpened(std::function<void(int socket)> opened);
    // the new row's id, or -1 (for example for a session id or short id
    // already in the table)
    qint64 insertSession(const Session &session);
    // true when a row was deleted
    bool removeSession(const QUuid &sessionUid);
    // deletes every row; the number deleted (0 when the statement failed)
    int clear();

    void increaseViewerCount(const QUuid &sessionUid);
    void decreaseViewerCount(const QUuid &sessionUid);
    // Writes the number of viewers the session's server reports; false when
    // no row was written (none of this uid, one another broker's role owns,
    // a negative count or a failed statement).
    bool setViewerCount(const QUuid &sessionUid, int count);

    QPair<int, int> versionOfDbCode() const override;

private:
    enum class SchemaUpdate { Done, Failed, Refused };

    SchemaUpdate updateSchema();
    bool migrate(QPair<int, int> version);
    bool createTables();
    bool createBrokersTable(bool withAddress);
    bool updateDb_v2_0_1();
    bool updateDb_v2_1_2();
    bool updateDb_v2_2_3();
    bool updateDb_v2_3_4();
    bool updateDb_v2_4_5();
    // The condition that a row's broker has a lease whose end passes
    // leaseTest (">=" now: it runs) and registered the row's host.
    QString leaseOfRowsBroker(const QString &leaseTest);
    QList<Session> selectSessions(const QString &condition,
                                  const QList<QPair<QString, QVariant>> &values, bool *ok);
    bool updateViewerCount(const QUuid &sessionUid, const QString &change);
    QVariant serverAddressValue() const;

    QString connectionNameForThread() const;
    huxAbstractDatabaseHandle *databaseHandle() override;
    QSqlDatabase createDatabaseConnection() override;

    Q_DECLARE_PRIVATE(huxBrokerDatabase)
    QScopedPointer<huxBrokerDatabasePrivate> d_ptr;
};
