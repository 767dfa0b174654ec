// The broker's session database on each engine: the embedded SQLite file
// and a PostgreSQL server of the test's own, reached as a site's broker
// reaches it (verified TLS, its certificate from the test's CA). The test
// reads and writes the tables beside the class with the engine's own shell
// (sqlite3, psql). On PostgreSQL: brokers starting at once on one database,
// and brokers with roles of their own, which write their own rows only.

#include "huxBrokerDatabase.h"
#include "huxPostgresDatabaseHandle.h"
#include "huxStorage.h"
#include "messageRecorder.h"
#include "postgresTestServer.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <atomic>
#include <memory>
#include <tuple>

using namespace testSupport;

namespace {

const QString Sqlite = QStringLiteral("SQLite");
const QString Postgres = QStringLiteral("PostgreSQL");
const QString PostgresDatabase = QStringLiteral("broker_test");
const QString PostgresUser = QStringLiteral("broker");
const QString PostgresPassword = QStringLiteral("pw-of-the-test 'with' quotes");
// brokers of a site that gives each its own role, named as the broker
const QString BrokerGroup = QStringLiteral("telvora_brokers");
const QString BrokerA = QStringLiteral("host-a");
const QString BrokerB = QStringLiteral("host-b");
const QString AddressA = QStringLiteral("10.0.0.1");
const QString AddressB = QStringLiteral("10.0.0.2");

// The tables of schema 2.5, as the sqlite3 shell prints them.
const char sessions25[] =
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY , session_id TEXT UNIQUE , short_id TEXT UNIQUE "
    ", "
    "start_dt INTEGER , hostname TEXT , port INTEGER , width INTEGER , height INTEGER , "
    "app_type TEXT , viewer_count INTEGER , broker TEXT , started_by TEXT);";
const char brokers25[] = "CREATE TABLE brokers (name TEXT PRIMARY KEY , instance TEXT , "
                         "lease_until INTEGER , address TEXT);";
// The rules a new or migrated shared directory holds: who may write which rows.
const char postgresRules[] =
    "brokers|true|false|delete_own:DELETE:(name = CURRENT_USER)|insert_own:INSERT::(name = "
    "CURRENT_USER)|read_all:SELECT:true|update_own:UPDATE:(name = CURRENT_USER):(name = "
    "CURRENT_USER)\n"
    "remove_expired_brokers|true|{\"search_path=public, pg_temp\"}\n"
    "sessions|true|false|delete_own:DELETE:(broker = CURRENT_USER)|insert_own:INSERT::(broker = "
    "CURRENT_USER)|read_all:SELECT:true|update_own:UPDATE:(broker = CURRENT_USER):(broker = "
    "CURRENT_USER)";

// Databases as the broker wrote them at schema 2.0 and 2.1, each with one session.
const char sessions20[] =
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY , session_id TEXT UNIQUE , start_dt INTEGER , "
    "hostname TEXT , port INTEGER , width INTEGER , height INTEGER , app_type TEXT);"
    "INSERT INTO sessions VALUES (7, '{11111111-2222-3333-4444-555555555555}', 1000, 'ws', 3456, "
    "640, 480, 'telvora-server-desktop');";
const char version20[] = "CREATE TABLE version (id INTEGER PRIMARY KEY, major_version INTEGER);"
                         "INSERT INTO version VALUES (1, 2);";
const char version21[] =
    "CREATE TABLE version (id INTEGER PRIMARY KEY, major_version INTEGER, minor_version INTEGER);"
    "INSERT INTO version VALUES (1, 2, 1);";
const char version22[] =
    "CREATE TABLE version (id INTEGER PRIMARY KEY, major_version INTEGER, minor_version INTEGER);"
    "INSERT INTO version VALUES (1, 2, 2);";
const char sessions22[] =
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY , session_id TEXT UNIQUE , short_id TEXT UNIQUE "
    ", start_dt INTEGER , hostname TEXT , port INTEGER , width INTEGER , height INTEGER , "
    "app_type TEXT , viewer_count INTEGER);"
    "INSERT INTO sessions VALUES (7, '{11111111-2222-3333-4444-555555555555}', NULL, 1000, 'ws', "
    "3456, 640, 480, 'telvora-server-desktop', NULL);";
const char version23[] =
    "CREATE TABLE version (id INTEGER PRIMARY KEY, major_version INTEGER, minor_version INTEGER);"
    "INSERT INTO version VALUES (1, 2, 3);";
const char sessions23[] =
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY , session_id TEXT UNIQUE , short_id TEXT UNIQUE "
    ", start_dt INTEGER , hostname TEXT , port INTEGER , width INTEGER , height INTEGER , "
    "app_type TEXT , viewer_count INTEGER , broker TEXT);"
    "CREATE TABLE brokers (name TEXT PRIMARY KEY , instance TEXT , lease_until INTEGER);"
    "INSERT INTO sessions VALUES (7, '{11111111-2222-3333-4444-555555555555}', NULL, 1000, 'ws', "
    "3456, 640, 480, 'telvora-server-desktop', NULL, '');";

// An old schema's statements as the broker wrote them on PostgreSQL: the row
// id as PostgreSQL generates it, its sequence past the row written, and 64-bit
// integers (PostgreSQL's INTEGER has 32 bits).
QString postgresStatements(QString statements)
{
    statements.replace("sessions (id INTEGER PRIMARY KEY", "sessions (id BIGSERIAL PRIMARY KEY");
    statements.replace(" INTEGER", " BIGINT");
    if (statements.contains("INSERT INTO sessions"))
        statements += "SELECT setval('sessions_id_seq', 7);";
    return statements;
}

const char version24[] =
    "CREATE TABLE version (id INTEGER PRIMARY KEY, major_version INTEGER, minor_version INTEGER);"
    "INSERT INTO version VALUES (1, 2, 4);";
const char sessions24[] =
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY , session_id TEXT UNIQUE , short_id TEXT UNIQUE "
    ", start_dt INTEGER , hostname TEXT , port INTEGER , width INTEGER , height INTEGER , "
    "app_type TEXT , viewer_count INTEGER , broker TEXT , started_by TEXT);"
    "CREATE TABLE brokers (name TEXT PRIMARY KEY , instance TEXT , lease_until INTEGER);"
    "INSERT INTO sessions VALUES (7, '{11111111-2222-3333-4444-555555555555}', NULL, 1000, 'ws', "
    "3456, 640, 480, 'telvora-server-desktop', NULL, '', NULL);"
    "INSERT INTO brokers VALUES ('host-a', 'a-1', 5);";

QString databasePath()
{
    return huxStorage::applicationDataLocation() + QStringLiteral("/broker.db");
}

// one server for the whole program, started on first use
std::unique_ptr<postgresTestServer> postgres;
QString postgresFailure;

// Runs Debian's sqlite3 shell on the broker database; its output, trimmed.
QString sqlite3(const QString &sql)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), { databasePath(), sql });
    if (!shell.waitForFinished(30000) || shell.exitStatus() != QProcess::NormalExit
        || shell.exitCode() != 0) {
        qWarning() << "sqlite3 failed:" << shell.readAllStandardError();
        return QStringLiteral("<sqlite3 failed>");
    }
    return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
}

