#include "huxSqlColumn.h"
#include "huxSqlDatabaseBase.h"
#include "huxSqlDatabaseHelper.h"
#include "huxSqliteDatabaseHandle.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// a database class at schema version 1.3 in a folder of its own
class TestDatabase : public huxSqlDatabaseBase
{
public:
    TestDatabase(const QString &folder, bool sanityChecks = false)
        : huxSqlDatabaseBase(sanityChecks)
        , m_handle(QStringLiteral("test"), folder)
    { }
    ~TestDatabase() override { closeDatabaseConnectionForThread(); }

    QPair<int, int> versionOfDbCode() const override { return qMakePair(1, 3); }
    using huxSqlDatabaseBase::createVersionTable;
    using huxSqlDatabaseBase::execPrepared;
    huxSqliteDatabaseHandle *handle() { return &m_handle; }

    // runs statements that must succeed
    void exec(const QStringList &statements)
    {
        QSqlQuery query(openDatabaseConnectionForThread());
        for (const QString &statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
    }
    QVariantList column(const QString &statement)
    {
        QVariantList values;
        QSqlQuery query(openDatabaseConnectionForThread());
        if (query.exec(statement)) {
            while (query.next())
                values << query.value(0);
        }
        return values;
    }

protected:
    huxAbstractDatabaseHandle *databaseHandle() override { return &m_handle; }
    QSqlDatabase createDatabaseConnection() override
    {
        return m_handle.createPersistentDatabaseConnection(QStringLiteral("Test_")
                                                           + threadIdString());
    }

private:
    huxSqliteDatabaseHandle m_handle;
};

} // namespace

class tst_huxSqlDatabaseBase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void versionTable();
    void versionTableWithoutMinorVersion();
    void typeNames_data();
    void typeNames();
    void addColumn_data();
    void addColumn();
    void connectionPerThread();
    void preparedStatementsAfterAClose_data();
    void preparedStatementsAfterAClose();
    void failuresNameTheCaller();
    void endWriteTransaction();
    void sanityCheckFindsDamage();

private:
    QScopedPointer<QTemporaryDir> m_folder;
    QScopedPointer<TestDatabase> m_db;
};

void tst_huxSqlDatabaseBase::init()
{
    m_folder.reset(new QTemporaryDir);
    QVERIFY(m_folder->isValid());
    m_db.reset(new TestDatabase(m_folder->path()));
}

void tst_huxSqlDatabaseBase::cleanup()
{
    m_db.reset();
    m_folder.reset();
}

void tst_huxSqlDatabaseBase::versionTable()
{
    QCOMPARE(m_db->versionStoredInDb(), qMakePair(0, 0));
    QVERIFY(!m_db->isValidVersion());

    QVERIFY(m_db->createVersionTable());
    QCOMPARE(m_db->versionStoredInDb(), qMakePair(1, 3));
    QVERIFY(m_db->isValidVersion());

    // a second call neither adds a row nor resets the stored version
    m_db->exec({ "UPDATE version SET minor_version = 1 WHERE id = 1" });
    QVERIFY(m_db->createVersionTable());
    QCOMPARE(m_db->versionStoredInDb(), qMakePair(1, 1));
    QCOMPARE(m_db->column("SELECT COUNT(*) FROM version"), QVariantList { 1 });
    QVERIFY(QFileInfo::exists(m_folder->filePath("test.db")));
}

void tst_huxSqlDatabaseBase::versionTableWithoutMinorVersion()
{
    m_db->exec({ "CREATE TABLE version (id INTEGER PRIMARY KEY, major_version INTEGER)",
                 "INSERT INTO version VALUES (1, 1)" });
    QCOMPARE(m_db->versionStoredInDb(), qMakePair(1, 0));
}

void tst_huxSqlDatabaseBase::typeNames_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");

    QTest::newRow("row id") << int(huxSqlColumn::RowId) << " INTEGER PRIMARY KEY";
    QTest::newRow("text") << int(huxSqlColumn::Text) << " TEXT";
    QTest::newRow("integer") << int(huxSqlColumn::Integer) << " INTEGER";
    QTest::newRow("64-bit integer") << int(huxSqlColumn::BigInteger) << " INTEGER";
    QTest::newRow("unknown") << 4 << "";
}

void tst_huxSqlDatabaseBase::typeNames()
{
    QFETCH(int, index);
    QFETCH(QString, name);

    if (name.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, "No SQLite type for type index 4");
    QCOMPARE(m_db->handle()->dbTypeName(index), name);
}

void tst_huxSqlDatabaseBase::addColumn_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("warning");

    QTest::newRow("text") << "t"
                          << "name" << int(huxSqlColumn::Text) << "";
    QTest::newRow("integer") << "t"
                             << "count" << int(huxSqlColumn::Integer) << "";
    QTest::newRow("existing column")
        << "t"
        << "a" << int(huxSqlColumn::Text) << "SQL execution failed at .*duplicate column name";
    QTest::newRow("missing table")
        << "u"
        << "b" << int(huxSqlColumn::Text) << "SQL execution failed at .*no such table";
    QTest::newRow("row id") << "t"
                            << "b" << int(huxSqlColumn::RowId) << "Cannot add column";
    QTest::newRow("statement as column name")
        << "t"
        << "b TEXT; DROP TABLE t" << int(huxSqlColumn::Text) << "not plain identifiers";
    QTest::newRow("statement as table name")
        << "t ADD COLUMN c TEXT; --"
        << "b" << int(huxSqlColumn::Text) << "not plain identifiers";
}

