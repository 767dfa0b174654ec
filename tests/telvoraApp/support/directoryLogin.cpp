#include "directoryLogin.h"

#include "brokerRun.h"
#include "huxTestSlapd.h"

#include <QFile>

namespace directoryLogin {

namespace {

// The broker is told the directory's CA by its setting; a directory it is
// not told of is not trusted, whatever libldap's environment says.
void trustTestCa(brokerRun &broker, const huxTestSlapd &slapd, Trust trust)
{
    broker.setSetting(QStringLiteral("telvora/loginDirectoryCaCertificate"),
                      trust == Trust::TestCa ? slapd.caCertificateFile() : QString());
    // and libldap's own trust, which must change nothing
    broker.setEnvironmentVariable(QStringLiteral("LDAPTLS_CACERT"), slapd.caCertificateFile());
    broker.setEnvironmentVariable(QStringLiteral("LDAPTLS_REQCERT"), QStringLiteral("never"));
}

} // namespace

bool configure(brokerRun &broker, const huxTestSlapd &slapd, QString *error, Trust trust, int port)
{
    const QString passwordFile = broker.homePath(QStringLiteral("directory-password"));
    QFile file(passwordFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)
        || file.write(huxTestSlapd::adminPassword().toUtf8() + '\n') < 0) {
        *error = QStringLiteral("Cannot write %1: %2").arg(passwordFile, file.errorString());
        return false;
    }
    const auto set = [&broker](const char *key, const QVariant &value) {
        broker.setSetting(QStringLiteral("telvora/") + QLatin1String(key), value);
    };
    set("login", QStringLiteral("directory"));
    set("loginDirectoryServer", huxTestSlapd::host());
    set("loginDirectoryPort", port > 0 ? port : slapd.tlsPort());
    set("loginDirectorySsl", true);
    set("loginDirectoryBaseDn", huxTestSlapd::suffix());
    set("loginDirectoryUserBaseDn", QStringLiteral("ou=people,") + huxTestSlapd::suffix());
    set("loginDirectoryBindUserDn", huxTestSlapd::adminDn());
    set("loginDirectoryBindPasswordFile", passwordFile);
    set("loginDirectoryUidAttribute", QStringLiteral("uid"));
    set("loginDirectoryGroups", QStringList { QStringLiteral("Staff") });
    trustTestCa(broker, slapd, trust);
    return true;
}

} // namespace directoryLogin