huxBrokerDatabase::Session session(const QString &shortId,
                                   const QString &appType = "telvora-server-desktop",
                                   const QString &hostname = QString())
{
    huxBrokerDatabase::Session s;
    s.sessionUid = QUuid::createUuid();
    s.shortId = shortId;
    s.appType = appType;
    s.hostname = hostname;
    s.port = 3456;
    s.size = QSize(1344, 756);
    s.startTime = QDateTime::fromMSecsSinceEpoch(1700000000123);
    return s;
}

} // namespace

class tst_huxBrokerDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void cleanupTestCase();

    void newDatabaseHasSchema25();
    void insertedRowsAsStored();
    void activeSessions();
    void uniqueColumns_data();
    void uniqueColumns();
    void removeAndClear();
    void failedDeletesAreNotSuccess();
    void viewerCounts();
    void migration_data();
    void migration();
    void ownRowsAndLeases();
    void leaseOfAGoneHolder_data();
    void leaseOfAGoneHolder();
    void failedMigrationIsUndone();
    void brokersStartingAtOnce_data();
    void brokersStartingAtOnce();
    void brokerRoleWritesOnlyItsOwnRows_data();
    void brokerRoleWritesOnlyItsOwnRows();
    void brokerRoleThroughTheDatabaseClass();
    void brokerRoleLeavesTheSchemaToItsOwner_data();
    void brokerRoleLeavesTheSchemaToItsOwner();

private:
    huxBrokerDatabase *openDatabase();
    // on PostgreSQL as the role given, by default the one that owns the database
    huxBrokerDatabase *newDatabase(const QString &user = PostgresUser) const;
    // The group and the roles of brokers A and B (their password: their name).
    bool createBrokerRoles();
    // Brokers A and B on their own roles, each with its lease and one session
    // at its address, on tables the owner made (m_db).
    bool startBrokersOnOwnRoles();
    // the statements run by psql as the role; its output
    QString asRole(const QString &role, const QString &statements, bool *ok = nullptr);
    bool isPostgres() const;
    // the statements run by the engine's shell; its rows with '|' between fields
    QString sql(const QString &statements);
    // "name:type ..." of the table's columns, in their order
    QString columns(const QString &table);
    // PostgreSQL's row-level security of both tables, their policies and the cleanup function
    QString accessRules();

    QScopedPointer<huxBrokerDatabase> m_db;
    QScopedPointer<huxBrokerDatabase> m_brokerA;
    QScopedPointer<huxBrokerDatabase> m_brokerB;
    huxBrokerDatabase::Session m_sessionOfA;
    huxBrokerDatabase::Session m_sessionOfB;
};

void tst_huxBrokerDatabase::initTestCase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("SQLite") << Sqlite;
    QTest::newRow("PostgreSQL") << Postgres;
}

void tst_huxBrokerDatabase::init()
{
    if (!isPostgres()) {
        const QDir folder(huxStorage::applicationDataLocation());
        for (const QString &file : folder.entryList({ "broker.db*" }, QDir::Files))
            QVERIFY(QFile::remove(folder.filePath(file)));
        return;
    }
    const QString missing = postgresTestServer::missingReason();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    if (!postgres && postgresFailure.isEmpty()) {
        postgres = std::make_unique<postgresTestServer>();
        postgres->setTlsEnabled(true);
        if (!postgres->start())
            postgresFailure = postgres->error();
    }
    QVERIFY2(postgresFailure.isEmpty(), qPrintable(postgresFailure));
    // a new, empty database for every test
    QVERIFY(postgres->createDatabase(PostgresDatabase, PostgresUser, PostgresPassword));
}

void tst_huxBrokerDatabase::cleanup()
{
    m_brokerA.reset();
    m_brokerB.reset();
    m_db.reset();
}

void tst_huxBrokerDatabase::cleanupTestCase()
{
    if (postgres)
        QVERIFY2(postgres->stop(), qPrintable(postgres->error()));
    postgres.reset();
}

bool tst_huxBrokerDatabase::isPostgres() const
{
    QFETCH_GLOBAL(QString, engine);
    return engine == Postgres;
}

huxBrokerDatabase *tst_huxBrokerDatabase::newDatabase(const QString &user) const
{
    if (!isPostgres())
        return new huxBrokerDatabase;
    huxPostgresConnection connection;
    connection.hosts = QStringLiteral("localhost");
    connection.port = postgres->port();
    connection.databaseName = PostgresDatabase;
    connection.userName = user;
    connection.password = user == PostgresUser ? PostgresPassword : user;
    connection.sslMode = QStringLiteral("verify-full");
    connection.sslRootCertificate = postgres->caCertificateFile();
    // Sixteen TLS connections opened at once on a busy machine may take
    // longer than a site's few seconds; how long is not what is tested here.
    connection.connectTimeoutSeconds = 30;
    return new huxBrokerDatabase(connection);
}

huxBrokerDatabase *tst_huxBrokerDatabase::openDatabase()
{
    m_db.reset(newDatabase());
    if (!m_db->initializeDatabase())
        return nullptr;
    return m_db.data();
}

QString tst_huxBrokerDatabase::sql(const QString &statements)
{
    // as the broker's user, whose tables they are
    return isPostgres() ? postgres->psql(
               PostgresDatabase, QStringLiteral("SET ROLE %1; ").arg(PostgresUser) + statements)
                        : sqlite3(statements);
}

QString tst_huxBrokerDatabase::asRole(const QString &role, const QString &statements, bool *ok)
{
    return postgres->psql(PostgresDatabase,
                          QStringLiteral("SET ROLE \"%1\"; ").arg(role) + statements, ok);
}

bool tst_huxBrokerDatabase::createBrokerRoles()
{
    // the server's, made once for all the tests
    static bool made = false;
    made = made
        || (postgres->createLoginRole(BrokerA, BrokerA, { BrokerGroup })
            && postgres->createLoginRole(BrokerB, BrokerB, { BrokerGroup }));
    return made;
}

bool tst_huxBrokerDatabase::startBrokersOnOwnRoles()
{
    // the group first: the owner grants it its rights when it makes the tables
    if (!createBrokerRoles() || !openDatabase())
        return false;
    m_brokerA.reset(newDatabase(BrokerA));
    m_brokerB.reset(newDatabase(BrokerB));
    m_sessionOfA = session("0000000a", "telvora-server-desktop", AddressA);
    m_sessionOfB = session("0000000b", "telvora-server-desktop", AddressB);
    for (const auto &[broker, name, address, row] :
         { std::make_tuple(m_brokerA.data(), BrokerA, AddressA, &m_sessionOfA),
           std::make_tuple(m_brokerB.data(), BrokerB, AddressB, &m_sessionOfB) }) {
        broker->setBrokerName(name);
        broker->setServerAddress(address);
        if (!broker->initializeDatabase()
            || broker->takeLease(name + "-1", 60000) != huxBrokerDatabase::Lease::Taken)
            return false;
        row->id = broker->insertSession(*row);
        if (row->id <= 0)
            return false;
    }
    return true;
}