void tst_huxSqlDatabaseBase::addColumn()
{
    QFETCH(QString, table);
    QFETCH(QString, column);
    QFETCH(int, type);
    QFETCH(QString, warning);

    m_db->exec({ "CREATE TABLE t (a TEXT)" });
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    QSqlQuery query(m_db->openDatabaseConnectionForThread());
    QCOMPARE(m_db->handle()->addColumn(query, table, huxSqlColumn(column, type)),
             warning.isEmpty());

    QStringList expected { "a" };
    if (warning.isEmpty())
        expected << column;
    QStringList columns;
    for (const QVariant &name : m_db->column("SELECT name FROM pragma_table_info('t')"))
        columns << name.toString();
    QCOMPARE(columns, expected);
}

void tst_huxSqlDatabaseBase::connectionPerThread()
{
    const QString mainName = m_db->openDatabaseConnectionForThread().connectionName();
    QCOMPARE(m_db->openDatabaseConnectionForThread().connectionName(), mainName);

    QString workerName;
    bool workerOpen = false;
    bool workerClosed = false;
    QThread *worker = QThread::create([&] {
        QSqlDatabase database = m_db->openDatabaseConnectionForThread();
        workerName = database.connectionName();
        workerOpen = database.isOpen();
        database = QSqlDatabase();
        m_db->closeDatabaseConnectionForThread();
        workerClosed = !QSqlDatabase::contains(workerName);
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;

    QVERIFY(workerOpen);
    QVERIFY(workerClosed);
    QVERIFY(workerName != mainName);
    QVERIFY(mainName.endsWith(huxSqlDatabaseBase::threadIdString()));
    // the worker's close left this thread's connection alone
    QVERIFY(m_db->openDatabaseConnectionForThread().isOpen());
    QCOMPARE(m_db->openDatabaseConnectionForThread().connectionName(), mainName);
}

void tst_huxSqlDatabaseBase::preparedStatementsAfterAClose_data()
{
    QTest::addColumn<bool>("replaced");
    // closed by whoever holds it: opened again on the next statement
    QTest::newRow("closed") << false;
    QTest::newRow("replaced") << true;
}

// The driver finalizes a connection's statements when it closes: the next
// connection prepares them again.
void tst_huxSqlDatabaseBase::preparedStatementsAfterAClose()
{
    QFETCH(bool, replaced);
    m_db->exec({ "CREATE TABLE t (a INTEGER)", "INSERT INTO t VALUES (1), (2), (3)" });
    const auto count = [this](int above) {
        QSqlQuery query;
        if (!m_db->execPrepared(&query, "SELECT COUNT(*) FROM t WHERE a > :a", { { ":a", above } },
                                HUX_SQL_HERE)
            || !query.next())
            return -1;
        const int value = query.value(0).toInt();
        query.finish();
        return value;
    };
    QCOMPARE(count(1), 2);
    if (replaced)
        m_db->closeDatabaseConnectionForThread();
    else
        m_db->openDatabaseConnectionForThread().close();
    QCOMPARE(count(0), 3);
    QVERIFY(m_db->openDatabaseConnectionForThread().isOpen());
}

namespace {
QString capturedMessage;
QByteArray capturedFile;
int capturedLine = 0;
void captureMessage(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    capturedMessage = message;
    capturedFile = context.file;
    capturedLine = context.line;
}
} // namespace

void tst_huxSqlDatabaseBase::failuresNameTheCaller()
{
    QSqlQuery query(m_db->openDatabaseConnectionForThread());
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const int line = __LINE__;
    const bool ok =
        huxSqlDatabaseHelper::execQueryString(query, "SELECT * FROM missing", __FILE__, line);
    qInstallMessageHandler(previous);

    QVERIFY(!ok);
    QVERIFY2(
        capturedMessage.startsWith(
            QStringLiteral("SQL execution failed at tst_huxSqlDatabaseBase.cpp:%1: ").arg(line)),
        qPrintable(capturedMessage));
    QVERIFY(capturedMessage.contains("no such table"));
    QVERIFY(capturedMessage.endsWith("| statement: SELECT * FROM missing"));
    QVERIFY(capturedFile.endsWith("tst_huxSqlDatabaseBase.cpp"));
    QCOMPARE(capturedLine, line);
}

void tst_huxSqlDatabaseBase::endWriteTransaction()
{
    m_db->exec({ "CREATE TABLE t (a TEXT UNIQUE)", "INSERT INTO t VALUES ('x')" });
    QSqlDatabase database = m_db->openDatabaseConnectionForThread();
    QVERIFY(!huxSqlDatabaseHelper::endWriteTransaction(database));

    m_db->exec({ "BEGIN", "INSERT INTO t VALUES ('y')" });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("UNIQUE constraint failed"));
    QSqlQuery failing(database);
    QVERIFY(!huxSqlDatabaseHelper::execQueryString(failing, "INSERT INTO t VALUES ('x')",
                                                   HUX_SQL_HERE));
    QVERIFY(huxSqlDatabaseHelper::endWriteTransaction(database));
    QCOMPARE(m_db->column("SELECT a FROM t"), QVariantList { "x" });
}

void tst_huxSqlDatabaseBase::sanityCheckFindsDamage()
{
    m_db.reset();
    QFile file(m_folder->filePath("test.db"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(8192, '\x5a'));
    file.close();

    // without checks nothing looks at the file yet
    m_db.reset(new TestDatabase(m_folder->path(), false));
    m_db->openDatabaseConnectionForThread();
    m_db.reset();

    m_db.reset(new TestDatabase(m_folder->path(), true));
    QVERIFY(m_db->sanityChecksEnabled());
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("SQL execution failed at .*PRAGMA quick_check"));
    m_db->openDatabaseConnectionForThread();
}

QTEST_GUILESS_MAIN(tst_huxSqlDatabaseBase)
#include "tst_huxSqlDatabaseBase.moc"
