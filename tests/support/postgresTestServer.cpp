#include "postgresTestServer.h"

#include "testCertificateAuthority.h"
#include "testPorts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QThread>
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
constexpr int PauseMs = 5000;
constexpr int BaseBackupMs = 120000;
constexpr int PromoteMs = 30000;
// how often a wait for the server's processes or its promotion looks again
constexpr int LookAgainMs = 5;
constexpr int PromotionLookAgainMs = 100;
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

bool appendToFile(const QString &path, const QString &text)
{
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size() && file.flush();
}

// A process's parent and its state letter (from /proc/<pid>/stat); false when it is gone.
bool processStatus(qint64 pid, qint64 *parent, char *state)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    // the command name, in parentheses, may hold anything, even ") "
    const int nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return false;
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    if (fields.size() < 2 || fields.at(0).isEmpty())
        return false;
    *state = fields.at(0).at(0);
    *parent = fields.at(1).toLongLong();
    return true;
}

// Stopped, or no longer there to answer anybody (ended, not yet reaped).
bool isHalted(qint64 pid)
{
    qint64 parent = 0;
    char state = 0;
    return !processStatus(pid, &parent, &state) || state == 'T' || state == 't' || state == 'Z'
        || state == 'X';
}

QList<qint64> childProcesses(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries =
        QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        qint64 parentOfPid = 0;
        char state = 0;
        if (isPid && processStatus(pid, &parentOfPid, &state) && parentOfPid == parent)
            children.append(pid);
    }
    return children;
}

// Waits until every process is halted; false when the deadline passed first.
bool waitUntilHalted(const QList<qint64> &processes, const QDeadlineTimer &deadline)
{
    forever
    {
        if (std::all_of(processes.cbegin(), processes.cend(), isHalted))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(LookAgainMs);
    }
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
    // nothing of the server stays stopped, nor runs on
    resume();
    if (m_running)
        stop();
}

QString postgresTestServer::dataPath() const
{
    return m_folder.filePath(QStringLiteral("data"));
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
    m_caFolder = m_folder.path();
    const QString data = dataPath();
    if (!run(m_binaries + QStringLiteral("/initdb"),
             { QStringLiteral("-D"), data, QStringLiteral("-U"), QLatin1String(Superuser),
               QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
               QStringLiteral("--no-sync"), QStringLiteral("-E"), QStringLiteral("UTF8"),
               QStringLiteral("--locale=C") },
             InitMs))
        return false;
    // the settings go into the configuration, not through a shell; standbys
    // stream the changes, taking them over the socket as the superuser
    const QString settings = QStringLiteral("\nport = %1\n"
                                            "listen_addresses = '127.0.0.1,127.0.0.2,127.0.0.3'\n"
                                            "unix_socket_directories = '%2'\n"
                                            "fsync = off\n"
                                            "max_connections = 300\n"
                                            "wal_level = replica\n"
                                            "max_wal_senders = 5\n")
                                 .arg(m_port)
                                 .arg(m_folder.path());
    const QString replication =
        QStringLiteral("\nlocal replication %1 trust\n").arg(QLatin1String(Superuser));
    if (!appendToFile(data + QStringLiteral("/postgresql.conf"), settings)
        || !appendToFile(data + QStringLiteral("/pg_hba.conf"), replication)) {
        m_error = QStringLiteral("cannot write the configuration in %1").arg(data);
        return false;
    }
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
    return m_tls ? testCertificateAuthority(m_caFolder).caCertificateFile() : QString();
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
    const QString settings = QStringLiteral("ssl = on\n"
                                            "ssl_cert_file = '%1'\n"
                                            "ssl_key_file = '%2'\n")
                                 .arg(authority.certificateFile(name), authority.keyFile(name));
    if (!appendToFile(data + QStringLiteral("/postgresql.conf"), settings))
        return false;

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
    const QString data = dataPath();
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
    return stopServer(QStringLiteral("fast"));
}

bool postgresTestServer::stopImmediately()
{
    return stopServer(QStringLiteral("immediate"));
}

bool postgresTestServer::stopServer(const QString &mode)
{
    // a stopped server would never hear pg_ctl
    resume();
    if (!m_running)
        return true;
    const QString data = dataPath();
    const bool stopped =
        run(m_binaries + QStringLiteral("/pg_ctl"),
            { QStringLiteral("-D"), data, QStringLiteral("-m"), mode, QStringLiteral("-w"),
              QStringLiteral("-t"), QString::number(StopMs / 1000), QStringLiteral("stop") },
            StopMs + 10000);
    if (!stopped) {
        const qint64 pid = postmasterProcessId();
        if (pid > 0)
            ::kill(pid_t(pid), SIGKILL);
        qWarning().noquote() << "PostgreSQL did not stop in time, killed:" << m_error;
    }
    m_running = false;
    return stopped;
}