QString tst_huxBrokerDatabase::columns(const QString &table)
{
    if (isPostgres())
        return sql(QStringLiteral("SELECT string_agg(column_name || ':' || data_type, ' ' ORDER "
                                  "BY ordinal_position) FROM information_schema.columns WHERE "
                                  "table_name = '%1'")
                       .arg(table));
    return sql(QStringLiteral("SELECT group_concat(name || ':' || type, ' ') FROM "
                              "pragma_table_info('%1')")
                   .arg(table));
}

QString tst_huxBrokerDatabase::accessRules()
{
    return sql("SELECT c.relname || '|' || c.relrowsecurity || '|' || c.relforcerowsecurity || '|' "
               "|| string_agg(p.policyname || ':' || p.cmd || ':' || COALESCE(p.qual, '') || "
               "COALESCE(':' || p.with_check, ''), '|' ORDER BY p.policyname) FROM pg_class c JOIN "
               "pg_policies p ON p.tablename = c.relname WHERE c.relkind = 'r' GROUP BY c.relname, "
               "c.relrowsecurity, c.relforcerowsecurity UNION ALL SELECT proname || '|' || "
               "prosecdef || '|' || CAST(proconfig AS TEXT) FROM pg_proc WHERE proname = "
               "'remove_expired_brokers' ORDER BY 1");
}

void tst_huxBrokerDatabase::newDatabaseHasSchema25()
{
    QVERIFY(openDatabase());
    const auto verifySchema = [this] {
        if (isPostgres()) {
            QCOMPARE(columns("sessions"),
                     QString("id:bigint session_id:text short_id:text start_dt:bigint "
                             "hostname:text port:bigint width:bigint height:bigint app_type:text "
                             "viewer_count:bigint broker:text started_by:text"));
            QCOMPARE(columns("brokers"),
                     QString("name:text instance:text lease_until:bigint address:text"));
            QCOMPARE(sql("SELECT string_agg(a.attname, ',' ORDER BY a.attname) FROM pg_index i "
                         "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = "
                         "ANY(i.indkey) WHERE i.indrelid = 'sessions'::regclass AND "
                         "i.indisunique AND NOT i.indisprimary"),
                     QString("session_id,short_id"));
            QCOMPARE(accessRules(), QString(postgresRules));
        } else {
            QVERIFY(QFileInfo::exists(databasePath()));
            QCOMPARE(sqlite3(".schema sessions"), QString(sessions25));
            QCOMPARE(sqlite3(".schema brokers"), QString(brokers25));
        }
    };
    verifySchema();
    QCOMPARE(sql("SELECT id, major_version, minor_version FROM version"), QString("1|2|5"));

    // a second start finds everything in place
    m_db.reset();
    QVERIFY(openDatabase());
    verifySchema();
    QCOMPARE(sql("SELECT COUNT(*) FROM version"), QString("1"));
}

void tst_huxBrokerDatabase::insertedRowsAsStored()
{
    QVERIFY(openDatabase());
    huxBrokerDatabase::Session first = session("00000042");
    first.startTime = QDateTime::fromMSecsSinceEpoch(1);
    first.startedBy = QStringLiteral("jdoe");
    // values that would change the statement if they were spliced into it
    const huxBrokerDatabase::Session second =
        session("1' OR '1'='1", "x'); DROP TABLE sessions; --", "host \"name\"");

    QCOMPARE(m_db->insertSession(first), 1);
    QCOMPARE(m_db->insertSession(second), 2);
    // ids, on either engine, are 64 bits wide
    if (isPostgres())
        sql("SELECT setval('sessions_id_seq', 5000000000)");
    else
        sql("INSERT INTO sessions (id, session_id) VALUES (5000000000, 'x');");
    QCOMPARE(m_db->insertSession(session("00000043")), Q_INT64_C(5000000001));
    sql("DELETE FROM sessions WHERE id >= 5000000000");

    const QString rows = sql("SELECT id, session_id, short_id, start_dt, hostname, port, width, "
                             "height, app_type, COALESCE(CAST(viewer_count AS TEXT), 'NULL'), "
                             "COALESCE(started_by, 'NULL') FROM sessions ORDER BY id");
    // a session without a login was started by nobody: empty, never NULL
    const QStringList expected {
        QStringLiteral("1|%1|00000042|1||3456|1344|756|telvora-server-desktop|NULL|jdoe")
            .arg(first.sessionUid.toString()),
        QStringLiteral("2|%1|1' OR '1'='1|1700000000123|host \"name\"|3456|1344|756|"
                       "x'); DROP TABLE sessions; --|NULL|")
            .arg(second.sessionUid.toString()),
    };
    QCOMPARE(rows.split('\n'), expected);
}

void tst_huxBrokerDatabase::activeSessions()
{
    QVERIFY(openDatabase());
    huxBrokerDatabase::Session a = session("00000001");
    a.startTime = QDateTime::fromMSecsSinceEpoch(1);
    huxBrokerDatabase::Session b = session("00000002", "telvora-server-tablet", "ws2");
    b.port = 3457;
    b.size = QSize(800, 600);
    a.id = m_db->insertSession(a);
    b.id = m_db->insertSession(b);
    QVERIFY(a.id > 0 && b.id > a.id);
    // a row written by someone else, with a viewer count
    QCOMPARE(sql("INSERT INTO sessions VALUES (10, '{0a0a0a0a-0000-0000-0000-000000000000}', "
                 "'00000003', 5, 'ws3', 3458, 1, 2, 'app', 4, NULL, 'mroe'); SELECT COUNT(*) FROM "
                 "sessions;"),
             QString("3"));

    const QList<huxBrokerDatabase::Session> all = m_db->activeSessions(QString());
    QCOMPARE(all.size(), 3);
    for (const auto &[read, written] : { qMakePair(all.at(0), a), qMakePair(all.at(1), b) }) {
        QCOMPARE(read.id, written.id);
        QCOMPARE(read.sessionUid, written.sessionUid);
        QCOMPARE(read.shortId, written.shortId);
        QCOMPARE(read.startTime, written.startTime);
        QCOMPARE(read.hostname, written.hostname);
        QCOMPARE(read.port, written.port);
        QCOMPARE(read.size, written.size);
        QCOMPARE(read.appType, written.appType);
        QCOMPARE(read.viewerCount, 0);
        QCOMPARE(read.startedBy, written.startedBy);
    }
    QCOMPARE(all.at(0).startTime.toMSecsSinceEpoch(), 1);
    const huxBrokerDatabase::Session c = all.at(2);
    QCOMPARE(c.id, 10);
    QCOMPARE(c.sessionUid, QUuid("{0a0a0a0a-0000-0000-0000-000000000000}"));
    QCOMPARE(c.shortId, QString("00000003"));
    QCOMPARE(c.startTime.toMSecsSinceEpoch(), 5);
    QCOMPARE(c.hostname, QString("ws3"));
    QCOMPARE(c.port, 3458);
    QCOMPARE(c.size, QSize(1, 2));
    QCOMPARE(c.appType, QString("app"));
    QCOMPARE(c.viewerCount, 4);
    QCOMPARE(c.startedBy, QString("mroe"));

    const QList<huxBrokerDatabase::Session> byShortId = m_db->activeSessions("00000002");
    QCOMPARE(byShortId.size(), 1);
    QCOMPARE(byShortId.at(0).sessionUid, b.sessionUid);
    QVERIFY(m_db->activeSessions("99999999").isEmpty());
    QVERIFY(m_db->activeSessions("' OR 1=1 --").isEmpty());
}

