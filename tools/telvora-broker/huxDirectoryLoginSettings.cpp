#include "huxDirectoryLoginSettings.h"

#include "huxLoginSettingKeys.h"
#include "huxPrivateFile.h"
#include "huxSettingsManager.h"

namespace {

// what a bind DN holds where the user's login goes (huxLdapUserVerifier)
const QString LoginMarker = QStringLiteral("$login");

} // namespace

bool huxDirectoryLoginSettings::read(huxDirectoryLoginSettings *settings, QString *error)
{
    namespace Telvora = huxSettings::Telvora;
    const huxSettingsManager *store = huxSettingsManager::instance();
    // a DN or filter written without quotes is one text all the same, and a
    // port is checked as written (see huxSettingsManager::valueAsString)
    const auto text = [store](const huxSettings::Setting &setting) {
        return store->valueAsString(setting, true).trimmed();
    };
    const auto refuse = [error](const huxSettings::Setting &setting, const QString &why) {
        *error = QStringLiteral("Setting %1 %2").arg(setting.path(), why);
        return false;
    };

    *settings = huxDirectoryLoginSettings();
    settings->server = text(Telvora::loginDirectoryServer);
    if (settings->server.isEmpty())
        return refuse(Telvora::loginDirectoryServer,
                      QStringLiteral("is empty: the login directory's host"));
    bool portIsNumber = false;
    const int port = text(Telvora::loginDirectoryPort).toInt(&portIsNumber);
    if (!portIsNumber || port < 0 || port > 65535)
        return refuse(Telvora::loginDirectoryPort,
                      QStringLiteral("is \"%1\", no port (0: the default port)")
                          .arg(text(Telvora::loginDirectoryPort)));
    settings->port = port == 0 ? -1 : port;
    settings->ssl = store->valueAsBool(Telvora::loginDirectorySsl, true);
    settings->caCertificate = text(Telvora::loginDirectoryCaCertificate);
    settings->allowPlain = store->valueAsBool(Telvora::loginDirectoryAllowPlain, true);
    settings->baseDn = text(Telvora::loginDirectoryBaseDn);
    settings->userBaseDn = text(Telvora::loginDirectoryUserBaseDn);
    settings->bindUserDn = text(Telvora::loginDirectoryBindUserDn);
    settings->uidAttribute = text(Telvora::loginDirectoryUidAttribute);
    if (settings->uidAttribute.isEmpty())
        return refuse(Telvora::loginDirectoryUidAttribute,
                      QStringLiteral("is empty: the attribute that holds a user's login"));
    settings->additionalFilter = text(Telvora::loginDirectoryAdditionalFilter);

    for (const QString &group : store->value(Telvora::loginDirectoryGroups, true).toStringList()) {
        if (!group.trimmed().isEmpty())
            settings->groups.append(group.trimmed());
    }
    if (settings->groups.isEmpty())
        return refuse(Telvora::loginDirectoryGroups,
                      QStringLiteral("is empty: only members of the groups it names may start and "
                                     "join sessions"));

    const QString passwordFile = text(Telvora::loginDirectoryBindPasswordFile);
    if (!passwordFile.isEmpty()) {
        QString why;
        settings->bindPassword = huxPrivateFile::readPassword(passwordFile, &why);
        if (settings->bindPassword.isNull())
            return refuse(Telvora::loginDirectoryBindPasswordFile,
                          QStringLiteral("names a file the broker does not use: %1").arg(why));
    } else if (!settings->bindUserDn.isEmpty() && !settings->bindUserDn.contains(LoginMarker)) {
        return refuse(Telvora::loginDirectoryBindPasswordFile,
                      QStringLiteral("is empty, but %1 names a service account: the file must "
                                     "hold that account's password")
                          .arg(Telvora::loginDirectoryBindUserDn.path()));
    }
    return true;
}
