// How the PostgreSQL handle reaches its server over the network: verified
// TLS with PostgreSQL servers of the test's own (one with TLS, from a test
// CA, one without), the one line that says why a connection was refused,
// an impostor that asks for a plain password, and the statements a database
// class prepares on one server session.

#include "huxPostgresDatabaseHandle.h"
#include "huxSqlDatabaseBase.h"
#include "huxSqlDatabaseHelper.h"
#include "loopbackServerThread.h"
#include "messageRecorder.h"
#include "postgresTestServer.h"
#include "testCertificateAuthority.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testSupport;

namespace {

const QString Database = QStringLiteral("handle_test");
const QString User = QStringLiteral("handle");
const QString Password = QStringLiteral("pw-that-must-not-travel-in-clear");
constexpr int ImpostorWaitMs = 10000;

/*!
 * A server that answers like PostgreSQL without TLS and asks every client
 * for its password in clear (as a server with "password" in pg_hba.conf
 * does, or whoever stands in for one): it refuses TLS, takes the start-up
 * message, asks for the password and keeps whatever comes.
 */
class plainPasswordImpostor
{
public:
    bool listen()
    {
        return m_serving.listen(
            [this](int listener, const std::atomic<bool> &stop) { serve(listener, stop); });
    }
    quint16 port() const { return m_serving.port(); }
    QByteArray received() const
    {
        QMutexLocker locker(&m_mutex);
        return m_received;
    }

private:
    static bool readExactly(int socket, char *data, int size, const std::atomic<bool> &stop)
    {
        const QDeadlineTimer deadline(ImpostorWaitMs);
        int done = 0;
        while (done < size && !stop && !deadline.hasExpired()) {
            pollfd watched { socket, POLLIN, 0 };
            if (::poll(&watched, 1, 20) <= 0)
                continue;
            const ssize_t got = ::read(socket, data + done, size_t(size - done));
            if (got <= 0)
                return false;
            done += int(got);
        }
        return done == size;
    }

    // One message without a type byte (the requests and the start-up
    // message) or with one (the password message): its bytes after the length.
    static QByteArray readMessage(int socket, bool typed, const std::atomic<bool> &stop)
    {
        char type = 0;
        quint32 length = 0;
        if ((typed && !readExactly(socket, &type, 1, stop))
            || !readExactly(socket, reinterpret_cast<char *>(&length), 4, stop))
            return QByteArray();
        length = qFromBigEndian(length);
        if (length < 4 || length > 10000)
            return QByteArray();
        QByteArray body(int(length - 4), '\0');
        if (!readExactly(socket, body.data(), body.size(), stop))
            return QByteArray();
        return body;
    }

    void serveClient(int socket, const std::atomic<bool> &stop)
    {
        QByteArray message = readMessage(socket, false, stop);
        // the TLS and GSS encryption requests are answered "no", as a server without them does
        const QByteArray sslRequest = QByteArray::fromHex("04d2162f");
        const QByteArray gssRequest = QByteArray::fromHex("04d21630");
        while (message == sslRequest || message == gssRequest) {
            if (::write(socket, "N", 1) != 1)
                return;
            message = readMessage(socket, false, stop);
        }
        if (message.isEmpty())
            return; // the client went away
        // AuthenticationCleartextPassword
        const QByteArray askForPassword = QByteArray::fromHex("520000000800000003");
        if (::write(socket, askForPassword.constData(), size_t(askForPassword.size()))
            != askForPassword.size())
            return;
        const QByteArray answer = readMessage(socket, true, stop);
        QMutexLocker locker(&m_mutex);
        m_received += answer;
    }

    void serve(int listener, const std::atomic<bool> &stop)
    {
        while (!stop) {
            pollfd watched { listener, POLLIN, 0 };
            if (::poll(&watched, 1, 20) <= 0)
                continue;
            const int socket = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0)
                continue;
            serveClient(socket, stop);
            ::close(socket);
        }
    }

    mutable QMutex m_mutex;
    QByteArray m_received;
    loopbackServerThread m_serving { "plainPasswordImpostor" }; // last: stops first
};

// A database class on the handle, running statements as the suite's classes do.
class PostgresTestDatabase : public huxSqlDatabaseBase
{
public:
    explicit PostgresTestDatabase(const huxPostgresConnection &connection)
        : huxSqlDatabaseBase(false)
        , m_handle(connection)
    { }
    ~PostgresTestDatabase() override { closeDatabaseConnectionForThread(); }

