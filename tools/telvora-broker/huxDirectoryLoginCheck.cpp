#include "huxDirectoryLoginCheck.h"

#include "huxLdapUserVerifier.h"
#include "huxLogText.h"

namespace {

void configure(huxLdapUserVerifier *verifier, const huxDirectoryLoginSettings &settings)
{
    verifier->setServerAddress(settings.server);
    verifier->setServerPort(settings.port);
    verifier->setUseLdapSSL(settings.ssl);
    verifier->setCaCertificateFile(settings.caCertificate);
    verifier->setAllowPlainConnection(settings.allowPlain);
    verifier->setBaseDn(settings.baseDn);
    verifier->setUserBaseDn(settings.userBaseDn);
    verifier->setBindUserDn(settings.bindUserDn);
    verifier->setBindUserPassword(settings.bindPassword);
    verifier->setUidAttribute(settings.uidAttribute);
    verifier->setAdditionalFilter(settings.additionalFilter);
    verifier->setUserGroups(settings.groups);
}

} // namespace

huxDirectoryLoginCheck::huxDirectoryLoginCheck(const huxDirectoryLoginSettings &settings)
    : m_settings(settings)
{ }

huxLoginCheck::Verdict huxDirectoryLoginCheck::check(const QString &userName,
                                                     const QString &password) const
{
    huxLdapUserVerifier verifier;
    configure(&verifier, m_settings);
    switch (verifier.verify(userName, password)) {
    case huxLdapUserVerifier::VerifyOk:
        return { Accepted,
                 QStringLiteral("member of %1").arg(huxLogText::quoted(verifier.matchingGroup())) };
    case huxLdapUserVerifier::VerifyNotInGroup:
        return { NotAuthorized, QString() };
    case huxLdapUserVerifier::VerifyFailed:
        if (!verifier.directoryFailure().isNull())
            return { Unchecked, verifier.directoryFailure() };
        return { WrongCredentials, QString() };
    case huxLdapUserVerifier::VerifyEmptyLogin:
        return { WrongCredentials, QString() };
    default:
        return { Unchecked, QStringLiteral("the directory login is not configured") };
    }
}

QString huxDirectoryLoginCheck::description() const
{
    QStringList groups;
    for (const QString &group : m_settings.groups)
        groups << huxLogText::quoted(group);
    return QStringLiteral("Logins are checked against the directory %1 (port %2, %3); members of "
                          "%4 start and join sessions")
        .arg(m_settings.server,
             m_settings.port < 0 ? QStringLiteral("default") : QString::number(m_settings.port),
             m_settings.ssl ? QStringLiteral("over TLS")
                            : QStringLiteral("without TLS: passwords cross the network readable"),
             groups.join(QStringLiteral(", ")));
}
