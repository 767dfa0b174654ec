#include "postgresTestServer.h"

#include "testCertificateAuthority.h"
#include "testPorts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtDebug>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testSupport {

namespace {

constexpr int InitMs = 120000;
constexpr int StartMs = 60000;
constexpr int StopMs = 30000;
constexpr int PsqlMs = 30000;
const char Superuser[] = "telvora_admin";

// Debian's versioned folder of the server programs, the newest first
QString serverBinaries()
{
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
    for (const QString &name : names) {
        const QString bin = versions.filePath(name + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb"))
            && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return QString();
}

QString psqlProgram()
{
    const QString bin = serverBinaries();
    if (!bin.isEmpty() && QFile::exists(bin + QStringLiteral("/psql")))
        return bin + QStringLiteral("/psql");
    return QStringLiteral("psql");
}

QString literal(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString identifier(const QString &text)
{
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

QString postgresTestServer::missingReason()
{
    if (serverBinaries().isEmpty())
        return QStringLiteral("the PostgreSQL server programs (initdb, pg_ctl under "
                              "/usr/lib/postgresql) are not installed: scripts/install-deps "
                              "installs them");
    if (::geteuid() == 0 && !QFile::exists(QStringLiteral("/sbin/runuser"))
        && !QFile::exists(QStringLiteral("/usr/sbin/runuser")))
        return QStringLiteral("runuser is missing: root cannot start PostgreSQL as another user");
    return QString();
}

postgresTestServer::~postgresTestServer()
{
    if (m_running)
        stop();
}

bool postgresTestServer::run(const QString &program, const QStringList &arguments, int timeoutMs,
                             QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (m_user.isEmpty())
        process.start(program, arguments);
    else
        process.start(QStringLiteral("runuser"),
                      QStringList { QStringLiteral("-u"), m_user, QStringLiteral("--"), program }
                          + arguments);
    const bool finished = process.waitForFinished(timeoutMs);
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = QStringLiteral("%1 %2 failed%3: %4")
                      .arg(program, arguments.join(QLatin1Char(' ')),
                           finished ? QString() : QStringLiteral(" (no end in time)"), text);
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return true;
}

bool postgresTestServer::start()
{
    m_binaries = serverBinaries();
    if (m_binaries.isEmpty() || !m_folder.isValid()) {
        m_error = m_binaries.isEmpty() ? missingReason() : QStringLiteral("no temporary folder");
        return false;
    }
    if (::geteuid() == 0) {
        m_user = ::getpwnam("postgres") ? QStringLiteral("postgres") : QStringLiteral("nobody");
        if (!handOver(m_folder.path()))
            return false;
    }
    m_port = unusedPort();
    if (!m_port) {
        m_error = QStringLiteral("no free port");
        return false;
    }
    const QString data = m_folder.filePath(QStringLiteral("data"));
    if (!run(m_binaries + QStringLiteral("/initdb"),
             { QStringLiteral("-D"), data, QStringLiteral("-U"), QLatin1String(Superuser),
               QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
               QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8"),
               QStringLiteral("--locale=C") },
             InitMs))
        return false;
    // the settings go into the configuration, not through a shell
    QFile configuration(data + QStringLiteral("/postgresql.conf"));
    if (!configuration.open(QIODevice::Append))
        return false;
    const QByteArray settings =
        QStringLiteral("\nport = %1\n"
                       "listen_addresses = '127.0.0.1,127.0.0.2,127.0.0.3'\n"
                       "unix_socket_directories = '%2'\n"
                       "fsync = off\n"
                       "max_connections = 300\n")
            .arg(m_port)
            .arg(m_folder.path())
            .toUtf8();
    if (configuration.write(settings) != settings.size() || !configuration.flush())
        return false;
    configuration.close();
    if (m_tls && !configureTls(data))
        return false;
    return startServer();
}

bool postgresTestServer::handOver(const QString &path)
{
    if (m_user.isEmpty())
        return true;
    const passwd *account = ::getpwnam(m_user.toLocal8Bit().constData());
    if (!account
        || ::chown(QFile::encodeName(path).constData(), account->pw_uid, account->pw_gid) != 0) {
        m_error = QStringLiteral("cannot hand %1 to %2").arg(path, m_user);
        return false;
    }
    return true;
}

QString postgresTestServer::caCertificateFile() const
{
    return m_tls ? testCertificateAuthority(m_folder.path()).caCertificateFile() : QString();
}

bool postgresTestServer::configureTls(const QString &data)
{
    // the server reads its key only when it is the key's owner's, 0600
    testCertificateAuthority authority(m_folder.path());
    const QString name = QStringLiteral("server");
    if (!authority.create()
        || !authority.issueServerCertificate(
            name, { QStringLiteral("localhost"), QStringLiteral("127.0.0.1") })) {
        m_error = authority.error();
        return false;
    }
    if (!handOver(authority.keyFile(name)) || !handOver(authority.certificateFile(name)))
        return false;
    QFile configuration(data + QStringLiteral("/postgresql.conf"));
    if (!configuration.open(QIODevice::Append))
        return false;
    const QByteArray settings = QStringLiteral("ssl = on\n"
                                               "ssl_cert_file = '%1'\n"
                                               "ssl_key_file = '%2'\n")
                                    .arg(authority.certificateFile(name), authority.keyFile(name))
                                    .toUtf8();
    if (configuration.write(settings) != settings.size() || !configuration.flush())
        return false;
    configuration.close();

    // TCP clients over TLS only: initdb's "host" lines become "hostssl" lines
    QFile rules(data + QStringLiteral("/pg_hba.conf"));
    if (!rules.open(QIODevice::ReadWrite))
        return false;
    QStringList lines = QString::fromUtf8(rules.readAll()).split(QLatin1Char('\n'));
    for (QString &line : lines) {
        if (line.startsWith(QLatin1String("host ")) || line.startsWith(QLatin1String("host\t")))
            line.replace(0, 4, QStringLiteral("hostssl"));
    }
    const QByteArray rewritten = lines.join(QLatin1Char('\n')).toUtf8();
    if (!rules.resize(0) || !rules.seek(0) || rules.write(rewritten) != rewritten.size()
        || !rules.flush()) {
        m_error = QStringLiteral("cannot rewrite %1").arg(rules.fileName());
        return false;
    }
    return true;
}

bool postgresTestServer::startServer()
{
    const QString data = m_folder.filePath(QStringLiteral("data"));
    m_running =
        run(m_binaries + QStringLiteral("/pg_ctl"),
            { QStringLiteral("-D"), data, QStringLiteral("-l"),
              m_folder.filePath(QStringLiteral("server.log")), QStringLiteral("-w"),
              QStringLiteral("-t"), QString::number(StartMs / 1000), QStringLiteral("start") },
            StartMs + 10000);
    if (!m_running) {
        QFile log(m_folder.filePath(QStringLiteral("server.log")));
        if (log.open(QIODevice::ReadOnly))
            m_error += QString::fromLocal8Bit(log.readAll().right(4000));
    }
    return m_running;
}

bool postgresTestServer::startAgain()
{
    return !m_running && !m_binaries.isEmpty() && startServer();
}

bool postgresTestServer::stop()
{
    if (!m_running)
        return true;
    const QString data = m_folder.filePath(QStringLiteral("data"));
    const bool stopped = run(m_binaries + QStringLiteral("/pg_ctl"),
                             { QStringLiteral("-D"), data, QStringLiteral("-m"),
                               QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"),
                               QString::number(StopMs / 1000), QStringLiteral("stop") },
                             StopMs + 10000);
    if (!stopped) {
        // the server named in its pid file, killed
        QFile pidFile(data + QStringLiteral("/postmaster.pid"));
        if (pidFile.open(QIODevice::ReadOnly)) {
            const qint64 pid = pidFile.readLine().trimmed().toLongLong();
            if (pid > 0)
                ::kill(pid_t(pid), SIGKILL);
        }
        qWarning().noquote() << "PostgreSQL did not stop in time, killed:" << m_error;
    }
    m_running = false;
    return stopped;
}

bool postgresTestServer::createLoginRole(const QString &user, const QString &password,
                                         const QStringList &groups)
{
    // one statement, made by the server from quoted names and values
    QString body =
        QStringLiteral("IF EXISTS (SELECT FROM pg_roles WHERE rolname = %1) THEN ALTER ROLE %2 "
                       "LOGIN PASSWORD %3; ELSE CREATE ROLE %2 LOGIN PASSWORD %3; END IF;")
            .arg(literal(user), identifier(user), literal(password));
    for (const QString &group : groups)
        body += QStringLiteral(" IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = %1) THEN "
                               "CREATE ROLE %2 NOLOGIN; END IF; GRANT %2 TO %3;")
                    .arg(literal(group), identifier(group), identifier(user));
    bool done = false;
    psql(QStringLiteral("postgres"), QStringLiteral("DO $role$ BEGIN %1 END $role$").arg(body),
         &done);
    return done;
}

bool postgresTestServer::createDatabase(const QString &database, const QString &user,
                                        const QString &password)
{
    const auto execute = [this](const QString &sql) {
        bool done = false;
        psql(QStringLiteral("postgres"), sql, &done);
        return done;
    };
    return createLoginRole(user, password)
        && execute(
               QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(identifier(database)))
        && execute(QStringLiteral("CREATE DATABASE %1 OWNER %2")
                       .arg(identifier(database), identifier(user)));
}

QString postgresTestServer::psql(const QString &database, const QString &sql, bool *ok)
{
    if (ok)
        *ok = false;
    QProcess process;
    process.start(psqlProgram(),
                  { QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                    QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-h"), m_folder.path(), QStringLiteral("-p"),
                    QString::number(m_port), QStringLiteral("-U"), QLatin1String(Superuser),
                    QStringLiteral("-d"), database, QStringLiteral("-c"), sql });
    if (!process.waitForFinished(PsqlMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        qWarning().noquote() << "psql failed:" << process.readAllStandardError() << "|" << sql;
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("<psql failed>");
    }
    if (ok)
        *ok = true;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

} // namespace testSupport