void tst_huxBrokerDatabase::uniqueColumns_data()
{
    QTest::addColumn<bool>("sameUuid");
    QTest::addColumn<bool>("sameShortId");

    QTest::newRow("same session id") << true << false;
    QTest::newRow("same short id") << false << true;
}

void tst_huxBrokerDatabase::uniqueColumns()
{
    QFETCH(bool, sameUuid);
    QFETCH(bool, sameShortId);

    QVERIFY(openDatabase());
    const huxBrokerDatabase::Session first = session("00000001");
    huxBrokerDatabase::Session second = session(sameShortId ? "00000001" : "00000002");
    if (sameUuid)
        second.sessionUid = first.sessionUid;

    QVERIFY(m_db->insertSession(first) > 0);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(isPostgres()
                                                ? "SQL execution failed at huxBrokerDatabase.cpp:.*"
                                                  "duplicate key value violates unique constraint"
                                                : "SQL execution failed at huxBrokerDatabase.cpp:.*"
                                                  "UNIQUE constraint failed"));
    QCOMPARE(m_db->insertSession(second), -1);
    QCOMPARE(sql("SELECT COUNT(*) FROM sessions"), QString("1"));
    // the connection is still usable
    QVERIFY(m_db->insertSession(session("00000003")) > 0);
}

void tst_huxBrokerDatabase::removeAndClear()
{
    QVERIFY(openDatabase());
    QCOMPARE(m_db->clear(), 0);
    QVERIFY(!m_db->removeSession(QUuid::createUuid()));

    const huxBrokerDatabase::Session kept = session("00000001");
    const huxBrokerDatabase::Session removed = session("00000002");
    QVERIFY(m_db->insertSession(kept) > 0);
    QVERIFY(m_db->insertSession(removed) > 0);
    QVERIFY(m_db->insertSession(session("00000003")) > 0);

    QVERIFY(m_db->removeSession(removed.sessionUid));
    QVERIFY(!m_db->removeSession(removed.sessionUid));
    QCOMPARE(sql("SELECT short_id FROM sessions ORDER BY id"), QString("00000001\n00000003"));

    QCOMPARE(m_db->clear(), 2);
    QCOMPARE(sql("SELECT COUNT(*) FROM sessions"), QString("0"));
}

void tst_huxBrokerDatabase::failedDeletesAreNotSuccess()
{
    QVERIFY(openDatabase());
    const huxBrokerDatabase::Session s = session("00000001");
    QVERIFY(m_db->insertSession(s) > 0);
    if (isPostgres())
        sql("CREATE FUNCTION keep() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'kept'; END $$ "
            "LANGUAGE plpgsql; CREATE TRIGGER keep BEFORE DELETE ON sessions FOR EACH ROW "
            "EXECUTE FUNCTION keep();");
    else
        sqlite3("CREATE TRIGGER keep BEFORE DELETE ON sessions BEGIN SELECT RAISE(ABORT, "
                "'kept'); END;");

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SQL execution failed at .*kept"));
    QVERIFY(!m_db->removeSession(s.sessionUid));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SQL execution failed at .*kept"));
    QTest::ignoreMessage(QtWarningMsg, "Clearing the session table failed");
    QCOMPARE(m_db->clear(), 0);
    QCOMPARE(sql("SELECT COUNT(*) FROM sessions"), QString("1"));
}

void tst_huxBrokerDatabase::viewerCounts()
{
    QVERIFY(openDatabase());
    const huxBrokerDatabase::Session watched = session("00000001");
    const huxBrokerDatabase::Session other = session("00000002");
    QVERIFY(m_db->insertSession(watched) > 0);
    QVERIFY(m_db->insertSession(other) > 0);

    m_db->increaseViewerCount(watched.sessionUid);
    m_db->increaseViewerCount(watched.sessionUid);
    m_db->increaseViewerCount(watched.sessionUid);
    m_db->decreaseViewerCount(watched.sessionUid);
    QCOMPARE(sql("SELECT short_id, COALESCE(CAST(viewer_count AS TEXT), 'NULL') FROM sessions "
                 "ORDER BY id"),
             QString("00000001|2\n00000002|NULL"));
    QCOMPARE(m_db->activeSessions("00000001").value(0).viewerCount, 2);

    // the count a session's server reports replaces the one counted
    QVERIFY(m_db->setViewerCount(watched.sessionUid, 5));
    QVERIFY(m_db->setViewerCount(other.sessionUid, 0));
    m_db->increaseViewerCount(watched.sessionUid);
    QVERIFY(!m_db->setViewerCount(QUuid::createUuid(), 1));
    QTest::ignoreMessage(QtWarningMsg, "Not writing a negative viewer count -1");
    QVERIFY(!m_db->setViewerCount(watched.sessionUid, -1));
    QCOMPARE(sql("SELECT short_id, viewer_count FROM sessions ORDER BY id"),
             QString("00000001|6\n00000002|0"));
}

void tst_huxBrokerDatabase::migration_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("migrated");
    QTest::addColumn<QString>("warning");

    QTest::newRow("2.0") << QString(version20) + sessions20 << true << "";
    QTest::newRow("2.1") << QString(version21) + sessions20 << true << "";
    QTest::newRow("2.2") << QString(version22) + sessions22 << true << "";
    QTest::newRow("2.3") << QString(version23) + sessions23 << true << "";
    QTest::newRow("2.4") << QString(version24) + sessions24 << true << "";
    QTest::newRow("2.1 with a short id column already")
        << QString(version21) + sessions20 + "ALTER TABLE sessions ADD COLUMN short_id TEXT;"
        << false << "Adding column failed";
    QTest::newRow("3.0") << QString("CREATE TABLE version (id INTEGER PRIMARY KEY, major_version "
                                    "INTEGER, minor_version INTEGER);"
                                    "INSERT INTO version VALUES (1, 3, 0);")
                         << false << "";
}

