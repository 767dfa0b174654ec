#include "testCertificateAuthority.h"

#include "huxTestProgram.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>

namespace testSupport {

namespace {

constexpr int OpensslTimeoutMs = 30000;
const char ValidDays[] = "2";

const QStringList NewEcKey { QStringLiteral("-newkey"), QStringLiteral("ec"),
                             QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"),
                             QStringLiteral("-nodes") };

} // namespace

testCertificateAuthority::testCertificateAuthority(const QString &folder)
    : m_folder(folder)
{ }

QString testCertificateAuthority::path(const QString &fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

QString testCertificateAuthority::caCertificateFile() const
{
    return path(QStringLiteral("ca.crt"));
}

QString testCertificateAuthority::certificateFile(const QString &name) const
{
    return path(name + QStringLiteral(".crt"));
}

QString testCertificateAuthority::keyFile(const QString &name) const
{
    return path(name + QStringLiteral(".key"));
}

bool testCertificateAuthority::openssl(const QStringList &arguments)
{
    return runTool(QStringLiteral("openssl"), arguments, OpensslTimeoutMs, &m_error);
}

bool testCertificateAuthority::makeKeyPrivate(const QString &keyFile)
{
    // whatever the umask gave it
    if (QFile::setPermissions(keyFile, QFile::ReadOwner | QFile::WriteOwner))
        return true;
    m_error = QStringLiteral("cannot make %1 readable by its owner only").arg(keyFile);
    return false;
}

bool testCertificateAuthority::create()
{
    const QString caKey = path(QStringLiteral("ca.key"));
    return openssl(QStringList { QStringLiteral("req"), QStringLiteral("-x509") } + NewEcKey
                   + QStringList { QStringLiteral("-keyout"), caKey, QStringLiteral("-out"),
                                   caCertificateFile(), QStringLiteral("-days"),
                                   QLatin1String(ValidDays), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=hux test CA") })
        && makeKeyPrivate(caKey);
}

bool testCertificateAuthority::issueServerCertificate(const QString &name,
                                                      const QStringList &hostNames)
{
    if (hostNames.isEmpty()) {
        m_error = QStringLiteral("a server certificate needs a host name");
        return false;
    }
    QStringList alternativeNames;
    for (const QString &host : hostNames)
        alternativeNames << (QHostAddress(host).isNull() ? QStringLiteral("DNS:") + host
                                                         : QStringLiteral("IP:") + host);
    const QByteArray extensions = QStringLiteral("subjectAltName=%1\n"
                                                 "basicConstraints=CA:FALSE\n"
                                                 "extendedKeyUsage=serverAuth\n")
                                      .arg(alternativeNames.join(QLatin1Char(',')))
                                      .toUtf8();
    const QString extensionsFile = path(name + QStringLiteral(".ext"));
    const QString request = path(name + QStringLiteral(".csr"));
    QFile::remove(extensionsFile);
    QFile file(extensionsFile);
    // a new file, never one a link points to
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write(extensions) != extensions.size() || !file.flush()) {
        m_error = QStringLiteral("cannot write %1: %2").arg(extensionsFile, file.errorString());
        return false;
    }
    file.close();
    return openssl(QStringList { QStringLiteral("req"), QStringLiteral("-new") } + NewEcKey
                   + QStringList { QStringLiteral("-keyout"), keyFile(name), QStringLiteral("-out"),
                                   request, QStringLiteral("-subj"),
                                   QStringLiteral("/CN=") + hostNames.first() })
        && makeKeyPrivate(keyFile(name))
        && openssl({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
                     QStringLiteral("-CA"), caCertificateFile(), QStringLiteral("-CAkey"),
                     path(QStringLiteral("ca.key")), QStringLiteral("-CAcreateserial"),
                     QStringLiteral("-out"), certificateFile(name), QStringLiteral("-days"),
                     QLatin1String(ValidDays), QStringLiteral("-extfile"), extensionsFile });
}

} // namespace testSupport
