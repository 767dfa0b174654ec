#include "huxTestSlapd.h"

#include "testCertificateAuthority.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QUrl>

namespace {

constexpr int LaunchAttempts = 3;
constexpr int ToolTimeoutMs = 30000;
constexpr int StartTimeoutMs = 15000;
constexpr int PollIntervalMs = 20;

const char *const SourceFolder = HUX_LDAP_TEST_SUPPORT_DIR;

int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool writeFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

} // namespace

huxTestSlapd::huxTestSlapd() = default;

huxTestSlapd::~huxTestSlapd()
{
    if (m_slapd.state() != QProcess::NotRunning) {
        m_slapd.terminate();
        if (!m_slapd.waitForFinished(ToolTimeoutMs))
            m_slapd.kill();
        m_slapd.waitForFinished(ToolTimeoutMs);
    }
}

QString huxTestSlapd::path(const QString &name) const
{
    return m_folder.filePath(name);
}

QString huxTestSlapd::ldapiUrl() const
{
    return QStringLiteral("ldapi://")
        + QString::fromLatin1(QUrl::toPercentEncoding(path(QStringLiteral("ldapi"))));
}

QString huxTestSlapd::caCertificateFile() const
{
    return path(QStringLiteral("ca.crt"));
}

QString huxTestSlapd::serverCertificateFile() const
{
    return path(QStringLiteral("server.crt"));
}

bool huxTestSlapd::start()
{
    if (!m_folder.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return false;
    }
    if (!makeCertificates() || !makeSelfSignedCertificate() || !writeConfiguration())
        return false;
    for (int attempt = 0; attempt < LaunchAttempts; ++attempt) {
        // another process may take a probed port before slapd binds it: try new ports
        if (launch())
            return loadDirectory();
    }
    return false;
}

bool huxTestSlapd::runTool(const QString &program, const QStringList &arguments)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(program, arguments);
    if (!tool.waitForFinished(ToolTimeoutMs) || tool.exitStatus() != QProcess::NormalExit
        || tool.exitCode() != 0) {
        m_error = program + QLatin1String(" failed: ") + tool.errorString() + QLatin1Char('\n')
            + QString::fromLocal8Bit(tool.readAll());
        return false;
    }
    return true;
}

bool huxTestSlapd::makeCertificates()
{
    testSupport::testCertificateAuthority authority(m_folder.path());
    if (authority.create()
        && authority.issueServerCertificate(QStringLiteral("server"),
                                            { QStringLiteral("localhost"), host() }))
        return true;
    m_error = authority.error();
    return false;
}

// Takes the place of the server certificate from the test CA, when asked for.
bool huxTestSlapd::makeSelfSignedCertificate()
{
    if (m_selfSignedNames.isEmpty())
        return true;
    const QStringList fixed =
        QStringLiteral("req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
                       "-addext basicConstraints=CA:FALSE -addext extendedKeyUsage=serverAuth")
            .split(QLatin1Char(' '));
    return runTool(QStringLiteral("openssl"),
                   fixed
                       + QStringList { QStringLiteral("-keyout"),
                                       path(QStringLiteral("server.key")), QStringLiteral("-out"),
                                       serverCertificateFile(), QStringLiteral("-subj"),
                                       QStringLiteral("/CN=hux self-signed test server"),
                                       QStringLiteral("-addext"),
                                       QStringLiteral("subjectAltName=") + m_selfSignedNames });
}

