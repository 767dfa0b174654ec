#pragma once

//
//  W A R N I N G
//  -------------
//
// This file is not part of the telvoraCore API. It may change without notice.
//

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

/*!
 * Who may change and who may write what in a session directory on
 * PostgreSQL.
 *
 * The schema (tables, rules, function) belongs to the role that owns the
 * tables; a broker whose role is that role (or has its rights) creates and
 * migrates it, under one advisory lock, so that brokers starting at once
 * take turns. Other brokers only read the version.
 *
 * Row-level security lets every role read every row of "sessions" and
 * "brokers", and insert, change and delete only the rows it names as its
 * own: "broker" (sessions) or "name" (brokers) equal to the role's name.
 * The owner of the tables is not held to these rules, so a site whose
 * brokers all use the owner's role writes as before. The rows of brokers
 * whose lease ran out are removed through remove_expired_brokers(), a
 * function that runs with its owner's rights and removes nothing else.
 *
 * The NOLOGIN role "telvora_brokers", when the site made it, gets the rights
 * its members (each broker's own role, named as the broker) need: read and
 * write the two tables, read the version, draw session ids, call the
 * function. Nothing more: no role but the owner may change the schema.
 *
 * Every call runs its statements on the connection given, in the
 * transaction the caller holds, and logs a failing statement once.
 */
class huxBrokerDatabasePrivileges
{
public:
    // the advisory lock the schema is created and migrated under: "telvora" in ASCII
    static constexpr qint64 SchemaLockKey = 0x74656c766f7261;
    // the group role whose members are the brokers of a site that separates them
    static const char BrokerGroup[];
    // the function that removes the rows of brokers whose lease ran out
    static const char RemoveExpiredBrokers[];

    // what a connection's role may do with the schema
    struct SchemaAccess
    {
        enum Rights {
            Owner, // the rights of the role that owns the version table (without one, the database)
            Other, // a role without them
            Unknown // the query failed
        };
        Rights rights = Unknown;
        QString role; // this connection's
        QString owner; // the role that may change the schema
        bool versionTableExists = false;
        bool versionReadable = false; // by this role
    };

    explicit huxBrokerDatabasePrivileges(const QSqlDatabase &database);

    //! Waits for the schema's lock (at most the connection's statement
    //! time-out) and holds it until the caller's transaction ends.
    bool lockSchema();
    //! What this connection's role may do with the schema; rights Unknown
    //! when the query failed.
    SchemaAccess schemaAccess();
    //! Row-level security and its policies on both tables, and the cleanup
    //! function; once, on tables that have none (new, or migrated to 2.5).
    //! nowMs: the server's clock in milliseconds, as the lease columns hold it.
    bool install(const QString &nowMs);
    //! Grants "telvora_brokers" its rights on the tables, the id sequence and
    //! the function, when the role exists (true when it does not). Grants
    //! already held are granted again, which changes nothing.
    bool grantToBrokerGroup();
    //! The statement that calls the cleanup function; its one value is the
    //! number of session rows removed.
    static QString removeExpiredBrokersStatement();

private:
    bool exec(const QStringList &statements);
    // the first value of the statement's one row; a null value when it fails
    QVariant value(const QString &statement);

    QSqlDatabase m_database;
};