    QPair<int, int> versionOfDbCode() const override { return qMakePair(1, 0); }

    // the first value of the statement's first row, through a prepared query
    QVariant preparedValue(const QString &statement, const QVariant &value)
    {
        QSqlQuery query;
        if (!execPrepared(&query, statement, { { QStringLiteral(":value"), value } }, HUX_SQL_HERE)
            || !query.next())
            return QVariant();
        const QVariant result = query.value(0);
        query.finish();
        return result;
    }
    // the same, run without preparing
    QVariant value(const QString &statement)
    {
        QSqlQuery query(openDatabaseConnectionForThread());
        return query.exec(statement) && query.next() ? query.value(0) : QVariant();
    }

protected:
    huxAbstractDatabaseHandle *databaseHandle() override { return &m_handle; }
    QSqlDatabase createDatabaseConnection() override
    {
        return m_handle.createPersistentDatabaseConnection(QStringLiteral("PostgresTest_")
                                                           + threadIdString());
    }

private:
    huxPostgresDatabaseHandle m_handle;
};

// The servers, started once for the program.
std::unique_ptr<postgresTestServer> tlsServer;
std::unique_ptr<postgresTestServer> plainServer;

} // namespace

class tst_huxPostgresDatabaseHandle : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void verifiedConnectionIsEncrypted_data();
    void verifiedConnectionIsEncrypted();
    void refusedConnectionSaysWhyInOneLine_data();
    void refusedConnectionSaysWhyInOneLine();
    void impostorAskingForPlainPassword_data();
    void impostorAskingForPlainPassword();
    void preparedStatementsEndWithTheirSession_data();
    void preparedStatementsEndWithTheirSession();

private:
    huxPostgresConnection connection(const postgresTestServer &server, const QString &hosts,
                                     const QString &sslMode, const QString &caFile) const;
    // Opens a connection; whether it opened, and over TLS in *encrypted.
    bool open(const huxPostgresConnection &connection, bool *encrypted, QString *error);

    QTemporaryDir m_otherCa;
    QString m_otherCaFile;
    int m_connections = 0;
};

void tst_huxPostgresDatabaseHandle::initTestCase()
{
    const QString missing = postgresTestServer::missingReason();
    if (!missing.isEmpty())
        QSKIP(qPrintable(missing));
    tlsServer = std::make_unique<postgresTestServer>();
    tlsServer->setTlsEnabled(true);
    QVERIFY2(tlsServer->start(), qPrintable(tlsServer->error()));
    QVERIFY(tlsServer->createDatabase(Database, User, Password));
    plainServer = std::make_unique<postgresTestServer>();
    QVERIFY2(plainServer->start(), qPrintable(plainServer->error()));
    QVERIFY(plainServer->createDatabase(Database, User, Password));

    // a CA that signed nothing the servers show
    QVERIFY(m_otherCa.isValid());
    testCertificateAuthority other(m_otherCa.path());
    QVERIFY2(other.create(), qPrintable(other.error()));
    m_otherCaFile = other.caCertificateFile();
}

void tst_huxPostgresDatabaseHandle::cleanupTestCase()
{
    for (auto *server : { &tlsServer, &plainServer }) {
        if (*server)
            QVERIFY2((*server)->stop(), qPrintable((*server)->error()));
        server->reset();
    }
}

huxPostgresConnection tst_huxPostgresDatabaseHandle::connection(const postgresTestServer &server,
                                                                const QString &hosts,
                                                                const QString &sslMode,
                                                                const QString &caFile) const
{
    huxPostgresConnection connection;
    connection.hosts = hosts;
    connection.port = server.port();
    connection.databaseName = Database;
    connection.userName = User;
    connection.password = Password;
    connection.sslMode = sslMode;
    connection.sslRootCertificate = caFile;
    return connection;
}

bool tst_huxPostgresDatabaseHandle::open(const huxPostgresConnection &connection, bool *encrypted,
                                         QString *error)
{
    const QString name = QStringLiteral("handle-test-%1").arg(++m_connections);
    bool opened = false;
    {
        huxPostgresDatabaseHandle handle(connection);
        QSqlDatabase database = handle.createPersistentDatabaseConnection(name);
        opened = database.isOpen();
        *error = handle.lastConnectError();
        if (opened) {
            QSqlQuery query(database);
            *encrypted = query.exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = "
                                                   "pg_backend_pid()"))
                && query.next() && query.value(0).toBool();
        }
        database.close();
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