bool huxTestSlapd::writeConfiguration()
{
    if (!QDir(m_folder.path()).mkpath(QStringLiteral("db"))) {
        m_error = QStringLiteral("cannot make the database folder");
        return false;
    }
    const QString schemaFolder = QStringLiteral("/etc/ldap/schema/");
    QString config;
    for (const char *schema : { "core", "cosine", "inetorgperson" })
        config += QStringLiteral("include %1%2.schema\n").arg(schemaFolder, QLatin1String(schema));
    config +=
        QStringLiteral("include %1/activeDirectory.schema\n").arg(QLatin1String(SourceFolder));
    config +=
        QStringLiteral("pidfile %1/slapd.pid\n"
                       "argsfile %1/slapd.args\n"
                       "modulepath /usr/lib/ldap\n"
                       "moduleload back_mdb\n"
                       "moduleload memberof\n"
                       "TLSCACertificateFile %1/ca.crt\n"
                       "TLSCertificateFile %1/server.crt\n"
                       "TLSCertificateKeyFile %1/server.key\n"
                       "database mdb\n"
                       "maxsize 16777216\n"
                       "suffix \"%2\"\n"
                       "rootdn \"%3\"\n"
                       "rootpw %4\n"
                       "directory %1/db\n"
                       "overlay memberof\n"
                       "limits dn.exact=\"%5\" size.soft=%6 size.hard=%6 size.prtotal=%7\n"
                       "limits users size.soft=%6 size.hard=%6 size.prtotal=unlimited\n"
                       "access to attrs=userPassword by self read by anonymous auth by * none\n"
                       "access to * by dn.regex=\"^gidNumber=[0-9]+\\+uidNumber=[0-9]+,"
                       "cn=peercred,cn=external,cn=auth$\" read by users read by * none\n")
            .arg(m_folder.path(), suffix(), adminDn(), adminPassword(), clerkDn(),
                 QString::number(SizeLimit), QString::number(ClerkPagedLimit));
    if (!writeFile(path(QStringLiteral("slapd.conf")), config.toUtf8())) {
        m_error = QStringLiteral("cannot write slapd.conf");
        return false;
    }
    return true;
}

bool huxTestSlapd::launch()
{
    m_port = freePort();
    m_tlsPort = freePort();
    while (m_tlsPort == m_port)
        m_tlsPort = freePort();
    const QString urls = QStringLiteral("ldap://127.0.0.1:%1/ ldaps://127.0.0.1:%2/ %3/")
                             .arg(m_port)
                             .arg(m_tlsPort)
                             .arg(ldapiUrl());
    m_slapd.setProcessChannelMode(QProcess::MergedChannels);
    // -d keeps slapd in the foreground, a child of this process
    m_slapd.start(QStringLiteral("/usr/sbin/slapd"),
                  { QStringLiteral("-f"), path(QStringLiteral("slapd.conf")), QStringLiteral("-h"),
                    urls, QStringLiteral("-d"), QStringLiteral("0") });
    if (!m_slapd.waitForStarted(ToolTimeoutMs)) {
        m_error = QStringLiteral("slapd did not start: ") + m_slapd.errorString();
        return false;
    }
    const QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        if (m_slapd.state() == QProcess::NotRunning) {
            m_error = QStringLiteral("slapd ended: ") + QString::fromLocal8Bit(m_slapd.readAll());
            return false;
        }
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(m_port));
        if (probe.waitForConnected(int(qMin<qint64>(1000, deadline.remainingTime()))))
            return true;
        QThread::msleep(PollIntervalMs);
    }
    m_error = QStringLiteral("slapd did not listen in time");
    m_slapd.kill();
    m_slapd.waitForFinished(ToolTimeoutMs);
    return false;
}

bool huxTestSlapd::loadDirectory()
{
    return addEntries(QString::fromLatin1(SourceFolder) + QLatin1String("/directory.ldif"));
}

bool huxTestSlapd::addEntries(const QString &ldifFile)
{
    // through the server, so that the memberof overlay fills in memberOf
    return runTool(QStringLiteral("ldapadd"),
                   { QStringLiteral("-x"), QStringLiteral("-H"), ldapiUrl(), QStringLiteral("-D"),
                     adminDn(), QStringLiteral("-w"), adminPassword(), QStringLiteral("-f"),
                     ldifFile });
}

bool huxTestSlapd::load(const QByteArray &ldif)
{
    const QString fileName = path(QStringLiteral("added-%1.ldif").arg(++m_loads));
    if (!writeFile(fileName, ldif)) {
        m_error = QStringLiteral("cannot write ") + fileName;
        return false;
    }
    return addEntries(fileName);
}
