// The broker's session database on each engine: the embedded SQLite file
// and a PostgreSQL server of the test's own, reached as a site's broker
// reaches it (verified TLS, its certificate from the test's CA). The test
// reads and writes the tables beside the class with the engine's own shell
// (sqlite3, psql).

#include "huxBrokerDatabase.h"
#include "huxPostgresDatabaseHandle.h"
#include "huxStorage.h"
#include "postgresTestServer.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

#include <memory>

using namespace testSupport;

namespace {

const QString Sqlite = QStringLiteral("SQLite");
const QString Postgres = QStringLiteral("PostgreSQL");
const QString PostgresDatabase = QStringLiteral("broker_test");
const QString PostgresUser = QStringLiteral("broker");
const QString PostgresPassword = QStringLiteral("pw-of-the-test 'with' quotes");

// The tables of schema 2.3, as the sqlite3 shell prints them.
const char schema23[] =
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY , session_id TEXT UNIQUE , short_id TEXT UNIQUE "
    ", "
    "start_dt INTEGER , hostname TEXT , port INTEGER , width INTEGER , height INTEGER , "
    "app_type TEXT , viewer_count INTEGER , broker TEXT);";
const char brokers23[] =
    "CREATE TABLE brokers (name TEXT PRIMARY KEY , instance TEXT , lease_until INTEGER);";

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

    void newDatabaseHasSchema23();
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

private:
    huxBrokerDatabase *openDatabase();
    huxBrokerDatabase *newDatabase() const;
    bool isPostgres() const;
    // the statements run by the engine's shell; its rows with '|' between fields
    QString sql(const QString &statements);
    // "name:type ..." of the table's columns, in their order
    QString columns(const QString &table);

