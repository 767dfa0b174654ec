#include "huxBrokerDatabase.h"
#include "huxStorage.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

namespace {

// The sessions table of schema 2.2, as the sqlite3 shell prints it.
const char schema22[] =
    "CREATE TABLE sessions (id INTEGER PRIMARY KEY , session_id TEXT UNIQUE , short_id TEXT UNIQUE "
    ", "
    "start_dt INTEGER , hostname TEXT , port INTEGER , width INTEGER , height INTEGER , "
    "app_type TEXT , viewer_count INTEGER);";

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

QString databasePath()
{
    return huxStorage::applicationDataLocation() + QStringLiteral("/broker.db");
}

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
    void init();
    void cleanup();

    void newDatabaseHasSchema22();
    void insertedRowsAsStored();
    void activeSessions();
    void uniqueColumns_data();
    void uniqueColumns();
    void removeAndClear();
    void failedDeletesAreNotSuccess();
    void viewerCounts();
    void migration_data();
    void migration();

private:
    huxBrokerDatabase *openDatabase();

    QScopedPointer<huxBrokerDatabase> m_db;
};

void tst_huxBrokerDatabase::init()
{
    const QDir folder(huxStorage::applicationDataLocation());
    for (const QString &file : folder.entryList({ "broker.db*" }, QDir::Files))
        QVERIFY(QFile::remove(folder.filePath(file)));
}

void tst_huxBrokerDatabase::cleanup()
{
    m_db.reset();
}

huxBrokerDatabase *tst_huxBrokerDatabase::openDatabase()
{
    m_db.reset(new huxBrokerDatabase);
    if (!m_db->initializeDatabase())
        return nullptr;
    return m_db.data();
}

void tst_huxBrokerDatabase::newDatabaseHasSchema22()
{
    QVERIFY(openDatabase());
    QVERIFY(QFileInfo::exists(databasePath()));
    QCOMPARE(sqlite3(".schema sessions"), QString(schema22));
    QCOMPARE(sqlite3("SELECT id, major_version, minor_version FROM version"), QString("1|2|2"));

    // a second start finds everything in place
    m_db.reset();
    QVERIFY(openDatabase());
    QCOMPARE(sqlite3(".schema sessions"), QString(schema22));
    QCOMPARE(sqlite3("SELECT COUNT(*) FROM version"), QString("1"));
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

    const QString rows =
        sqlite3("SELECT id, session_id, short_id, start_dt, hostname, port, width, "
                "height, app_type, quote(viewer_count) FROM sessions ORDER BY id");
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
    QCOMPARE(sqlite3("INSERT INTO sessions VALUES (10, '{0a0a0a0a-0000-0000-0000-000000000000}', "
                     "'00000003', 5, 'ws3', 3458, 1, 2, 'app', 4); SELECT changes();"),
             QString("1"));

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
    QTest::ignoreMessage(
        QtWarningMsg,
        QRegularExpression(
            "SQL execution failed at huxBrokerDatabase.cpp:.*UNIQUE constraint failed"));
    QCOMPARE(m_db->insertSession(second), -1);
    QCOMPARE(sqlite3("SELECT COUNT(*) FROM sessions"), QString("1"));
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
    QCOMPARE(sqlite3("SELECT short_id FROM sessions ORDER BY id"), QString("00000001\n00000003"));

    QCOMPARE(m_db->clear(), 2);
    QCOMPARE(sqlite3("SELECT COUNT(*) FROM sessions"), QString("0"));
}

void tst_huxBrokerDatabase::failedDeletesAreNotSuccess()
{
    QVERIFY(openDatabase());
    const huxBrokerDatabase::Session s = session("00000001");
    QVERIFY(m_db->insertSession(s) > 0);
    sqlite3(
        "CREATE TRIGGER keep BEFORE DELETE ON sessions BEGIN SELECT RAISE(ABORT, 'kept'); END;");

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SQL execution failed at .*kept"));
    QVERIFY(!m_db->removeSession(s.sessionUid));

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("SQL execution failed at .*kept"));
    QTest::ignoreMessage(QtWarningMsg, "Clearing the session table failed");
    QCOMPARE(m_db->clear(), 0);
    QCOMPARE(sqlite3("SELECT COUNT(*) FROM sessions"), QString("1"));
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
    QCOMPARE(sqlite3("SELECT short_id, quote(viewer_count) FROM sessions ORDER BY id"),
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

    QVERIFY(huxStorage::mkpath(huxStorage::applicationDataLocation()));
    QCOMPARE(sqlite3(sql + "SELECT 'made';"), QString("made"));

    m_db.reset(new huxBrokerDatabase);
    if (!migrated) {
        if (!warning.isEmpty()) {
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("duplicate column name: short_id"));
            QTest::ignoreMessage(QtWarningMsg, warning.toUtf8());
        }
        QTest::ignoreMessage(
            QtCriticalMsg, QRegularExpression("^invalid broker db version. Expecting: .* Found: "));
        QVERIFY(!m_db->initializeDatabase());
        return;
    }
    QVERIFY(m_db->initializeDatabase());

    QCOMPARE(sqlite3("SELECT major_version, minor_version FROM version"), QString("2|2"));
    QCOMPARE(
        sqlite3("SELECT group_concat(name || ':' || type, ' ') FROM pragma_table_info('sessions')"),
        QString("id:INTEGER session_id:TEXT start_dt:INTEGER hostname:TEXT port:INTEGER "
                "width:INTEGER height:INTEGER app_type:TEXT short_id:TEXT viewer_count:INTEGER"));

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
    m_db.reset(new huxBrokerDatabase);
    QVERIFY(m_db->initializeDatabase());
    QCOMPARE(m_db->activeSessions(QString()).size(), 2);
}

QTEST_GUILESS_MAIN(tst_huxBrokerDatabase)
#include "tst_huxBrokerDatabase.moc"
