#include "huxBrokerDatabasePrivileges.h"

#include "huxSqlDatabaseHelper.h"

#include <QSqlQuery>
#include <QStringList>

const char huxBrokerDatabasePrivileges::BrokerGroup[] = "telvora_brokers";
const char huxBrokerDatabasePrivileges::RemoveExpiredBrokers[] = "remove_expired_brokers";

namespace {

// The rules of one table: everyone reads every row; a role writes the rows
// whose column names it, and only such rows.
QStringList ownRowPolicies(const QString &table, const QString &ownerColumn)
{
    const QString own = QStringLiteral("%1 = current_user").arg(ownerColumn);
    return {
        QStringLiteral("ALTER TABLE %1 ENABLE ROW LEVEL SECURITY").arg(table),
        QStringLiteral("CREATE POLICY read_all ON %1 FOR SELECT USING (true)").arg(table),
        QStringLiteral("CREATE POLICY insert_own ON %1 FOR INSERT WITH CHECK (%2)").arg(table, own),
        QStringLiteral("CREATE POLICY update_own ON %1 FOR UPDATE USING (%2) WITH CHECK (%2)")
            .arg(table, own),
        QStringLiteral("CREATE POLICY delete_own ON %1 FOR DELETE USING (%2)").arg(table, own),
    };
}

} // namespace

huxBrokerDatabasePrivileges::huxBrokerDatabasePrivileges(const QSqlDatabase &database)
    : m_database(database)
{ }

bool huxBrokerDatabasePrivileges::exec(const QStringList &statements)
{
    QSqlQuery query(m_database);
    for (const QString &statement : statements) {
        if (!huxSqlDatabaseHelper::execQueryString(query, statement, HUX_SQL_HERE))
            return false;
    }
    return true;
}

QVariant huxBrokerDatabasePrivileges::value(const QString &statement)
{
    QSqlQuery query(m_database);
    if (!huxSqlDatabaseHelper::execQueryString(query, statement, HUX_SQL_HERE) || !query.next())
        return QVariant();
    return query.value(0);
}

bool huxBrokerDatabasePrivileges::lockSchema()
{
    return exec({ QStringLiteral("SELECT pg_advisory_xact_lock(%1)").arg(SchemaLockKey) });
}

huxBrokerDatabasePrivileges::SchemaAccess huxBrokerDatabasePrivileges::schemaAccess()
{
    SchemaAccess access;
    QSqlQuery query(m_database);
    // ALTER TABLE takes the owner or a role with the owner's rights ("USAGE")
    if (!huxSqlDatabaseHelper::execQueryString(
            query,
            QStringLiteral(
                "SELECT pg_has_role(current_user, o.id, 'USAGE'), pg_get_userbyid(o.id), v.id IS "
                "NOT NULL, v.id IS NOT NULL AND has_table_privilege(v.id, 'SELECT'), current_user "
                "FROM (SELECT "
                "to_regclass('version') AS id) AS v, LATERAL (SELECT COALESCE((SELECT relowner "
                "FROM pg_class WHERE oid = v.id), (SELECT datdba FROM pg_database WHERE datname = "
                "current_database())) AS id) AS o"),
            HUX_SQL_HERE)
        || !query.next())
        return access;
    access.rights = query.value(0).toBool() ? SchemaAccess::Owner : SchemaAccess::Other;
    access.owner = query.value(1).toString();
    access.versionTableExists = query.value(2).toBool();
    access.versionReadable = query.value(3).toBool();
    access.role = query.value(4).toString();
    return access;
}

bool huxBrokerDatabasePrivileges::install(const QString &nowMs)
{
    // The function finds the tables through its own search path, fixed to
    // their schema: a caller's path cannot send it to tables of its choosing.
    // pg_catalog comes first without being named; pg_temp last.
    const QString schema = value(QStringLiteral("SELECT quote_ident(current_schema())")).toString();
    if (schema.isEmpty())
        return false;
    const QString function = QLatin1String(RemoveExpiredBrokers);
    const QString body =
        QStringLiteral(
            "DECLARE\n"
            "    removed integer;\n"
            "BEGIN\n"
            "    DELETE FROM brokers WHERE lease_until < %1;\n"
            "    DELETE FROM sessions WHERE COALESCE(broker, '') <> '' AND broker NOT IN "
            "(SELECT name FROM brokers);\n"
            "    GET DIAGNOSTICS removed = ROW_COUNT;\n"
            "    RETURN removed;\n"
            "END")
            .arg(nowMs);
    return exec(ownRowPolicies(QStringLiteral("sessions"), QStringLiteral("broker"))
                + ownRowPolicies(QStringLiteral("brokers"), QStringLiteral("name"))
                + QStringList {
                    QStringLiteral("CREATE OR REPLACE FUNCTION %1() RETURNS integer LANGUAGE "
                                   "plpgsql SECURITY DEFINER SET search_path = %2, pg_temp AS "
                                   "$function$\n%3\n$function$")
                        .arg(function, schema, body),
                    // every role may call a new function; only the brokers' group shall
                    QStringLiteral("REVOKE ALL ON FUNCTION %1() FROM PUBLIC").arg(function),
                });
}

bool huxBrokerDatabasePrivileges::grantToBrokerGroup()
{
    const QVariant exists =
        value(QStringLiteral("SELECT COUNT(*) FROM pg_roles WHERE rolname = '%1'")
                  .arg(QLatin1String(BrokerGroup)));
    if (exists.isNull())
        return false;
    if (exists.toInt() == 0)
        return true;
    const QString group = QLatin1String(BrokerGroup);
    QStringList grants {
        QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE ON sessions, brokers TO %1")
            .arg(group),
        QStringLiteral("GRANT SELECT ON version TO %1").arg(group),
        QStringLiteral("GRANT EXECUTE ON FUNCTION %1() TO %2")
            .arg(QLatin1String(RemoveExpiredBrokers), group),
    };
    // the sequence of the session ids, named as the server quotes it
    const QString sequence =
        value(QStringLiteral("SELECT pg_get_serial_sequence('sessions', 'id')")).toString();
    if (!sequence.isEmpty())
        grants << QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO %2").arg(sequence, group);
    return exec(grants);
}

QString huxBrokerDatabasePrivileges::removeExpiredBrokersStatement()
{
    return QStringLiteral("SELECT %1()").arg(QLatin1String(RemoveExpiredBrokers));
}