void tst_huxBrokerDatabase::migration()
{
    QFETCH(QString, sql);
    QFETCH(bool, migrated);
    QFETCH(QString, warning);
    QString statements = sql;

    QVERIFY(huxStorage::mkpath(huxStorage::applicationDataLocation()));
    if (isPostgres())
        statements = postgresStatements(statements);
    QCOMPARE(this->sql(statements + "SELECT 'made';").split('\n').last(), QString("made"));

    m_db.reset(newDatabase());
    if (!migrated) {
        if (!warning.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(isPostgres()
                                                        ? "column \"short_id\" of relation "
                                                          "\"sessions\" already exists"
                                                        : "duplicate column name: short_id"));
            QTest::ignoreMessage(QtWarningMsg, warning.toUtf8());
        }
        QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression("^invalid broker db version. Expecting: .* Found: "));
        QVERIFY(!m_db->initializeDatabase());
        return;
    }
    QVERIFY(m_db->initializeDatabase());

    QCOMPARE(this->sql("SELECT major_version, minor_version FROM version"), QString("2|5"));
    const QString sessionColumns = columns("sessions");
    const QStringList addedColumns = isPostgres()
        ? QStringList { "short_id:text", "broker:text", "started_by:text" }
        : QStringList { "short_id:TEXT", "viewer_count:INTEGER", "broker:TEXT", "started_by:TEXT" };
    QVERIFY2(sessionColumns.contains(" viewer_count:"), qPrintable(sessionColumns));
    for (const QString &column : addedColumns)
        QVERIFY2(sessionColumns.split(' ').contains(column), qPrintable(sessionColumns));
    QVERIFY2(sessionColumns.endsWith(addedColumns.last()), qPrintable(sessionColumns));
    QCOMPARE(columns("brokers"),
             isPostgres() ? QString("name:text instance:text lease_until:bigint address:text")
                          : QString("name:TEXT instance:TEXT lease_until:INTEGER address:TEXT"));
    // a lease taken before addresses were registered: none
    QCOMPARE(
        this->sql("SELECT name, instance, lease_until, COALESCE(address, 'NULL') FROM brokers"),
        sql.contains("INSERT INTO brokers") ? QString("host-a|a-1|5|NULL") : QString());
    if (isPostgres())
        QCOMPARE(accessRules(), QString(postgresRules));

    // the old session survives, without short id and viewer count
    const QList<huxBrokerDatabase::Session> sessions = m_db->activeSessions(QString());
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions.at(0).id, 7);
    QCOMPARE(sessions.at(0).sessionUid, QUuid("{11111111-2222-3333-4444-555555555555}"));
    QCOMPARE(sessions.at(0).hostname, QString("ws"));
    QCOMPARE(sessions.at(0).size, QSize(640, 480));
    QCOMPARE(sessions.at(0).shortId, QString());
    QCOMPARE(sessions.at(0).viewerCount, 0);
    // started before logins: by nobody
    QCOMPARE(sessions.at(0).startedBy, QString());
    QCOMPARE(this->sql("SELECT COALESCE(started_by, 'NULL') FROM sessions"), QString("NULL"));

    huxBrokerDatabase::Session added = session("00000042");
    added.startedBy = QStringLiteral("jdoe");
    QCOMPARE(m_db->insertSession(added), 8);
    QCOMPARE(m_db->activeSessions("00000042").value(0).sessionUid, added.sessionUid);
    QCOMPARE(m_db->activeSessions("00000042").value(0).startedBy, QString("jdoe"));

    // a second start leaves the migrated database as it is
    m_db.reset(newDatabase());
    QVERIFY(m_db->initializeDatabase());
    QCOMPARE(m_db->activeSessions(QString()).size(), 2);
}

// Brokers of a shared directory, played by one object: each sees its own
// rows, joins see the rows of brokers whose lease runs at the address their
// broker registered, and the rows of a broker whose lease ran out go.
void tst_huxBrokerDatabase::ownRowsAndLeases()
{
    // one object plays each broker, as it names itself in turn
    QVERIFY(openDatabase());
    const QHash<QString, QString> addresses { { "host-a", "10.0.0.1" }, { "host-b", "10.0.0.2" } };
    const auto as = [&](const QString &name) {
        m_db->setBrokerName(name);
        m_db->setServerAddress(addresses.value(name));
        return m_db.data();
    };
    QCOMPARE(as("host-a")->takeLease("a-1", 60000), huxBrokerDatabase::Lease::Taken);
    QCOMPARE(as("host-b")->takeLease("b-1", 60000), huxBrokerDatabase::Lease::Taken);
    // one without an address registers none
    QCOMPARE(as("host-c")->takeLease("c-1", 60000), huxBrokerDatabase::Lease::Taken);
    QCOMPARE(sql("SELECT name, instance, COALESCE(address, 'NULL') FROM brokers ORDER BY name"),
             QString("host-a|a-1|10.0.0.1\nhost-b|b-1|10.0.0.2\nhost-c|c-1|NULL"));
    // a second process of one name is refused while the lease runs; the holder renews it
    QCOMPARE(as("host-a")->takeLease("a-2", 60000), huxBrokerDatabase::Lease::HeldByOther);
    QCOMPARE(as("host-a")->renewLease("a-2", 60000), huxBrokerDatabase::LeaseRenewal::RanOut);
    sql("UPDATE brokers SET address = NULL WHERE name = 'host-a'");
    QCOMPARE(as("host-a")->renewLease("a-1", 60000), huxBrokerDatabase::LeaseRenewal::Renewed);
    QCOMPARE(sql("SELECT address FROM brokers WHERE name = 'host-a'"), QString("10.0.0.1"));

    const huxBrokerDatabase::Session ofA =
        session("00000001", "telvora-server-desktop", "10.0.0.1");
    const huxBrokerDatabase::Session ofB =
        session("00000002", "telvora-server-desktop", "10.0.0.2");
    // rows that send viewers elsewhere than their broker's address, or to an
    // empty host where their broker registered none
    const huxBrokerDatabase::Session ofBElsewhere =
        session("00000003", "telvora-server-desktop", "10.6.6.6");
    const huxBrokerDatabase::Session ofC = session("00000004");
    QVERIFY(as("host-a")->insertSession(ofA) > 0);
    QVERIFY(as("host-b")->insertSession(ofB) > 0);
    QVERIFY(as("host-b")->insertSession(ofBElsewhere) > 0);
    QVERIFY(as("host-c")->insertSession(ofC) > 0);
    QCOMPARE(sql("SELECT short_id, broker FROM sessions ORDER BY id"),
             QString("00000001|host-a\n00000002|host-b\n00000003|host-b\n00000004|host-c"));

    bool ok = false;
    const QList<huxBrokerDatabase::Session> own = as("host-a")->ownSessions(&ok);
    QVERIFY(ok);
    QCOMPARE(own.size(), 1);
    QCOMPARE(own.at(0).sessionUid, ofA.sessionUid);
    const QList<huxBrokerDatabase::Session> joinable = m_db->joinableSessions("00000002", &ok);
    QVERIFY(ok);
    QCOMPARE(joinable.size(), 1);
    QCOMPARE(joinable.at(0).hostname, QString("10.0.0.2"));
    for (const char *elsewhere : { "00000003", "00000004" }) {
        QVERIFY(m_db->joinableSessions(elsewhere, &ok).isEmpty());
        QVERIFY(ok);
    }
    // its own broker still finds it
    QCOMPARE(as("host-b")->joinableSessions("00000003", &ok).value(0).sessionUid,
             ofBElsewhere.sessionUid);
    QVERIFY(as("host-a")->joinableSessions("' OR ''='", &ok).isEmpty());
    QVERIFY(ok);
    QCOMPARE(m_db->removeExpiredBrokers(), 0);

    // a running lease's rows are no absent broker's
    QVERIFY(as("host-a")->sessionsOfAbsentBrokers("00000002", &ok).isEmpty());
    QVERIFY(ok);

    // host-b's lease runs out: its session can no longer be joined, then goes
    sql("UPDATE brokers SET lease_until = lease_until - 120000 WHERE name = 'host-b'");
    QVERIFY(as("host-a")->joinableSessions("00000002", &ok).isEmpty());
    QVERIFY(ok);
    // until it goes, it is known as the session of a broker that is away;
    // one that names another host than its broker's is not
    QCOMPARE(as("host-a")->sessionsOfAbsentBrokers("00000002", &ok).value(0).sessionUid,
             ofB.sessionUid);
    QVERIFY(ok);
    QVERIFY(as("host-a")->sessionsOfAbsentBrokers("00000003", &ok).isEmpty());
    QVERIFY(as("host-b")->sessionsOfAbsentBrokers("00000002", &ok).isEmpty());
    QCOMPARE(as("host-b")->renewLease("b-1", 60000), huxBrokerDatabase::LeaseRenewal::RanOut);
    QCOMPARE(as("host-a")->removeExpiredBrokers(), 2);
    QCOMPARE(sql("SELECT short_id FROM sessions ORDER BY id"), QString("00000001\n00000004"));
    QCOMPARE(sql("SELECT name FROM brokers ORDER BY name"), QString("host-a\nhost-c"));
    // and takes its name again
    QCOMPARE(as("host-b")->takeLease("b-2", 60000), huxBrokerDatabase::Lease::Taken);

    // a renewal whose statement fails is told from a lease that ran out:
    // the lease still runs
    if (isPostgres())
        sql("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; "
            "END $$ LANGUAGE plpgsql; CREATE TRIGGER refuse BEFORE UPDATE ON brokers FOR EACH "
            "ROW EXECUTE FUNCTION refuse();");
    else
        sqlite3("CREATE TRIGGER refuse BEFORE UPDATE ON brokers BEGIN SELECT RAISE(ABORT, "
                "'refused'); END;");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SQL execution failed at .*refused"));
    QCOMPARE(as("host-b")->renewLease("b-2", 60000), huxBrokerDatabase::LeaseRenewal::Failed);
    sql(isPostgres() ? "DROP TRIGGER refuse ON brokers" : "DROP TRIGGER refuse");
    QCOMPARE(as("host-b")->renewLease("b-2", 60000), huxBrokerDatabase::LeaseRenewal::Renewed);

    // a lease given up at a broker's end takes its rows along at the next look
    as("host-a")->releaseLease("a-1");
    as("host-c")->releaseLease("c-1");
    QCOMPARE(as("host-b")->removeExpiredBrokers(), 2);
    QCOMPARE(sql("SELECT COUNT(*) FROM sessions"), QString("0"));
}