    QScopedPointer<huxBrokerDatabase> m_db;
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

huxBrokerDatabase *tst_huxBrokerDatabase::newDatabase() const
{
    if (!isPostgres())
        return new huxBrokerDatabase;
    huxPostgresConnection connection;
    connection.hosts = QStringLiteral("localhost");
    connection.port = postgres->port();
    connection.databaseName = PostgresDatabase;
    connection.userName = PostgresUser;
    connection.password = PostgresPassword;
    connection.sslMode = QStringLiteral("verify-full");
    connection.sslRootCertificate = postgres->caCertificateFile();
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

void tst_huxBrokerDatabase::newDatabaseHasSchema23()
{
    QVERIFY(openDatabase());
    const auto verifySchema = [this] {
        if (isPostgres()) {
            QCOMPARE(columns("sessions"),
                     QString("id:bigint session_id:text short_id:text start_dt:bigint "
                             "hostname:text port:bigint width:bigint height:bigint app_type:text "
                             "viewer_count:bigint broker:text"));
            QCOMPARE(columns("brokers"), QString("name:text instance:text lease_until:bigint"));
            QCOMPARE(sql("SELECT string_agg(a.attname, ',' ORDER BY a.attname) FROM pg_index i "
                         "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = "
                         "ANY(i.indkey) WHERE i.indrelid = 'sessions'::regclass AND "
                         "i.indisunique AND NOT i.indisprimary"),
                     QString("session_id,short_id"));
        } else {
            QVERIFY(QFileInfo::exists(databasePath()));
            QCOMPARE(sqlite3(".schema sessions"), QString(schema23));
            QCOMPARE(sqlite3(".schema brokers"), QString(brokers23));
        }
    };
    verifySchema();
    QCOMPARE(sql("SELECT id, major_version, minor_version FROM version"), QString("1|2|3"));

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

    const QString rows =
        sql("SELECT id, session_id, short_id, start_dt, hostname, port, width, "
            "height, app_type, COALESCE(CAST(viewer_count AS TEXT), 'NULL') FROM sessions "
            "ORDER BY id");
    const QStringList expected {
        QStringLiteral("1|%1|00000042|1||3456|1344|756|telvora-server-desktop|NULL")
            .arg(first.sessionUid.toString()),
        QStringLiteral("2|%1|1' OR '1'='1|1700000000123|host \"name\"|3456|1344|756|"
                       "x'); DROP TABLE sessions; --|NULL")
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
    QCOMPARE(
        sql("INSERT INTO sessions VALUES (10, '{0a0a0a0a-0000-0000-0000-000000000000}', "
            "'00000003', 5, 'ws3', 3458, 1, 2, 'app', 4, NULL); SELECT COUNT(*) FROM sessions;"),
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
}

void tst_huxBrokerDatabase::migration_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("migrated");
    QTest::addColumn<QString>("warning");

    QTest::newRow("2.0") << QString(version20) + sessions20 << true << "";
    QTest::newRow("2.1") << QString(version21) + sessions20 << true << "";
    QTest::newRow("2.2") << QString(version22) + sessions22 << true << "";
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
    if (isPostgres()) {
        // the row id as PostgreSQL generates it, its sequence past the row written
        // and 64-bit integers (PostgreSQL's INTEGER has 32 bits)
        statements.replace("sessions (id INTEGER PRIMARY KEY",
                           "sessions (id BIGSERIAL PRIMARY KEY");
        statements.replace(" INTEGER", " BIGINT");
        if (statements.contains("INSERT INTO sessions"))
            statements += "SELECT setval('sessions_id_seq', 7);";
    }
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

    QCOMPARE(this->sql("SELECT major_version, minor_version FROM version"), QString("2|3"));
    const QString sessionColumns = columns("sessions");
    const QStringList addedColumns = isPostgres()
        ? QStringList { "short_id:text", "broker:text" }
        : QStringList { "short_id:TEXT", "viewer_count:INTEGER", "broker:TEXT" };
    QVERIFY2(sessionColumns.contains(" viewer_count:"), qPrintable(sessionColumns));
    for (const QString &column : addedColumns)
        QVERIFY2(sessionColumns.split(' ').contains(column), qPrintable(sessionColumns));
    QVERIFY2(sessionColumns.endsWith(addedColumns.last()), qPrintable(sessionColumns));
    QCOMPARE(columns("brokers"),
             isPostgres() ? QString("name:text instance:text lease_until:bigint")
                          : QString("name:TEXT instance:TEXT lease_until:INTEGER"));

    // the old session survives, without short id and viewer count
    const QList<huxBrokerDatabase::Session> sessions = m_db->activeSessions(QString());
    QCOMPARE(sessions.size(), 1);
    QCOMPARE(sessions.at(0).id, 7);
    QCOMPARE(sessions.at(0).sessionUid, QUuid("{11111111-2222-3333-4444-555555555555}"));
    QCOMPARE(sessions.at(0).hostname, QString("ws"));
    QCOMPARE(sessions.at(0).size, QSize(640, 480));
    QCOMPARE(sessions.at(0).shortId, QString());
    QCOMPARE(sessions.at(0).viewerCount, 0);

    const huxBrokerDatabase::Session added = session("00000042");
    QCOMPARE(m_db->insertSession(added), 8);
    QCOMPARE(m_db->activeSessions("00000042").value(0).sessionUid, added.sessionUid);

    // a second start leaves the migrated database as it is
    m_db.reset(newDatabase());
    QVERIFY(m_db->initializeDatabase());
    QCOMPARE(m_db->activeSessions(QString()).size(), 2);
}

// Two brokers of a shared directory, as two objects on one database: each
// sees its own rows, joins see the rows of brokers whose lease runs, and the
// rows of a broker whose lease ran out go.
void tst_huxBrokerDatabase::ownRowsAndLeases()
{
    // one object plays both brokers, as each names itself in turn
    QVERIFY(openDatabase());
    const auto as = [this](const char *name) {
        m_db->setBrokerName(name);
        return m_db.data();
    };
    QCOMPARE(as("host-a")->takeLease("a-1", 60000), huxBrokerDatabase::Lease::Taken);
    QCOMPARE(as("host-b")->takeLease("b-1", 60000), huxBrokerDatabase::Lease::Taken);
    // a second process of one name is refused while the lease runs; the holder renews it
    QCOMPARE(as("host-a")->takeLease("a-2", 60000), huxBrokerDatabase::Lease::HeldByOther);
    QVERIFY(!as("host-a")->renewLease("a-2", 60000));
    QVERIFY(as("host-a")->renewLease("a-1", 60000));

    const huxBrokerDatabase::Session ofA =
        session("00000001", "telvora-server-desktop", "10.0.0.1");
    const huxBrokerDatabase::Session ofB =
        session("00000002", "telvora-server-desktop", "10.0.0.2");
    QVERIFY(as("host-a")->insertSession(ofA) > 0);
    QVERIFY(as("host-b")->insertSession(ofB) > 0);
    QCOMPARE(sql("SELECT short_id, broker FROM sessions ORDER BY id"),
             QString("00000001|host-a\n00000002|host-b"));

    bool ok = false;
    const QList<huxBrokerDatabase::Session> own = as("host-a")->ownSessions(&ok);
    QVERIFY(ok);
    QCOMPARE(own.size(), 1);
    QCOMPARE(own.at(0).sessionUid, ofA.sessionUid);
    const QList<huxBrokerDatabase::Session> joinable = m_db->joinableSessions("00000002", &ok);
    QVERIFY(ok);
    QCOMPARE(joinable.size(), 1);
    QCOMPARE(joinable.at(0).hostname, QString("10.0.0.2"));
    QVERIFY(m_db->joinableSessions("' OR ''='", &ok).isEmpty());
    QVERIFY(ok);
    QCOMPARE(m_db->removeExpiredBrokers(), 0);

    // host-b's lease runs out: its session can no longer be joined, then goes
    sql("UPDATE brokers SET lease_until = lease_until - 120000 WHERE name = 'host-b'");
    QVERIFY(as("host-a")->joinableSessions("00000002", &ok).isEmpty());
    QVERIFY(ok);
    QVERIFY(!as("host-b")->renewLease("b-1", 60000));
    QCOMPARE(as("host-a")->removeExpiredBrokers(), 1);
    QCOMPARE(sql("SELECT short_id FROM sessions"), QString("00000001"));
    QCOMPARE(sql("SELECT name FROM brokers"), QString("host-a"));
    // and takes its name again
    QCOMPARE(as("host-b")->takeLease("b-2", 60000), huxBrokerDatabase::Lease::Taken);

    // a lease given up at a broker's end takes its rows along at the next look
    as("host-a")->releaseLease("a-1");
    QCOMPARE(as("host-b")->removeExpiredBrokers(), 1);
    QCOMPARE(sql("SELECT COUNT(*) FROM sessions"), QString("0"));
}

QTEST_GUILESS_MAIN(tst_huxBrokerDatabase)
#include "tst_huxBrokerDatabase.moc"
