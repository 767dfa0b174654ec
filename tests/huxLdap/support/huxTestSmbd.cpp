#include "huxTestSmbd.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr int ToolTimeoutMs = 30000;
constexpr int StartTimeoutMs = 15000;
constexpr int PollIntervalMs = 20;
constexpr quint16 SmbPort = 445;

const char *const StateFolders[] = { "private", "lock", "state", "cache", "run", "ncalrpc", "log" };

} // namespace

huxTestSmbd::huxTestSmbd() = default;

huxTestSmbd::~huxTestSmbd()
{
    m_smbd.terminate();
    m_rpcServer.terminate();
}

QString huxTestSmbd::path(const QString &name) const
{
    return m_folder.filePath(name);
}

QString huxTestSmbd::configFile() const
{
    return path(QStringLiteral("smb.conf"));
}

bool huxTestSmbd::start()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    return enterPrivateNetwork() && writeConfiguration() && addAccounts() && launch();
}

bool huxTestSmbd::enterPrivateNetwork()
{
    if (::unshare(CLONE_NEWNET) != 0) {
        m_error = QStringLiteral("no network namespace of its own: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const int control = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    const bool up = control >= 0 && ::ioctl(control, SIOCGIFFLAGS, &request) == 0
        && (request.ifr_flags |= IFF_UP, ::ioctl(control, SIOCSIFFLAGS, &request) == 0);
    if (control >= 0)
        ::close(control);
    if (!up)
        m_error = QStringLiteral("the loopback interface did not come up");
    return up;
}

bool huxTestSmbd::writeConfiguration()
{
    QDir folder(m_folder.path());
    for (const char *name : StateFolders) {
        if (!folder.mkpath(QLatin1String(name))) {
            m_error = QStringLiteral("cannot make ") + path(QLatin1String(name));
            return false;
        }
    }
    const QString config = QStringLiteral("[global]\n"
                                          "workgroup = HUXTEST\n"
                                          "netbios name = HUXTESTSRV\n"
                                          "server role = standalone server\n"
                                          "passdb backend = tdbsam:%1/private/passdb.tdb\n"
                                          "private dir = %1/private\n"
                                          "binddns dir = %1/private\n"
                                          "lock directory = %1/lock\n"
                                          "state directory = %1/state\n"
                                          "cache directory = %1/cache\n"
                                          "pid directory = %1/run\n"
                                          "ncalrpc dir = %1/ncalrpc\n"
                                          "log file = %1/log/log.%m\n"
                                          "interfaces = lo\n"
                                          "bind interfaces only = yes\n"
                                          "smb ports = 445\n"
                                          "disable netbios = yes\n"
                                          "load printers = no\n"
                                          "printcap name = /dev/null\n"
                                          "disable spoolss = yes\n"
                                          "client use kerberos = off\n"
                                          // started and stopped here, not left behind
                                          "rpc start on demand helpers = no\n")
                               .arg(m_folder.path());
    QFile file(configFile());
    const QByteArray content = config.toUtf8();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(content) != content.size() || !file.flush()) {
        m_error = QStringLiteral("cannot write smb.conf");
        return false;
    }
    return true;
}

bool huxTestSmbd::runTool(const QString &program, const QStringList &arguments,
                          const QByteArray &input, QByteArray *output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, QStringList { QStringLiteral("-s"), configFile() } + arguments);
    if (tool.waitForStarted(ToolTimeoutMs) && !input.isEmpty())
        tool.write(input);
    tool.closeWriteChannel();
    const bool done = tool.waitForFinished(ToolTimeoutMs)
        && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    const QByteArray said = tool.readAll();
    if (!done) {
        m_error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' '))
            + QLatin1String(" failed: ") + tool.errorString() + QLatin1Char('\n')
            + QString::fromLocal8Bit(said);
        return false;
    }
    if (output)
        *output = said;
    return true;
}

bool huxTestSmbd::addAccounts()
{
    const QString pdbedit = QStringLiteral("pdbedit");
    const QString net = QStringLiteral("net");
    const QByteArray password = accountPassword().toUtf8() + '\n';
    QByteArray listing;
    if (!runTool(pdbedit,
                 { QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("-u"),
                   QStringLiteral("daemon"), QStringLiteral("-f"),
                   QStringLiteral("Daemon Account") },
                 password + password)
        || !runTool(pdbedit,
                    { QStringLiteral("-a"), QStringLiteral("-t"), QStringLiteral("-u"),
                      QStringLiteral("games"), QStringLiteral("-f"),
                      QStringLiteral("Games Account") },
                    password + password)
        || !runTool(pdbedit,
                    { QStringLiteral("-r"), QStringLiteral("-u"), QStringLiteral("games"),
                      QStringLiteral("-c"), QStringLiteral("[D]") })
        || !runTool(pdbedit,
                    { QStringLiteral("-L"), QStringLiteral("-v"), QStringLiteral("-u"),
                      QStringLiteral("daemon") },
                    QByteArray(), &listing)
        || !runTool(net,
                    { QStringLiteral("groupmap"), QStringLiteral("add"),
                      QStringLiteral("ntgroup=Radiologists"), QStringLiteral("unixgroup=bin"),
                      QStringLiteral("type=local") }))
        return false;
    m_accountSid = QRegularExpression(QStringLiteral("S-1-5-21-[0-9-]+"))
                       .match(QString::fromUtf8(listing))
                       .captured();
    if (m_accountSid.isEmpty()) {
        m_error = QStringLiteral("no SID for daemon");
        return false;
    }
    return true;
}

bool huxTestSmbd::launch()
{
    // both in the foreground, children of this process: the RPC server (with
    // its workers) and the file server that hands it the named pipes. Each
    // leads a process group of its own, since on shutdown it signals its group.
    const QStringList foreground { QStringLiteral("--foreground"), QStringLiteral("--debug-stdout"),
                                   QStringLiteral("-s"), configFile() };
    if (!m_rpcServer.start(QStringLiteral("/usr/libexec/samba/samba-dcerpcd"),
                           foreground + QStringList { QStringLiteral("--libexec-rpcds") })
        || !m_smbd.start(QStringLiteral("smbd"), foreground)) {
        m_error = QStringLiteral("the Samba servers did not start");
        return false;
    }
    // ready when the file server listens and the RPC server serves the
    // account and policy pipes
    const QStringList pipes { path(QStringLiteral("ncalrpc/np/samr")),
                              path(QStringLiteral("ncalrpc/np/lsarpc")) };
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (!m_smbd.isRunning() || !m_rpcServer.isRunning()) {
            m_error =
                QStringLiteral("a Samba server ended: ") + m_smbd.output() + m_rpcServer.output();
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, SmbPort);
        if (probe.waitForConnected(int(qMin<qint64>(1000, deadline.remainingTime())))
            && QFile::exists(pipes.first()) && QFile::exists(pipes.last()))
            return true;
        QThread::msleep(PollIntervalMs);
    }
    m_error = QStringLiteral("the Samba servers were not ready in time");
    return false;
}