void tst_huxBrokerDatabase::leaseOfAGoneHolder_data()
{
    QTest::addColumn<bool>("gone");
    QTest::addColumn<bool>("anotherTakesItFirst");
    QTest::addColumn<QString>("holder"); // after the take-over

    QTest::newRow("holder runs") << false << false << "a-1";
    QTest::newRow("holder gone") << true << false << "a-2";
    // two processes restarted at once both find the holder gone: one wins
    QTest::newRow("holder gone, another process first") << true << true << "a-3";
}

// A broker restarted on its host finds its name's lease still running, held
// by the process it replaces: whoever knows that process is gone takes the
// lease over at once instead of waiting for it to run out.
void tst_huxBrokerDatabase::leaseOfAGoneHolder()
{
    QFETCH(bool, gone);
    QFETCH(bool, anotherTakesItFirst);
    QFETCH(QString, holder);

    QVERIFY(openDatabase());
    m_db->setBrokerName("host-a");
    m_db->setServerAddress("10.0.0.1");
    QCOMPARE(m_db->takeLease("a-1", 60000), huxBrokerDatabase::Lease::Taken);
    QStringList asked;
    m_db->setServerAddress("10.0.0.9");
    const huxBrokerDatabase::Lease lease =
        m_db->takeLease("a-2", 60000, [&](const QString &holderInstance) {
            asked << holderInstance;
            if (anotherTakesItFirst) {
                const auto always = [](const QString &) {
                    return true;
                };
                if (m_db->takeLease("a-3", 60000, always) != huxBrokerDatabase::Lease::Taken)
                    return false;
            }
            return gone;
        });
    QCOMPARE(asked, QStringList { "a-1" });
    QCOMPARE(lease,
             holder == "a-2" ? huxBrokerDatabase::Lease::Taken
                             : huxBrokerDatabase::Lease::HeldByOther);
    QCOMPARE(sql("SELECT instance, address FROM brokers"),
             holder + (holder == "a-1" ? "|10.0.0.1" : "|10.0.0.9"));
    // the process whose lease was taken over has lost it
    QCOMPARE(m_db->renewLease("a-1", 60000),
             holder == "a-1" ? huxBrokerDatabase::LeaseRenewal::Renewed
                             : huxBrokerDatabase::LeaseRenewal::RanOut);
    // a lease that ran out needs nobody to say its holder is gone
    sql("UPDATE brokers SET lease_until = 0");
    QCOMPARE(m_db->takeLease("a-4", 60000), huxBrokerDatabase::Lease::Taken);
}

void tst_huxBrokerDatabase::brokersStartingAtOnce_data()
{
    QTest::addColumn<QString>("schema"); // what the database holds before
    QTest::newRow("empty") << QString();
    QTest::newRow("2.3") << QString(version23) + sessions23;
}

// Brokers of several hosts starting at once on a database none of them made:
// each, on a thread of its own with its own connection, initializes it at the
// same moment. One creates or migrates the tables, the others wait for it.
// Each round is another interleaving of the same starts: a busy machine, on
// which a round takes many times as long, runs fewer rounds within the
// rounds' time (never fewer than three) rather than all of them.
void tst_huxBrokerDatabase::brokersStartingAtOnce()
{
    QFETCH(QString, schema);
    if (!isPostgres())
        QSKIP("an SQLite database belongs to one broker (its file is locked)");
    constexpr int Brokers = 16;
    constexpr int MostRounds = 20;
    constexpr int LeastRounds = 3;
    const QDeadlineTimer roundsTime(45000);
    const QPair<int, int> code = huxBrokerDatabase().versionOfDbCode();

    int round = 0;
    for (; round < MostRounds && (round < LeastRounds || !roundsTime.hasExpired()); ++round) {
        // the database as new, in one statement of the owner's
        QCOMPARE(sql("DROP TABLE IF EXISTS sessions, brokers, version; DROP FUNCTION IF EXISTS "
                     "remove_expired_brokers(); "
                     + (schema.isEmpty() ? QString() : postgresStatements(schema))
                     + "SELECT 'made';")
                     .split('\n')
                     .last(),
                 QString("made"));

        std::atomic<int> connected { 0 };
        std::atomic<int> initialized { 0 };
        QSemaphore ready;
        QSemaphore go;
        QList<QThread *> threads;
        for (int i = 0; i < Brokers; ++i) {
            threads << QThread::create([&] {
                QScopedPointer<huxBrokerDatabase> database(newDatabase());
                // connected before the start, so that the initializations meet
                if (database->connectionError().isEmpty())
                    ++connected;
                ready.release();
                if (go.tryAcquire(1, 60000) && database->initializeDatabase())
                    ++initialized;
            });
            threads.last()->start();
        }
        const bool allReady = ready.tryAcquire(Brokers, 60000);
        go.release(Brokers);
        for (QThread *thread : qAsConst(threads)) {
            QVERIFY(thread->wait(120000));
            delete thread;
        }
        QVERIFY(allReady);
        QCOMPARE(connected.load(), Brokers);
        QVERIFY2(initialized.load() == Brokers,
                 qPrintable(QStringLiteral("round %1: %2 of %3 brokers initialized the database")
                                .arg(round)
                                .arg(initialized.load())
                                .arg(Brokers)));
        QCOMPARE(sql("SELECT id, major_version, minor_version FROM version"),
                 QStringLiteral("1|%1|%2").arg(code.first).arg(code.second));
        QCOMPARE(accessRules(), QString(postgresRules));
    }
    qInfo("%d rounds of %d brokers starting at once", round, Brokers);
}