void tst_huxPostgresDatabaseHandle::verifiedConnectionIsEncrypted_data()
{
    QTest::addColumn<QString>("hosts");
    QTest::newRow("by name") << "localhost";
    QTest::newRow("by address") << "127.0.0.1";
    // nothing listens on 127.0.0.4: libpq goes on to the next host
    QTest::newRow("the second host of a list") << "127.0.0.4,localhost";
}

void tst_huxPostgresDatabaseHandle::verifiedConnectionIsEncrypted()
{
    QFETCH(QString, hosts);
    // the handle's default
    QCOMPARE(huxPostgresConnection().sslMode, QStringLiteral("verify-full"));
    bool encrypted = false;
    QString error;
    QVERIFY2(open(connection(*tlsServer, hosts, QStringLiteral("verify-full"),
                             tlsServer->caCertificateFile()),
                  &encrypted, &error),
             qPrintable(error));
    QVERIFY(encrypted);
    QCOMPARE(error, QString());
}

void tst_huxPostgresDatabaseHandle::refusedConnectionSaysWhyInOneLine_data()
{
    QTest::addColumn<bool>("withTls");
    QTest::addColumn<QString>("hosts");
    QTest::addColumn<QString>("sslMode");
    QTest::addColumn<QString>("caFile"); // "<own>", "<other>" or a path
    QTest::addColumn<QString>("why");

    const QString noTls = QStringLiteral(
        "the server does not offer TLS (ssl is off there, or it is not the database server), and "
        "sslmode %1 takes no connection without TLS (libpq: ");
    QTest::newRow("server without TLS, verify-full") << false << "localhost"
                                                     << "verify-full"
                                                     << "<own>" << noTls.arg("verify-full");
    QTest::newRow("server without TLS, require") << false << "127.0.0.1"
                                                 << "require"
                                                 << "" << noTls.arg("require");
    QTest::newRow("certificate of another CA")
        << true << "localhost"
        << "verify-full"
        << "<other>"
        << "the server's certificate is not trusted: the CA in <other> did not sign it, or it "
           "has expired (libpq: ";
    // the certificate names localhost and 127.0.0.1 only
    QTest::newRow("certificate for another name")
        << true << "127.0.0.2"
        << "verify-full"
        << "<own>"
        << "the server's certificate is made for another name than the host connected to "
           "(libpq: ";
    QTest::newRow("CA file missing") << true << "localhost"
                                     << "verify-full"
                                     << "/nonexistent/ca.crt"
                                     << "the CA file /nonexistent/ca.crt cannot be read (libpq: ";
    // the server's own rule (hostssl): libpq's words stand alone
    QTest::newRow("client without TLS") << true << "localhost"
                                        << "disable"
                                        << ""
                                        << "no encryption";
}

void tst_huxPostgresDatabaseHandle::refusedConnectionSaysWhyInOneLine()
{
    QFETCH(bool, withTls);
    QFETCH(QString, hosts);
    QFETCH(QString, sslMode);
    QFETCH(QString, caFile);
    QFETCH(QString, why);

    const postgresTestServer &server = withTls ? *tlsServer : *plainServer;
    if (caFile == QLatin1String("<own>"))
        caFile = tlsServer->caCertificateFile();
    else if (caFile == QLatin1String("<other>"))
        caFile = m_otherCaFile;
    why.replace(QLatin1String("<other>"), m_otherCaFile);

    bool encrypted = false;
    QString error;
    messageRecorder recorder;
    QVERIFY(!open(connection(server, hosts, sslMode, caFile), &encrypted, &error));
    QVERIFY2(error.contains(why), qPrintable(error));
    const QList<messageRecorder::message> lines = recorder.messages();
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().type, QtCriticalMsg);
    QCOMPARE(lines.first().text,
             QStringLiteral("Cannot reach the database, user %1, database %2 on %3, port %4 : %5")
                 .arg(User, Database, hosts)
                 .arg(server.port())
                 .arg(error));
    QVERIFY(!lines.first().text.contains(QLatin1Char('\n')));
    QVERIFY(!lines.first().text.contains(Password));
}