qint64 postgresTestServer::postmasterProcessId() const
{
    // the pid file's first line is the postmaster's pid, its second the data folder
    QFile pidFile(dataPath() + QStringLiteral("/postmaster.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return 0;
    const qint64 pid = pidFile.readLine().trimmed().toLongLong();
    const QString folder = QString::fromLocal8Bit(pidFile.readLine().trimmed());
    // a stale file may name a process id that is another program's by now
    const QFileInfo program(QStringLiteral("/proc/%1/exe").arg(pid));
    if (pid <= 0
        || QFileInfo(folder).canonicalFilePath() != QFileInfo(dataPath()).canonicalFilePath()
        || program.symLinkTarget() != m_binaries + QStringLiteral("/postgres"))
        return 0;
    return pid;
}

bool postgresTestServer::pause()
{
    if (m_paused)
        return true;
    const qint64 postmaster = m_running ? postmasterProcessId() : 0;
    if (postmaster <= 0) {
        m_error = QStringLiteral("no server runs in %1").arg(dataPath());
        return false;
    }
    if (::kill(pid_t(postmaster), SIGSTOP) != 0) {
        m_error = QStringLiteral("cannot stop the server: %1").arg(std::strerror(errno));
        return false;
    }
    m_paused = true;
    const QDeadlineTimer deadline(PauseMs);
    // Stopped, the postmaster neither starts a process nor reaps one: the
    // process ids of its children stay theirs while they are stopped too.
    QList<qint64> halted { postmaster };
    bool done = waitUntilHalted(halted, deadline);
    if (done) {
        const QList<qint64> children = childProcesses(postmaster);
        for (const qint64 child : children)
            ::kill(pid_t(child), SIGSTOP);
        halted += children;
        done = waitUntilHalted(halted, deadline);
    }
    if (!done) {
        m_error = QStringLiteral("the server's processes did not stop within %1 ms").arg(PauseMs);
        resume();
    }
    return done;
}

bool postgresTestServer::resume()
{
    if (!m_paused)
        return true;
    m_paused = false;
    const qint64 postmaster = postmasterProcessId();
    if (postmaster <= 0)
        return false;
    // the children first, while the stopped postmaster keeps their process ids theirs
    for (const qint64 child : childProcesses(postmaster))
        ::kill(pid_t(child), SIGCONT);
    return ::kill(pid_t(postmaster), SIGCONT) == 0;
}

bool postgresTestServer::startStandbyOf(const postgresTestServer &primary, const QString &address)
{
    if (m_running || !primary.m_running || !m_folder.isValid() || QHostAddress(address).isNull()) {
        m_error = QStringLiteral("a standby needs a running primary, an address and a folder");
        return false;
    }
    m_binaries = primary.m_binaries;
    m_user = primary.m_user;
    m_port = primary.m_port;
    m_tls = primary.m_tls;
    m_caFolder = primary.m_caFolder;
    if (!handOver(m_folder.path()))
        return false;
    const QString data = dataPath();
    // -R: the standby's settings name the primary (its socket) and make it follow it
    if (!run(m_binaries + QStringLiteral("/pg_basebackup"),
             { QStringLiteral("-D"), data, QStringLiteral("-R"), QStringLiteral("-X"),
               QStringLiteral("stream"), QStringLiteral("-c"), QStringLiteral("fast"),
               QStringLiteral("--no-sync"), QStringLiteral("-h"), primary.m_folder.path(),
               QStringLiteral("-p"), QString::number(primary.m_port), QStringLiteral("-U"),
               QLatin1String(Superuser) },
             BaseBackupMs))
        return false;
    // the primary's settings came with its files: the standby's own place on the network
    QString settings = QStringLiteral("\nlisten_addresses = '%1'\n"
                                      "unix_socket_directories = '%2'\n")
                           .arg(address, m_folder.path());
    if (m_tls && !issueStandbyCertificate(primary, address, &settings))
        return false;
    if (!appendToFile(data + QStringLiteral("/postgresql.conf"), settings)) {
        m_error = QStringLiteral("cannot write the configuration in %1").arg(data);
        return false;
    }
    return startServer();
}

bool postgresTestServer::issueStandbyCertificate(const postgresTestServer &primary,
                                                 const QString &address, QString *settings)
{
    // signed by the primary's CA, so the clients' one CA file checks both
    testCertificateAuthority authority(primary.m_caFolder);
    const QString name = QStringLiteral("standby-") + address;
    if (!authority.issueServerCertificate(name, { address })) {
        m_error = authority.error();
        return false;
    }
    const QString certificate = m_folder.filePath(QStringLiteral("server.crt"));
    const QString key = m_folder.filePath(QStringLiteral("server.key"));
    // the server reads its key only when it is the key's owner's, 0600
    if (!QFile::copy(authority.certificateFile(name), certificate)
        || !QFile::copy(authority.keyFile(name), key)
        || !QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner)) {
        m_error =
            QStringLiteral("cannot copy the standby's certificate into %1").arg(m_folder.path());
        return false;
    }
    if (!handOver(certificate) || !handOver(key))
        return false;
    *settings +=
        QStringLiteral("ssl_cert_file = '%1'\nssl_key_file = '%2'\n").arg(certificate, key);
    return true;
}

bool postgresTestServer::promote()
{
    if (!m_running) {
        m_error = QStringLiteral("no standby runs");
        return false;
    }
    if (!run(m_binaries + QStringLiteral("/pg_ctl"),
             { QStringLiteral("-D"), dataPath(), QStringLiteral("-w"), QStringLiteral("-t"),
               QString::number(PromoteMs / 1000), QStringLiteral("promote") },
             PromoteMs + 10000))
        return false;
    // writes are taken once the server no longer recovers
    const QDeadlineTimer deadline(PromoteMs);
    forever
    {
        bool ok = false;
        if (psql(QStringLiteral("postgres"), QStringLiteral("SELECT pg_is_in_recovery()"), &ok)
                == QLatin1String("f")
            && ok)
            return true;
        if (deadline.hasExpired()) {
            m_error = QStringLiteral("the server still recovers %1 ms after its promotion")
                          .arg(PromoteMs);
            return false;
        }
        QThread::msleep(PromotionLookAgainMs);
    }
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