void tst_huxBrokerDatabase::failedMigrationIsUndone()
{
    if (!isPostgres())
        QSKIP("an SQLite database belongs to one broker, which migrates it step by step");
    // 2.2 to 2.3 works, 2.3 to 2.4 finds its column there already
    QCOMPARE(sql(postgresStatements(QString(version22) + sessions22)
                 + "ALTER TABLE sessions ADD COLUMN started_by TEXT; SELECT 'made';")
                 .split('\n')
                 .last(),
             QString("made"));
    m_db.reset(newDatabase());
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression("column \"started_by\" of relation \"sessions\" already exists"));
    QTest::ignoreMessage(QtWarningMsg, "Adding column failed");
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^invalid broker db version. Expecting: .* Found: "));
    QVERIFY(!m_db->initializeDatabase());
    // nothing of the steps that worked is left
    QCOMPARE(sql("SELECT major_version, minor_version FROM version"), QString("2|2"));
    QCOMPARE(sql("SELECT to_regclass('brokers') IS NULL"), QString("t"));
    QVERIFY(!columns("sessions").split(' ').contains("broker:text"));
}

namespace {

// What brokers A and B wrote in startBrokersOnOwnRoles(), read by the owner.
QString sessionsOf(const QString &broker)
{
    return postgres->psql(PostgresDatabase,
                          QStringLiteral("SELECT short_id, hostname, broker FROM sessions WHERE "
                                         "broker = '%1' ORDER BY id")
                              .arg(broker));
}
QString leaseOf(const QString &broker)
{
    return postgres->psql(PostgresDatabase,
                          QStringLiteral("SELECT name, instance, address, lease_until > 0 FROM "
                                         "brokers WHERE name = '%1'")
                              .arg(broker));
}

} // namespace

void tst_huxBrokerDatabase::brokerRoleWritesOnlyItsOwnRows_data()
{
    QTest::addColumn<QString>("statement"); // run by broker A's role
    QTest::addColumn<QString>("result"); // rows written, or the error

    const QString otherRow = "new row violates row-level security policy for table";
    QTest::newRow("send B's viewers elsewhere")
        << "UPDATE sessions SET hostname = '6.6.6.6' WHERE broker = 'host-b'"
        << "0";
    QTest::newRow("take B's session") << "UPDATE sessions SET broker = 'host-a'"
                                      << "1";
    QTest::newRow("give a session to B") << "UPDATE sessions SET broker = 'host-b'" << otherRow;
    QTest::newRow("delete B's session") << "DELETE FROM sessions"
                                        << "1";
    QTest::newRow("insert a session of B")
        << "INSERT INTO sessions (session_id, short_id, hostname, port, broker) VALUES "
           "('{6}', '66666666', '6.6.6.6', 1, 'host-b')"
        << otherRow;
    QTest::newRow("move B's address")
        << "UPDATE brokers SET address = '6.6.6.6' WHERE name = 'host-b'"
        << "0";
    QTest::newRow("end B's lease") << "UPDATE brokers SET lease_until = 0 WHERE name <> 'host-a'"
                                   << "0";
    QTest::newRow("delete B's lease") << "DELETE FROM brokers WHERE name = 'host-b'"
                                      << "0";
    QTest::newRow("lease for another name")
        << "INSERT INTO brokers VALUES ('host-c', 'c', 0, '6.6.6.6')" << otherRow;
    QTest::newRow("change the version") << "UPDATE version SET minor_version = 9"
                                        << "permission denied for table version";
    QTest::newRow("switch the rules off") << "ALTER TABLE sessions DISABLE ROW LEVEL SECURITY"
                                          << "must be owner of table sessions";
    QTest::newRow("empty the table") << "TRUNCATE sessions"
                                     << "permission denied for table sessions";
    QTest::newRow("change the cleanup")
        << "CREATE OR REPLACE FUNCTION remove_expired_brokers() RETURNS integer LANGUAGE sql "
           "SECURITY DEFINER AS 'DELETE FROM sessions; SELECT 0'"
        << "(permission denied for schema public|must be owner of function)";
}

// A site that gives each broker a role of its own: whoever holds one
// broker's credentials writes that broker's rows and nothing else (the
// "psql UPDATE" that sent every viewer of a site to one address).
void tst_huxBrokerDatabase::brokerRoleWritesOnlyItsOwnRows()
{
    QFETCH(QString, statement);
    QFETCH(QString, result);
    if (!isPostgres())
        QSKIP("an SQLite database belongs to one broker");
    QVERIFY(startBrokersOnOwnRoles());

    const bool written = result.front().isDigit();
    bool ok = false;
    if (!written)
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("^psql failed: .*" + result,
                                                QRegularExpression::DotMatchesEverythingOption));
    const QString output =
        asRole(BrokerA,
               written ? QStringLiteral("WITH written AS (%1 RETURNING 1) SELECT COUNT(*) FROM "
                                        "written")
                             .arg(statement)
                       : statement,
               &ok);
    QCOMPARE(ok, written);
    if (written)
        QCOMPARE(output, result);
    // A's own row may be changed, never B's, and no row names another broker
    QCOMPARE(sql("SELECT short_id || '|' || hostname FROM sessions WHERE broker = 'host-b' UNION "
                 "ALL SELECT name || '|' || address || '|' || instance || '|' || (lease_until > "
                 "0) FROM brokers WHERE name <> 'host-a' UNION ALL SELECT 'others ' || COUNT(*) "
                 "FROM sessions WHERE broker NOT IN ('host-a', 'host-b') UNION ALL SELECT "
                 "'version ' || major_version || '.' || minor_version FROM version"),
             QString("0000000b|10.0.0.2\nhost-b|10.0.0.2|host-b-1|true\nothers 0\nversion 2.5"));
}