void tst_huxPostgresDatabaseHandle::impostorAskingForPlainPassword_data()
{
    QTest::addColumn<QString>("sslMode");
    QTest::addColumn<bool>("withCa");
    QTest::addColumn<bool>("passwordSent");

    // TLS required: the impostor's "no" ends the connection before anything else
    QTest::newRow("verify-full") << "verify-full" << true << false;
    QTest::newRow("verify-ca") << "verify-ca" << true << false;
    QTest::newRow("require") << "require" << false << false;
    // TLS if offered: only a libpq that knows require_auth keeps the password
    QTest::newRow("prefer") << "prefer" << false
                            << !huxPostgresDatabaseHandle::libpqKnowsRequireAuth();
}

void tst_huxPostgresDatabaseHandle::impostorAskingForPlainPassword()
{
    QFETCH(QString, sslMode);
    QFETCH(bool, withCa);
    QFETCH(bool, passwordSent);

    plainPasswordImpostor impostor;
    QVERIFY(impostor.listen());
    huxPostgresConnection toImpostor =
        connection(*tlsServer, QStringLiteral("127.0.0.1"), sslMode,
                   withCa ? tlsServer->caCertificateFile() : QString());
    toImpostor.port = impostor.port();
    bool encrypted = false;
    QString error;
    messageRecorder recorder;
    QVERIFY(!open(toImpostor, &encrypted, &error));
    QCOMPARE(impostor.received().contains(Password.toUtf8()), passwordSent);
    if (!passwordSent) {
        QVERIFY2(error.startsWith(huxPostgresDatabaseHandle::libpqKnowsRequireAuth()
                                          && sslMode == QLatin1String("prefer")
                                      ? QStringLiteral("the server asked for the password in "
                                                       "another way than SCRAM")
                                      : QStringLiteral("the server does not offer TLS")),
                 qPrintable(error));
    }
}

void tst_huxPostgresDatabaseHandle::preparedStatementsEndWithTheirSession_data()
{
    QTest::addColumn<QString>("reconnection");
    // the database class opens the connection again on its next statement
    QTest::newRow("closed") << "close";
    // whoever holds the connection opens it again: same name, same driver
    QTest::newRow("opened again on the same connection") << "close and open";
    // the database class drops the connection and makes a new one
    QTest::newRow("replaced") << "replace";
}

// A server session that ends (the server's administrator, a fail-over to a
// standby) takes the statements prepared on it along: the next session must
// prepare them again, and gets the session settings of a new connection.
void tst_huxPostgresDatabaseHandle::preparedStatementsEndWithTheirSession()
{
    QFETCH(QString, reconnection);
    PostgresTestDatabase database(connection(*tlsServer, QStringLiteral("localhost"),
                                             QStringLiteral("verify-full"),
                                             tlsServer->caCertificateFile()));
    const QString first = QStringLiteral("SELECT CAST(:value AS INTEGER) + 1");
    const QString second = QStringLiteral("SELECT pg_backend_pid() + 0 * CAST(:value AS INTEGER)");
    QCOMPARE(database.preparedValue(first, 41), QVariant(42));
    const int backend = database.preparedValue(second, 0).toInt();
    QVERIFY(backend > 0);

    bool terminated = false;
    QCOMPARE(tlsServer->psql(Database,
                             QStringLiteral("SELECT pg_terminate_backend(%1)").arg(backend),
                             &terminated),
             QString("t"));
    QVERIFY(terminated);
    // the old statements go, and the driver cannot release them on a session that is gone
    for (int i = 0; i < 2; ++i)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Unable to free statement: "));
    if (reconnection == QLatin1String("close")) {
        database.openDatabaseConnectionForThread().close();
    } else if (reconnection == QLatin1String("close and open")) {
        QSqlDatabase connection = database.openDatabaseConnectionForThread();
        connection.close();
        QVERIFY(connection.open());
    } else {
        database.closeDatabaseConnectionForThread();
    }

    // both statements run on the new session, prepared there
    QCOMPARE(database.preparedValue(first, 1), QVariant(2));
    const int newBackend = database.preparedValue(second, 0).toInt();
    QVERIFY(newBackend > 0);
    QVERIFY(newBackend != backend);
    // with the time-out every connection of the handle gets
    QCOMPARE(database.value(QStringLiteral("SHOW statement_timeout")).toString(),
             QStringLiteral("%1s").arg(huxPostgresConnection().statementTimeoutMs / 1000));
}

QTEST_GUILESS_MAIN(tst_huxPostgresDatabaseHandle)
#include "tst_huxPostgresDatabaseHandle.moc"