// The same, through the database class, with broker A's role; and what a
// broker does with its own rows: write them, send joins only where their
// broker registered, clean up after brokers whose lease ran out.
void tst_huxBrokerDatabase::brokerRoleThroughTheDatabaseClass()
{
    if (!isPostgres())
        QSKIP("an SQLite database belongs to one broker");
    QVERIFY(startBrokersOnOwnRoles());
    huxBrokerDatabase *a = m_brokerA.data();
    QCOMPARE(sessionsOf(BrokerA) + '\n' + leaseOf(BrokerA),
             QString("0000000a|10.0.0.1|host-a\nhost-a|host-a-1|10.0.0.1|t"));

    // a broker named otherwise than its role could write nothing: it does not start
    QScopedPointer<huxBrokerDatabase> misnamed(newDatabase(BrokerA));
    misnamed->setBrokerName("host-x");
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("the role \"host-a\" may write only the rows of the "
                                            "broker named \"host-a\", and this broker is named "
                                            "\"host-x\": set telvora/brokerName to the role's "
                                            "name, or give the broker a role of its name.$"));
    QVERIFY(!misnamed->initializeDatabase());
    misnamed.reset();

    // its own rows
    QVERIFY(a->setViewerCount(m_sessionOfA.sessionUid, 3));
    QCOMPARE(a->renewLease("host-a-1", 60000), huxBrokerDatabase::LeaseRenewal::Renewed);
    bool ok = false;
    QCOMPARE(a->ownSessions(&ok).value(0).viewerCount, 3);

    // B's, with A's name set to B's
    a->setBrokerName(BrokerB);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("new row violates row-level security policy"));
    QCOMPARE(a->insertSession(session("66666666", "x", "6.6.6.6")), -1);
    QVERIFY(!a->removeSession(m_sessionOfB.sessionUid));
    QVERIFY(!a->setViewerCount(m_sessionOfB.sessionUid, 99));
    QCOMPARE(a->renewLease("host-b-1", 60000), huxBrokerDatabase::LeaseRenewal::RanOut);
    QCOMPARE(a->takeLease("host-b-2", 60000, [](const QString &) { return true; }),
             huxBrokerDatabase::Lease::HeldByOther);
    a->releaseLease("host-b-1");
    QCOMPARE(sessionsOf(BrokerB), QString("0000000b|10.0.0.2|host-b"));
    QCOMPARE(leaseOf(BrokerB), QString("host-b|host-b-1|10.0.0.2|t"));
    a->setBrokerName(BrokerA);
    QCOMPARE(a->clear(), 1);
    QCOMPARE(sql("SELECT short_id FROM sessions"), QString("0000000b"));
    QVERIFY(a->insertSession(m_sessionOfA) > 0);

    // B's row that names another host than B registered is joined through B only
    const huxBrokerDatabase::Session elsewhere =
        session("0000000c", "telvora-server-desktop", "10.6.6.6");
    QVERIFY(m_brokerB->insertSession(elsewhere) > 0);
    QCOMPARE(a->joinableSessions("0000000b", &ok).value(0).sessionUid, m_sessionOfB.sessionUid);
    QVERIFY(a->joinableSessions("0000000c", &ok).isEmpty());
    QVERIFY(ok);
    QCOMPARE(m_brokerB->joinableSessions("0000000c", &ok).size(), 1);

    // B's lease runs out: A removes its rows through the owner's function
    QCOMPARE(a->removeExpiredBrokers(), 0);
    sql("UPDATE brokers SET lease_until = lease_until - 120000 WHERE name = 'host-b'");
    QCOMPARE(a->removeExpiredBrokers(), 2);
    QCOMPARE(sql("SELECT short_id FROM sessions UNION ALL SELECT name FROM brokers"),
             QString("0000000a\nhost-a"));
    // and no other role may call it
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^psql failed: .*permission denied for function "
                                            "remove_expired_brokers",
                                            QRegularExpression::DotMatchesEverythingOption));
    bool called = true;
    postgres->psql(PostgresDatabase,
                   "DO $$ BEGIN CREATE ROLE outsider; EXCEPTION WHEN duplicate_object THEN NULL; "
                   "END $$; SET ROLE outsider; SELECT remove_expired_brokers()",
                   &called);
    QVERIFY(!called);
}

void tst_huxBrokerDatabase::brokerRoleLeavesTheSchemaToItsOwner_data()
{
    QTest::addColumn<QString>("schema"); // made by the owner
    QTest::addColumn<QString>("grants"); // given by hand
    QTest::addColumn<QString>("found");

    QTest::newRow("no tables") << QString() << QString() << "has no broker tables yet";
    QTest::newRow("2.4") << QString(version24) + sessions24 << QString()
                         << "has tables this broker's role may not read yet \\(the role "
                            "\"telvora_brokers\" has no rights on them\\)";
    QTest::newRow("2.4, readable")
        << QString(version24) + sessions24 << "GRANT SELECT ON version TO telvora_brokers;"
        << "holds schema 2.4";
}

// A broker on its own role meets a schema older than its own: it changes
// nothing and says who must migrate it; once the owner has, it starts.
void tst_huxBrokerDatabase::brokerRoleLeavesTheSchemaToItsOwner()
{
    QFETCH(QString, schema);
    QFETCH(QString, grants);
    QFETCH(QString, found);
    if (!isPostgres())
        QSKIP("an SQLite database belongs to one broker");
    QVERIFY(createBrokerRoles());
    if (!schema.isEmpty())
        QCOMPARE(sql(postgresStatements(schema) + grants + "SELECT 'made';").split('\n').last(),
                 QString("made"));
    const QString tables = "SELECT string_agg(tablename, ',' ORDER BY tablename) FROM pg_tables "
                           "WHERE schemaname = 'public'";
    const QString before = sql(tables);

    m_brokerA.reset(newDatabase(BrokerA));
    m_brokerA->setBrokerName(BrokerA);
    messageRecorder recorder;
    QVERIFY(!m_brokerA->initializeDatabase());
    const QList<messageRecorder::message> messages = recorder.messages();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().type, QtCriticalMsg);
    const QRegularExpression refusal(
        QStringLiteral("^The session directory \\(user host-a, database broker_test on localhost, "
                       "port %1\\) %2, and this broker needs schema 2.5: only the role that owns "
                       "its tables, \"broker\", may create or migrate them. Start one broker once "
                       "as that role \\(setting telvora/sessionDirectoryUser and its password "
                       "file\\), then this one again.$")
            .arg(postgres->port())
            .arg(found));
    QVERIFY2(refusal.match(messages.first().text).hasMatch(), qPrintable(messages.first().text));
    QCOMPARE(sql(tables), before);

    // the owner's start migrates the tables and gives the group its rights
    QVERIFY(openDatabase());
    QVERIFY(m_brokerA->initializeDatabase());
    QCOMPARE(m_brokerA->takeLease("host-a-1", 60000), huxBrokerDatabase::Lease::Taken);
    QVERIFY(m_brokerA->insertSession(session("0000000a")) > 0);
}

QTEST_GUILESS_MAIN(tst_huxBrokerDatabase)
#include "tst_huxBrokerDatabase.moc"
